// The Rust example of the user guide, run against the stand-in kernel.

// docs:rust
use todo_client::mutations::create_todo::call_create_todo;
use todo_client::types::{CreateTodoInput, Priority, Todo};
use todo_client::{ZolvaClient, ZolvaConfig, ZolvaError};

async fn add_todo(client: &ZolvaClient, list_id: i64, title: &str) -> Result<Todo, ZolvaError> {
    let input = CreateTodoInput { list_id, title: title.to_string(), priority: Priority::High, due_date: None };
    call_create_todo(client, &input).await
}
// end

#[tokio::main(flavor = "current_thread")]
async fn main() {
    let client = ZolvaClient::new(ZolvaConfig { base_url: "https://todo.example.com/api/zolva".to_string() });
    client.answer(
        "create_todo",
        serde_json::json!({"id": 5, "list_id": 1, "title": "Buy milk", "done": false, "priority": "high", "tags": []}),
    );
    let todo = add_todo(&client, 1, "Buy milk").await.expect("create_todo");
    assert_eq!(todo.id, 5);
    let sent = &client.requests()[0];
    assert_eq!(sent.name, "create_todo");
    assert_eq!(sent.body["priority"], "high");
    println!("docs usage: ok");
}
