"""Drives every method of the generated client against the stand-in binding and checks what crosses it."""

from __future__ import annotations

from typing import Any

import zolva_rust
from pydantic import ValidationError
from gen_pkg import (
    CreateTodoInput,
    DeleteResult,
    Health,
    MaybeUser,
    Priority,
    SearchInput,
    Stats,
    Todo,
    TodoList,
    TodoPage,
    UpdateTodoInput,
    User,
    ZolvaClient,
)
from gen_pkg.client import AdminContextData, SessionContextData, TodosContextData

# Fields with a default in the IR are always sent, so the models declare them without one.
ALICE: dict[str, Any] = {"id": 7, "username": "alice", "is_staff": False, "role": "admin", "type": "person",
                         "class_": "a"}
TODO: dict[str, Any] = {
    "id": 1,
    "title": "write tests",
    "done": False,
    "priority": "high",
    "tags": ["work"],
    "assignee": ALICE,
    "subtasks": [{"id": 2, "title": "golden files", "done": True, "priority": "low", "tags": [],
                  "subtasks": [], "score": 1.5, "reference": "T-2"}],
    "score": 0,
    "for_": True,
    "reference": 41,
}
PAGE: dict[str, Any] = {"items": [TODO], "total": 1}


def expect(condition: bool, what: str) -> None:
    if not condition:
        raise SystemExit(f"check failed: {what}")


def check_models() -> None:
    todo = Todo(**TODO)
    expect(todo.assignee is not None and todo.assignee.username == "alice", "nested model from a mapping")
    expect(todo.subtasks[0].reference == "T-2" and todo.reference == 41, "union field")
    expect(todo.score == 0 and todo.due is None and todo.for_ is True, "optional and keyword-named fields")
    user = User(**ALICE)
    expect(user.email is None and user.is_staff is False and user.class_ == "a", "optional fields of User")
    try:
        User(**{key: value for key, value in ALICE.items() if key != "is_staff"})
    except ValidationError:
        pass
    else:
        raise SystemExit("check failed: a defaulted field is always present")
    nobody: MaybeUser = None
    todos: TodoList = [todo]
    level: Priority = "medium"
    expect(nobody is None and len(todos) == 1 and level == "medium", "module-level aliases")
    page = TodoPage(**PAGE)
    expect(page.next_cursor is None and page.items[0].title == "write tests", "list alias field")


def check_contexts(client: ZolvaClient) -> None:
    zolva_rust.canned_contexts["todos"] = {"list_todos": PAGE, "todo_stats": {"open": 1, "closed": 0, "ratio": 0.5}}
    zolva_rust.canned_contexts["session"] = {"get_me": None, "upload_avatar": {"url": "/a.png"}}
    zolva_rust.canned_contexts["admin"] = {}

    todos: TodosContextData = client.fetch_todos_context(owner_id=7, page=2)
    stats: Stats = todos.todo_stats
    expect(todos.list_todos.total == 1 and stats.ratio == 0.5, "todos context data")
    expect(zolva_rust.log[-1] == ("fetch_context", "todos", {"status": None, "page": 2, "ownerId": 7}),
           "todos parameters keyed by their IR names")
    session: SessionContextData = client.fetch_session_context()
    expect(session.get_me is None and session.upload_avatar.url == "/a.png", "session context data")
    admin: AdminContextData = client.fetch_admin_context("ops", 10)
    expect(admin.model_dump() == {}, "context without members")
    expect(zolva_rust.log[-1] == ("fetch_context", "admin", {"for": "ops", "limit": 10}), "admin parameters")

    received: list[dict[str, Any]] = []
    sub = client.subscribe_todos_context(status="open", owner_id=3, callback=received.append)
    expect(sub.context == "todos" and sub.params["ownerId"] == 3, "todos subscription")
    client.subscribe_session_context(received.append)
    client.subscribe_admin_context("ops", 5, received.append)
    expect(len(received) == 3 and received[1]["get_me"] is None, "subscription callbacks")


def check_calls(client: ZolvaClient) -> None:
    zolva_rust.canned_calls.update({
        "createTodo": TODO,
        "updateTodo": None,
        "deleteTodo": {"ok": True, "deleted_id": 1},
        "searchTodos": PAGE,
        "health": {"status": "ok", "uptime": 12.5},
        "resetDemo": {"status": "reset", "uptime": 0},
    })
    created: Todo = client.call_create_todo(CreateTodoInput(title="write tests", priority="high"))
    expect(created.id == 1, "createTodo result")
    expect(zolva_rust.log[-1] == ("call", "createTodo", {"title": "write tests", "priority": "high", "tags": None}),
           "createTodo arguments dumped from the input model")
    updated: Todo | None = client.call_update_todo(UpdateTodoInput(id=1, done=True))
    expect(updated is None, "nullable output passed through as None")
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


def check_invalidation(client: ZolvaClient) -> None:
    client.invalidate("todos")
    client.invalidate_scoped("todos", {"ownerId": 7})
    expect(zolva_rust.log[-2:] == [("invalidate", "todos", {}), ("invalidate_scoped", "todos", {"ownerId": 7})],
           "invalidation forwarded")


def main() -> None:
    check_models()
    client = ZolvaClient("http://backend.test", session=True)
    inner = zolva_rust.clients[-1]
    expect(inner.base_url == "http://backend.test" and inner.session, "binding constructed with the arguments")
    expect((inner.csrf_cookie_name, inner.csrf_header_name) == ("csrftoken", "X-CSRFToken"), "CSRF defaults")
    check_contexts(client)
    check_calls(client)
    check_invalidation(client)
    print("generated Python client: all checks passed")


if __name__ == "__main__":
    main()
