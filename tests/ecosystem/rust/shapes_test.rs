// Drives the crate generated from real backend shapes through the stand-in kernel, which answers with
// data keyed by the wire names.

use serde_json::json;

use shapes_client::contexts::profile::{fetch_profile_context, ProfileContextParams};
use shapes_client::contexts::self_::{fetch_self_context, SelfContextParams};
use shapes_client::functions::comment_count::call_comment_count;
use shapes_client::functions::current_mood::call_current_mood;
use shapes_client::functions::get_profile::call_get_profile;
use shapes_client::functions::list_comments::call_list_comments;
use shapes_client::functions::type_::call_type;
use shapes_client::mutations::mod_::call_move;
use shapes_client::mutations::save_profile::call_save_profile;
use shapes_client::types::{self, Mood, Profile};
use shapes_client::{ZolvaClient, ZolvaConfig};
use zolva_rust::Request;

fn client() -> ZolvaClient {
    ZolvaClient::new(ZolvaConfig { base_url: "http://backend.test".to_string() })
}

#[tokio::test]
async fn wire_names_round_trip() {
    let client = client();
    client.answer("get_profile", json!({"userId": 7, "display-name": "Ada", "content-type": "text/plain"}));
    client.answer("save_profile", json!({"userId": 8, "display-name": "Bob"}));

    let profile = call_get_profile(&client).await.expect("profile");
    assert_eq!((profile.user_id, profile.display_name.as_str()), (7, "Ada"));
    assert_eq!(profile.content_type.as_deref(), Some("text/plain"));

    let input = Profile { user_id: 8, display_name: "Bob".to_string(), content_type: None };
    let saved = call_save_profile(&client, &input).await.expect("saved profile");
    assert_eq!((saved.user_id, saved.content_type), (8, None));
    assert_eq!(
        client.requests()[1],
        Request {
            name: "save_profile".to_string(),
            body: json!({"userId": 8, "display-name": "Bob"}),
        }
    );
}

#[tokio::test]
async fn list_enum_and_alias_outputs() {
    let client = client();
    client.answer(
        "list_comments",
        json!([{"text": "a", "reply": {"text": "b", "thread": []}, "thread": [{"text": "c", "thread": []}]}]),
    );
    client.answer("current_mood", json!("say \"hi\""));
    client.answer("comment_count", json!(3));

    let comments = call_list_comments(&client).await.expect("comments");
    let first = &comments.0[0];
    assert_eq!(first.reply.as_ref().expect("reply").text, "b");
    assert!(first.reply.as_ref().unwrap().reply.is_none());
    assert_eq!(first.thread[0].text, "c");
    assert_eq!(call_current_mood(&client).await.expect("mood"), Mood::SayHi);
    assert_eq!(call_comment_count(&client).await.expect("count"), 3);
}

#[test]
fn enum_values_keep_their_text_on_the_wire() {
    let cases = [
        (Mood::SayHi, "say \"hi\""),
        (Mood::CDir, "C:\\dir"),
        (Mood::TabHere, "tab\there"),
        (Mood::Été, "été"),
    ];
    for (mood, wire) in cases {
        assert_eq!(serde_json::to_value(&mood).unwrap(), json!(wire));
        assert_eq!(serde_json::from_value::<Mood>(json!(wire)).unwrap(), mood);
    }
}

#[tokio::test]
async fn nullable_members_and_recursive_structs() {
    let client = client();
    client.answer(
        "profile",
        json!({
            "me": null,
            "mood": "été",
            "folder": {
                "name": "docs",
                "parent": {"name": "root", "parent": null, "owner": {}},
                "owner": {"home": {"name": "home", "parent": null, "owner": {"home": null}}}
            }
        }),
    );
    let params = ProfileContextParams { page_size: 20, page_token: None };
    let data = fetch_profile_context(&client, &params).await.expect("profile context");

    assert!(data.me.is_none());
    assert_eq!(data.mood, Mood::Été);
    let parent = data.folder.parent.as_ref().as_ref().expect("parent");
    assert_eq!((parent.name.as_str(), parent.parent.is_none()), ("root", true));
    let home = data.folder.owner.home.as_ref().expect("home");
    assert_eq!(home.name, "home");
    assert!(home.owner.home.is_none());
    assert_eq!(client.requests()[0].body, json!({"page-size": 20}));
}

#[tokio::test]
async fn types_named_like_std_and_keyword_modules() {
    let client = client();
    client.answer("type", json!(null));
    client.answer("move", json!({"ok": true}));
    client.answer(
        "self",
        json!({"box": {"text": "boxed"}, "option": null, "string": {"len": 3}, "vec": [{"label": "x"}]}),
    );

    let value: Option<types::Value> = call_type(&client).await.expect("type");
    assert!(value.is_none());
    let result: types::Result = call_move(&client, &types::Option { label: "go".to_string() }).await.expect("move");
    assert!(result.ok);
    let data = fetch_self_context(&client, &SelfContextParams {}).await.expect("self context");
    assert_eq!(data.r#box.text, "boxed");
    assert!(data.option.is_none());
    assert_eq!(data.string.len, 3);
    assert_eq!(data.vec.0[0].label, "x");
    assert_eq!(client.requests()[1].body, json!({"label": "go"}));
}
