"""What a request carries: the fields and group parameters the caller set, at every level, and nothing the
caller left unset.

Runs the client generated from payloads.kdl against the stand-in binding, which logs every mapping sent.
"""

from __future__ import annotations

from typing import Any

import zolva_rust
from payload_pkg import Address, PatchProfileInput, Profile, ZolvaClient
from payload_pkg.client import FeedContextData, ProfileContextData

PROFILE: dict[str, Any] = {"id": 1, "nickname": None, "home": {"street": "Main", "postCode": None}}


def expect(condition: bool, what: str) -> None:
    if not condition:
        raise SystemExit(f"check failed: {what}")


def sent_by(client: ZolvaClient, args: PatchProfileInput) -> Any:
    client.call_patch_profile(args)
    return zolva_rust.log[-1][2]


def check_patches(client: ZolvaClient) -> None:
    zolva_rust.canned_calls["patchProfile"] = PROFILE
    expect(sent_by(client, PatchProfileInput(id=1, manager_id=7, rank=2)) == {"id": 1, "managerId": 7, "rank": 2},
           "fields left unset are absent")
    expect(sent_by(client, PatchProfileInput(id=1, manager_id=None, rank=2, nickname=None, bio=None))
           == {"id": 1, "managerId": None, "rank": 2, "nickname": None, "bio": None},
           "fields set to None are sent as null, a required nullable one too")
    nested = PatchProfileInput(id=1, manager_id=None, rank=1, home=Address(street="Main", post_code=None),
                               previous=[Address(street="Old", city="Leeds")])
    expect(sent_by(client, nested) == {"id": 1, "managerId": None, "rank": 1, "home": {"street": "Main", "postCode": None},
                                       "previous": [{"street": "Old", "city": "Leeds"}]},
           "nested models send only what was set in them")
    wire: dict[str, Any] = {"street": "Main", "postCode": None}
    received = Address(**wire)
    sent_by(client, PatchProfileInput(id=1, manager_id=None, rank=1, home=received))
    expect(zolva_rust.log[-1][2]["home"] == {"street": "Main", "postCode": None},
           "a model validated from a mapping sends back the keys it was given")


def check_list_input(client: ZolvaClient) -> None:
    zolva_rust.canned_calls["moveAll"] = [{"street": "New"}]
    moved = client.call_move_all([Address(street="Main"), Address(street="Side", post_code="LS1")])
    expect(moved == [Address(street="New")], "list output")
    expect(zolva_rust.log[-1] == ("call", "moveAll", [{"street": "Main"}, {"street": "Side", "postCode": "LS1"}]),
           "a list of models sends only what was set in each")


def check_subscription(client: ZolvaClient) -> None:
    zolva_rust.canned_contexts["profile"] = {"getProfile": PROFILE}
    updates: list[ProfileContextData] = []
    client.subscribe_profile_context(1, updates.append)
    fetched = client.fetch_profile_context(1)
    expect(updates == [fetched] and fetched.get_profile == Profile(**PROFILE),
           "the callback receives the data model the fetch returns")


def check_group_parameters(client: ZolvaClient) -> None:
    zolva_rust.canned_contexts["feed"] = {}
    client.fetch_feed_context(limit=10)
    expect(zolva_rust.log[-1] == ("fetch_context", "feed", {"limit": 10}), "a parameter not passed is absent")
    client.fetch_feed_context(limit=10, cursor=None)
    expect(zolva_rust.log[-1] == ("fetch_context", "feed", {"cursor": None, "limit": 10}),
           "a parameter passed as None is sent as null")
    client.fetch_feed_context(cursor="c2", limit=10)
    expect(zolva_rust.log[-1] == ("fetch_context", "feed", {"cursor": "c2", "limit": 10}), "a parameter passed")
    updates: list[FeedContextData] = []
    client.subscribe_feed_context(limit=5, callback=updates.append)
    expect(zolva_rust.log[-1] == ("subscribe_context", "feed", {"limit": 5}), "a subscription leaves it out too")
    client.subscribe_feed_context(limit=5, cursor=None, callback=updates.append)
    expect(zolva_rust.log[-1] == ("subscribe_context", "feed", {"cursor": None, "limit": 5}),
           "a subscription sends an explicit None")


def main() -> None:
    client = ZolvaClient("http://backend.test")
    check_patches(client)
    check_list_input(client)
    check_subscription(client)
    check_group_parameters(client)
    print("request payloads: all checks passed")


if __name__ == "__main__":
    main()
