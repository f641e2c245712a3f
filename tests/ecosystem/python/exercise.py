"""Drives every method of the generated client against the stand-in binding and checks what crosses it.

The stand-in answers with mappings keyed by the IR names, as the kernel does; the models are built by
their Python names (caller.py) and must reach the kernel keyed by the IR names again.
"""

from __future__ import annotations

from typing import Any

import caller
import zolva_rust
from pydantic import ValidationError
from gen_pkg import (
    DeleteResult,
    Document,
    Health,
    MaybeUser,
    Priority,
    SearchInput,
    Stats,
    Team,
    Todo,
    TodoList,
    TodoPage,
    Tone,
    UpdateTodoInput,
    User,
    ZolvaClient,
)
from gen_pkg.client import AdminContextData, SessionContextData, TodosContextData

# Fields with a default in the IR are always sent, so the models declare them without one.
ALICE: dict[str, Any] = {"id": 7, "username": "alice", "isStaff": False, "role": "admin", "type": "person",
                         "class": "a"}
TEAM: dict[str, Any] = {"teamName": "core", "members": [ALICE],
                        "lead": {**ALICE, "id": 8, "team": {"teamName": "inner", "members": []}}}
TODO: dict[str, Any] = {
    "id": 1,
    "title": "write tests",
    "done": False,
    "priority": "high",
    "tags": ["work"],
    "assignee": ALICE,
    "subtasks": [{"id": 2, "title": "golden files", "done": True, "priority": "low", "tags": [],
                  "subtasks": [], "score": 1.5, "reference": "T-2", "tone": "back\\slash"}],
    "score": 0,
    "for": True,
    "reference": 41,
    "content-type": "text/plain",
    "tone": "café",
}
PAGE: dict[str, Any] = {"items": [TODO], "total": 1, "nextCursor": "c2"}
DOCUMENT: dict[str, Any] = {"json": "{}", "model_config": "strict", "schema": "v2", "copy": False, "str": "s"}


def expect(condition: bool, what: str) -> None:
    if not condition:
        raise SystemExit(f"check failed: {what}")


def check_models() -> None:
    todo = Todo(**TODO)
    expect(todo.assignee is not None and todo.assignee.username == "alice", "nested model from a mapping")
    expect(todo.subtasks[0].reference == "T-2" and todo.reference == 41, "union field")
    expect(todo.score == 0 and todo.due is None and todo.for_ is True, "optional and keyword-named fields")
    expect(todo.content_type == "text/plain", "hyphenated wire name")
    expect(todo.tone == "café" and todo.subtasks[0].tone == "back\\slash", "escaped enumeration values")
    user = User(**ALICE)
    expect(user.email is None and user.is_staff is False and user.class_ == "a", "camelCase and keyword wire names")
    try:
        User(**{key: value for key, value in ALICE.items() if key != "isStaff"})
    except ValidationError:
        pass
    else:
        raise SystemExit("check failed: a defaulted field is always present")
    nobody: MaybeUser = None
    todos: TodoList = [todo]
    level: Priority = "medium"
    expect(nobody is None and len(todos) == 1 and level == "medium", "module-level aliases")
    page = TodoPage(**PAGE)
    expect(page.next_cursor == "c2" and page.items[0].title == "write tests", "list alias field")


def check_round_trips() -> None:
    team = Team(**TEAM)
    expect(team.lead is not None and team.lead.team is not None and team.lead.team.team_name == "inner",
           "mutually recursive structs")
    wire_team = team.model_dump(by_alias=True)
    expect(wire_team["teamName"] == "core" and wire_team["lead"]["isStaff"] is False, "team dumps to wire names")
    expect(Team(**wire_team) == team, "team round trip")
    expect(Todo(**Todo(**TODO).model_dump(by_alias=True)) == Todo(**TODO), "todo round trip")
    expect(User(**caller.build_user().model_dump(by_alias=True)) == caller.build_user(), "user round trip")
    document = Document(**DOCUMENT)
    expect(document == caller.build_document(), "names models inherit, built by their Python names")
    expect(document.model_dump(by_alias=True) == DOCUMENT, "names models inherit dump to their wire names")
    todo = caller.build_todo()
    wire = todo.model_dump(by_alias=True)
    expect(wire["for"] is True and wire["content-type"] == "text/plain" and "for_" not in wire, "todo wire keys")
    caller.wire_names_are_no_parameters()


