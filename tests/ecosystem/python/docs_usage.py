"""The Python example of the user guide, run against the stand-in binding and type-checked in strict mode."""

from __future__ import annotations

from typing import Any

import zolva_rust

# docs:python
from todo_api import CreateTodoInput, Todo, ZolvaClient
from todo_api.client import TodoListContextData
from zolva_rust import PyContextSubscription

client = ZolvaClient("https://todo.example.com/api/zolva")


def add_todo(list_id: int, title: str) -> Todo:
    return client.call_create_todo(CreateTodoInput(list_id=list_id, title=title, priority="high"))


def open_titles(list_id: int) -> list[str]:
    page = client.fetch_todo_list_context(list_id=list_id).list_todos
    return [todo.title for todo in page.items if not todo.done]


def watch(list_id: int) -> PyContextSubscription:
    def changed(data: TodoListContextData) -> None:
        print("todo list changed:", data.list_todos.title)

    return client.subscribe_todo_list_context(list_id, changed)
# end


def main() -> None:
    todo: dict[str, Any] = {"id": 5, "list_id": 1, "title": "Buy milk", "done": False, "priority": "high",
                            "tags": []}
    zolva_rust.canned_calls["create_todo"] = todo
    zolva_rust.canned_contexts["todo_list"] = {
        "list_todos": {"list_id": 1, "title": "Groceries", "items": [todo, {**todo, "id": 6, "done": True}],
                       "completion": 0.5}}
    assert add_todo(1, "Buy milk").id == 5
    assert open_titles(1) == ["Buy milk"]
    assert watch(1).params == {"list_id": 1}
    assert zolva_rust.clients[0].base_url == "https://todo.example.com/api/zolva"
    assert zolva_rust.log[0] == ("call", "create_todo", {"list_id": 1, "title": "Buy milk", "priority": "high"})
    assert [entry[0] for entry in zolva_rust.log] == ["call", "fetch_context", "subscribe_context"]
    print("docs usage: ok")


if __name__ == "__main__":
    main()
