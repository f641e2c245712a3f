//! Stand-in for the kernel crate: the calls the generated crate makes, answered from canned JSON
//! instead of the network, with every request recorded for the test to inspect.

use std::collections::HashMap;
use std::fmt;
use std::sync::Mutex;

use serde_json::Value;

#[derive(Debug, Clone, Default)]
pub struct ZolvaConfig {
    pub base_url: String,
}

#[derive(Debug, Clone, PartialEq)]
pub enum ZolvaError {
    Transport(String),
    NoAnswer(String),
}

impl ZolvaError {
    pub fn transport(message: String) -> Self {
        ZolvaError::Transport(message)
    }
}

impl fmt::Display for ZolvaError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ZolvaError::Transport(message) => write!(f, "transport error: {message}"),
            ZolvaError::NoAnswer(name) => write!(f, "no answer for {name}"),
        }
    }
}

impl std::error::Error for ZolvaError {}

/// One request the client received: the group or function name and the JSON sent with it.
#[derive(Debug, Clone, PartialEq)]
pub struct Request {
    pub name: String,
    pub body: Value,
}

pub struct ZolvaClient {
    pub config: ZolvaConfig,
    answers: Mutex<HashMap<String, Value>>,
    requests: Mutex<Vec<Request>>,
}

impl ZolvaClient {
    pub fn new(config: ZolvaConfig) -> Self {
        ZolvaClient { config, answers: Mutex::new(HashMap::new()), requests: Mutex::new(Vec::new()) }
    }

    /// Sets the reply to every later fetch of the group, or call of the function, of this name.
    pub fn answer(&self, name: &str, reply: Value) {
        self.answers.lock().unwrap().insert(name.to_string(), reply);
    }

    pub fn requests(&self) -> Vec<Request> {
        self.requests.lock().unwrap().clone()
    }

    pub async fn fetch_context(&self, name: &str, params: &Value) -> Result<Value, ZolvaError> {
        self.reply(name, params.clone())
    }

    pub async fn call(&self, name: &str, args: Value) -> Result<Value, ZolvaError> {
        self.reply(name, args)
    }

    fn reply(&self, name: &str, body: Value) -> Result<Value, ZolvaError> {
        self.requests.lock().unwrap().push(Request { name: name.to_string(), body });
        let answers = self.answers.lock().unwrap();
        answers.get(name).cloned().ok_or_else(|| ZolvaError::NoAnswer(name.to_string()))
    }
}