def check_contexts(client: ZolvaClient) -> None:
    zolva_rust.canned_contexts["todos"] = {"listTodos": PAGE, "todoStats": {"open": 1, "closed": 0, "ratio": 0.5}}
    zolva_rust.canned_contexts["session"] = {"getMe": None, "uploadAvatar": {"url": "/a.png"}, "myTeam": None}
    zolva_rust.canned_contexts["admin"] = {}

    todos: TodosContextData = client.fetch_todos_context(owner_id=7, page=2)
    stats: Stats = todos.todo_stats
    expect(todos.list_todos.total == 1 and stats.ratio == 0.5, "todos context data")
    expect(zolva_rust.log[-1] == ("fetch_context", "todos", {"page": 2, "ownerId": 7}),
           "todos parameters keyed by their IR names, the one not passed left out")
    session: SessionContextData = client.fetch_session_context()
    expect(session.get_me is None and session.my_team is None and session.upload_avatar.url == "/a.png",
           "nullable members answered with null")
    zolva_rust.canned_contexts["session"] = {"getMe": ALICE, "uploadAvatar": {"url": "/b.png"}, "myTeam": TEAM}
    session = client.fetch_session_context()
    expect(session.get_me == User(**ALICE) and session.my_team == Team(**TEAM), "members with values")
    expect(caller.build_session().model_dump(by_alias=True)["uploadAvatar"] == {"url": "/a.png"},
           "context data built by Python names dumps to wire names")
    admin: AdminContextData = client.fetch_admin_context("ops", 10)
    expect(admin.model_dump() == {}, "context without members")
    expect(zolva_rust.log[-1] == ("fetch_context", "admin", {"for": "ops", "limit": 10}), "admin parameters")

    # A callback receives the group's data model, as the fetch returns it.
    todo_updates: list[TodosContextData] = []
    sub = client.subscribe_todos_context(status="open", owner_id=3, callback=todo_updates.append)
    expect(sub.context == "todos" and sub.params["ownerId"] == 3, "todos subscription")
    expect(todo_updates == [client.fetch_todos_context(owner_id=3)], "todos callback given the data model")
    session_updates: list[SessionContextData] = []
    client.subscribe_session_context(session_updates.append)
    expect(len(session_updates) == 1 and session_updates[0].get_me == User(**ALICE), "session callback by Python names")
    admin_updates: list[AdminContextData] = []
    client.subscribe_admin_context("ops", 5, admin_updates.append)
    expect(admin_updates == [client.fetch_admin_context("ops", 5)], "callback of a group without members")


def check_calls(client: ZolvaClient) -> None:
    zolva_rust.canned_calls.update({
        "createTodo": TODO,
        "updateTodo": None,
        "deleteTodo": {"ok": True, "deletedId": 1},
        "searchTodos": PAGE,
        "health": {"status": "ok", "uptime": 12.5},
        "resetDemo": {"status": "reset", "uptime": 0},
    })
    created: Todo = caller.create(client)
    expect(created.id == 1 and created.content_type == "text/plain", "createTodo result")
    expect(zolva_rust.log[-1] == ("call", "createTodo", {"title": "write tests", "priority": "high"}),
           "createTodo arguments dumped from the input model, without the fields left unset")
    updated: Todo | None = client.call_update_todo(UpdateTodoInput(id=1, done=True))
    expect(updated is None, "nullable output passed through as None")
    expect(zolva_rust.log[-1] == ("call", "updateTodo", {"id": 1, "done": True}), "partial update sends what was set")
    zolva_rust.canned_calls["updateTodo"] = TODO
    expect(client.call_update_todo(UpdateTodoInput(id=1)) == Todo(**TODO), "nullable output with a value")
    deleted: DeleteResult = client.call_delete_todo({"id": 1})
    expect(deleted.deleted_id == 1 and zolva_rust.log[-1] == ("call", "deleteTodo", {"id": 1}),
           "free-form arguments passed unchanged")
    found: TodoPage = client.call_search_todos(SearchInput(query="tests"))
    expect(found.total == 1, "searchTodos result")
    health: Health = client.call_health()
    expect(health.uptime == 12.5 and zolva_rust.log[-1] == ("call", "health", {}), "call without input")
    expect(client.call_reset_demo().status == "reset", "input named without has-input")
    expect(not hasattr(client, "call_submit_contact") and not hasattr(client, "call_list_todos"),
           "no call methods for forms and context members")


def check_plain_values(client: ZolvaClient) -> None:
    zolva_rust.canned_calls.update({"allTodos": [TODO], "currentTone": "say \"hi\"", "nextId": 42,
                                    "todoOwner": None, "saveDocument": DOCUMENT})
    all_todos: TodoList = client.call_all_todos()
    expect(all_todos == [Todo(**TODO)], "list output")
    tone: Tone | None = client.call_current_tone()
    expect(tone == "say \"hi\"", "enumeration output")
    zolva_rust.canned_calls["currentTone"] = None
    expect(client.call_current_tone() is None, "nullable enumeration output")
    zolva_rust.canned_calls["currentTone"] = "loud"
    try:
        client.call_current_tone()
    except ValidationError:
        pass
    else:
        raise SystemExit("check failed: an enumeration output outside its values")
    expect(client.call_next_id() == 42 and client.call_todo_owner() is None, "alias outputs")
    zolva_rust.canned_calls["todoOwner"] = ALICE
    expect(client.call_todo_owner() == User(**ALICE), "alias of an optional struct")
    zolva_rust.canned_calls["tones"] = ["tab\there"]
    expect(caller.send_tones(client) == ["tab\there"], "list input and output")
    expect(zolva_rust.log[-1] == ("call", "tones", ["say \"hi\"", "back\\slash", "café"]), "list input sent")
    saved: Document = client.call_save_document(caller.build_document())
    expect(saved == caller.build_document(), "document result")
    expect(zolva_rust.log[-1] == ("call", "saveDocument", DOCUMENT), "input with renamed fields sent by wire names")


def check_invalidation(client: ZolvaClient) -> None:
    client.invalidate("todos")
    client.invalidate_scoped("todos", {"ownerId": 7})
    expect(zolva_rust.log[-2:] == [("invalidate", "todos", {}), ("invalidate_scoped", "todos", {"ownerId": 7})],
           "invalidation forwarded")


def main() -> None:
    check_models()
    check_round_trips()
    client = ZolvaClient("http://backend.test", session=True)
    inner = zolva_rust.clients[-1]
    expect(inner.base_url == "http://backend.test" and inner.session, "binding constructed with the arguments")
    expect((inner.csrf_cookie_name, inner.csrf_header_name) == ("csrftoken", "X-CSRFToken"), "CSRF defaults")
    check_contexts(client)
    check_calls(client)
    check_plain_values(client)
    check_invalidation(client)
    print("generated Python client: all checks passed")


if __name__ == "__main__":
    main()
