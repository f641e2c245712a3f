"""Stand-in for the kernel's Python binding: answers from canned mappings and logs every request."""

from __future__ import annotations

from collections.abc import Callable
from typing import Any

Mapping = dict[str, Any]

# What `call` answers per function name (a mapping, a list or a plain value, None for a nullable output),
# and `fetch_context` per group, keyed by the IR names as the kernel answers.
canned_calls: dict[str, Any] = {}
canned_contexts: dict[str, Mapping] = {}

# Every client constructed, and every request in order: (operation, name, the mapping passed).
clients: list[PyZolvaClient] = []
log: list[tuple[str, str, Any]] = []


class PyContextSubscription:
    def __init__(self, context: str, params: Mapping) -> None:
        self.context = context
        self.params = params


class PyZolvaClient:
    def __init__(self, base_url: str, *, session: bool, csrf_cookie_name: str, csrf_header_name: str) -> None:
        self.base_url = base_url
        self.session = session
        self.csrf_cookie_name = csrf_cookie_name
        self.csrf_header_name = csrf_header_name
        clients.append(self)

    def call(self, name: str, args: Any) -> Any:
        log.append(("call", name, args))
        return canned_calls[name]

    def fetch_context(self, name: str, params: Mapping) -> Mapping:
        log.append(("fetch_context", name, params))
        return canned_contexts[name]

    def subscribe_context(self, name: str, params: Mapping, callback: Callable[[Mapping], None]) -> PyContextSubscription:
        log.append(("subscribe_context", name, params))
        callback(canned_contexts[name])
        return PyContextSubscription(name, params)

    def invalidate(self, name: str) -> None:
        log.append(("invalidate", name, {}))

    def invalidate_scoped(self, name: str, params: Mapping) -> None:
        log.append(("invalidate_scoped", name, params))
