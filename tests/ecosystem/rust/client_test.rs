// Drives the generated crate through the stand-in kernel on a tokio runtime.

use serde_json::json;

use todo_client::contexts::session::{fetch_session_context, SessionContextParams};
use todo_client::contexts::todos::{fetch_todos_context, TodosContextParams};
use todo_client::functions::export_todos::call_export_todos;
use todo_client::functions::find_todo::call_find_todo;
use todo_client::mutations::create_todo::call_create_todo;
use todo_client::mutations::toggle_todo::call_toggle_todo;
use todo_client::types::{CreateTodoInput, Enum_inline, Filter, Priority, Todo, Todo_Status};
use todo_client::{ZolvaClient, ZolvaConfig, ZolvaError};
use zolva_rust::Request;

fn todo_json(id: i64) -> serde_json::Value {
    json!({
        "id": id,
        "title": "write tests",
        "done": false,
        "status": "in_progress",
        "priority": "Urgent",
        "type": "task",
        "tags": ["home"],
        "checklist": ["checked", "todo"],
        "dueDate": null,
        "estimate": 2.0,
        "meta": 7
    })
}

fn client() -> ZolvaClient {
    ZolvaClient::new(ZolvaConfig { base_url: "http://backend.test".to_string() })
}

#[tokio::test]
async fn fetches_a_group_with_its_parameters() {
    let client = client();
    client.answer(
        "todos",
        json!({
            "list_todos": {"items": [todo_json(1)], "total": 1},
            "currentUser": {"id": 9, "displayName": "Ada", "self": true}
        }),
    );
    let params = TodosContextParams { page: 2, filter: None, r#type: Some("task".to_string()), ratio: None, archived: Some(false) };
    let data = fetch_todos_context(&client, &params).await.expect("todos context");

    assert_eq!(data.list_todos.total, 1);
    let todo: &Todo = &data.list_todos.items.0[0];
    assert_eq!(todo.status, Todo_Status::InProgress);
    assert_eq!(todo.priority, Priority::Urgent);
    assert_eq!(todo.r#type, "task");
    assert_eq!(todo.checklist, vec![Enum_inline::Checked, Enum_inline::Todo]);
    assert!(todo.due_date.is_none() && todo.assignee.is_none() && todo.review.is_none());
    assert_eq!(todo.meta, json!(7));
    assert!(data.current_user.self_);
    assert_eq!(data.current_user.display_name, "Ada");
    assert_eq!(
        client.requests(),
        vec![Request {
            name: "todos".to_string(),
            body: json!({"page": 2, "type": "task", "archived": false}),
        }]
    );
}

#[tokio::test]
async fn a_reply_of_the_wrong_shape_is_a_transport_error() {
    let client = client();
    client.answer("session", json!({"whoami": {"id": "not a number"}}));
    let error = fetch_session_context(&client, &SessionContextParams {}).await.unwrap_err();
    match error {
        ZolvaError::Transport(message) => assert!(message.starts_with("decode session context: "), "{message}"),
        other => panic!("unexpected error {other:?}"),
    }
}

#[tokio::test]
async fn calls_a_mutation_with_its_typed_input() {
    let client = client();
    client.answer("create_todo", todo_json(5));
    let input = CreateTodoInput { title: "buy milk".to_string(), priority: Some(Priority::Low), filter: Some(Filter::Active) };
    let todo = call_create_todo(&client, &input).await.expect("created todo");

    assert_eq!(todo.id, 5);
    assert_eq!(
        client.requests(),
        vec![Request {
            name: "create_todo".to_string(),
            body: json!({"title": "buy milk", "priority": "low", "filter": "active"}),
        }]
    );
}

#[tokio::test]
async fn passes_an_untyped_input_on_as_it_is() {
    let client = client();
    client.answer("toggle_todo", todo_json(3));
    let todo = call_toggle_todo(&client, &json!({"id": 3, "done": true})).await.expect("toggled todo");

    assert_eq!(todo.id, 3);
    assert_eq!(client.requests()[0].body, json!({"id": 3, "done": true}));
}

#[tokio::test]
async fn nullable_results_and_calls_without_arguments() {
    let client = client();
    client.answer("find_todo", json!(null));
    client.answer("export_todos", json!([todo_json(1), todo_json(2)]));

    assert!(call_find_todo(&client, &4).await.expect("find").is_none());
    let exported = call_export_todos(&client).await.expect("export");
    assert_eq!(exported.0.iter().map(|todo| todo.id).collect::<Vec<_>>(), vec![1, 2]);
    assert_eq!(
        client.requests(),
        vec![
            Request { name: "find_todo".to_string(), body: json!(4) },
            Request { name: "export_todos".to_string(), body: json!({}) },
        ]
    );
}
