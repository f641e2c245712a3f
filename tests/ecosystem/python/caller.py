"""User code that builds the generated models by their Python names, as pyright strict checks them."""

from __future__ import annotations

from gen_pkg import Avatar, CreateTodoInput, Document, Team, Todo, ToneList, User, ZolvaClient
from gen_pkg.client import SessionContextData


def build_user() -> User:
    return User(id=7, username="alice", is_staff=True, role="admin", type="person", class_="a")


def build_team() -> Team:
    alice = build_user()
    return Team(team_name="core", members=[alice], lead=User(id=8, username="bob", is_staff=False, role="member",
                                                             type="person", team=Team(team_name="inner", members=[])))


def build_todo() -> Todo:
    return Todo(id=1, title="write tests", done=False, priority="high", tags=["work"], subtasks=[], score=0,
                for_=True, reference="T-1", content_type="text/plain", tone="tab\there")


def build_document() -> Document:
    return Document(json_="{}", model_config_="strict", schema_="v2", copy_=False, str_="s")


def build_session() -> SessionContextData:
    return SessionContextData(get_me=None, upload_avatar=Avatar(url="/a.png"), my_team=build_team())


def wire_names_are_no_parameters() -> None:
    # The wire name validates a mapping, but user code never passes it as a parameter.
    User(id=1, username="x", isStaff=True, role="guest", type="t")  # pyright: ignore[reportCallIssue]


def send_tones(client: ZolvaClient) -> ToneList:
    return client.call_tones(["say \"hi\"", "back\\slash", "café"])


def create(client: ZolvaClient) -> Todo:
    return client.call_create_todo(CreateTodoInput(title="write tests", priority="high"))
