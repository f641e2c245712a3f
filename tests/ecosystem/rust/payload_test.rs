// What the generated crate sends: members left unset stay out of the JSON, members set to a value or
// required to be there are sent, at every level; an argument that cannot be serialised is an error.

use serde_json::json;

use payload_client::contexts::todos::{fetch_todos_context, TodosContextParams};
use payload_client::functions::export_todos::call_export_todos;
use payload_client::mutations::update_todo::call_update_todo;
use payload_client::types::{Details, TodoPatch};
use payload_client::{ZolvaClient, ZolvaConfig, ZolvaError};

fn client() -> ZolvaClient {
    let client = ZolvaClient::new(ZolvaConfig { base_url: "http://backend.test".to_string() });
    client.answer("update_todo", json!({"id": 1, "title": "milk"}));
    client.answer("export_todos", json!({"id": 1, "title": "milk"}));
    client.answer("todos", json!({"list_todos": {"id": 1, "title": "milk"}}));
    client
}

fn patch(id: i64) -> TodoPatch {
    TodoPatch { id, title: None, due_date: None, note: None, details: None, estimate: 1 }
}

async fn sent_for(input: &TodoPatch) -> serde_json::Value {
    let client = client();
    call_update_todo(&client, input).await.expect("updated todo");
    client.requests()[0].body.clone()
}

#[tokio::test]
async fn sends_what_the_caller_set() {
    let nested = TodoPatch {
        details: Some(Details { label: Some("home".to_string()), color: None }),
        ..patch(4)
    };
    let bare_details = TodoPatch { details: Some(Details { label: None, color: None }), ..patch(5) };
    let cases = [
        ("unset members are left out", patch(1), json!({"id": 1, "note": null, "estimate": 1})),
        (
            "set members are sent",
            TodoPatch { title: Some("milk".to_string()), note: Some("soon".to_string()), ..patch(2) },
            json!({"id": 2, "title": "milk", "note": "soon", "estimate": 1}),
        ),
        (
            "a member that may be absent, of an optional shape, set to a value",
            TodoPatch { due_date: Some("2026-01-01".to_string()), ..patch(3) },
            json!({"id": 3, "dueDate": "2026-01-01", "note": null, "estimate": 1}),
        ),
        (
            "nested structs send what was set in them",
            nested,
            json!({"id": 4, "note": null, "details": {"label": "home", "color": null}, "estimate": 1}),
        ),
        (
            "a nested struct with nothing set",
            bare_details,
            json!({"id": 5, "note": null, "details": {"color": null}, "estimate": 1}),
        ),
    ];
    for (label, input, expected) in cases {
        assert_eq!(sent_for(&input).await, expected, "{label}");
    }
}

#[test]
fn missing_members_read_as_none() {
    let read: TodoPatch = serde_json::from_value(json!({"id": 7, "note": null, "estimate": 2})).expect("patch");
    assert!(read.title.is_none() && read.due_date.is_none() && read.note.is_none() && read.details.is_none());
    assert_eq!(read.estimate, 2);
    assert!(serde_json::from_value::<TodoPatch>(json!({"id": 7, "note": null})).is_err(), "a default is required");
}

#[tokio::test]
async fn group_parameters_left_unset_are_left_out() {
    let client = client();
    fetch_todos_context(&client, &TodosContextParams { page: 1, filter: None }).await.expect("todos");
    fetch_todos_context(&client, &TodosContextParams { page: 2, filter: Some("open".to_string()) })
        .await
        .expect("todos");
    let sent: Vec<_> = client.requests().into_iter().map(|request| request.body).collect();
    assert_eq!(sent, vec![json!({"page": 1}), json!({"page": 2, "filter": "open"})]);
}

#[tokio::test]
async fn an_input_the_function_does_not_take_is_not_sent() {
    let client = client();
    call_export_todos(&client).await.expect("exported");
    assert_eq!(client.requests()[0].body, json!({}));
}

// No type the IR can describe fails to serialise, so the generated call module is compiled here once
// more against an input type whose serialisation fails.
mod types {
    pub use payload_client::types::Todo;

    pub struct TodoPatch;

    impl serde::Serialize for TodoPatch {
        fn serialize<S: serde::Serializer>(&self, _: S) -> Result<S::Ok, S::Error> {
            Err(serde::ser::Error::custom("no JSON form"))
        }
    }
}

#[path = "../src/mutations/update_todo.rs"]
mod update_todo_of_unserializable_input;

#[tokio::test]
async fn an_argument_that_fails_to_serialize_is_an_error_and_nothing_is_sent() {
    let client = client();
    let error = update_todo_of_unserializable_input::call_update_todo(&client, &types::TodoPatch)
        .await
        .unwrap_err();
    assert_eq!(error, ZolvaError::Transport("encode update_todo arguments: no JSON form".to_string()));
    assert!(client.requests().is_empty());
}
