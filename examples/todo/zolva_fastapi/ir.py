"""Stand-in for the backend-side export module, run as ``python3 -m zolva_fastapi.ir app.main:app``.

A real backend's export module imports the application named on its command line and introspects its
routes, models and consumers. This one describes a fixed to-do application instead, so the example runs
without any web framework installed; it accepts the application argument and prints the Zolva IR as a
KDL 2.0 document on standard output.
"""

import sys


class Node:
    def __init__(self, name, *args, props=None, children=None):
        self.name = name
        self.args = args
        self.props = props or {}
        self.children = children  # None: no children block


def value(item):
    if item is True:
        return "#true"
    if item is False:
        return "#false"
    if item is None:
        return "#null"
    if isinstance(item, (int, float)):
        return repr(item)
    escaped = item.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return '"' + escaped + '"'


def inline(node):
    """The node on one line when it has no block, or a block holding a single inline node."""
    entries = [value(arg) for arg in node.args]
    entries += [key + "=" + value(item) for key, item in node.props.items()]
    head = " ".join([node.name] + entries)
    if node.children is None:
        return head
    if len(node.children) == 1 and (child := inline(node.children[0])) is not None:
        return head + " { " + child + " }"
    return None


def render(node, depth=0):
    indent = "    " * depth
    if (line := inline(node)) is not None:
        return [indent + line]
    head = inline(Node(node.name, *node.args, props=node.props))
    lines = [indent + head + " {"]
    for child in node.children:
        lines += render(child, depth + 1)
    return lines + [indent + "}"]


# Type shapes.
def primitive(word):
    return Node("primitive", word)


def ref(name):
    return Node("ref", name)


def optional(shape):
    return Node("optional", children=[shape])


def list_of(shape):
    return Node("list", children=[shape])


def union(*members):
    return Node("union", children=list(members))


def one_of(*values):
    return Node("enum", *values)


def field(name, shape, **props):
    return Node("field", name, props=props, children=[shape])


def maybe(name, shape):
    """A field the backend may leave out or send as null."""
    return field(name, optional(shape), required=False)


# Top-level nodes.
def struct(name, *fields):
    return Node("type", name, children=[Node("struct", children=list(fields))])


def enum(name, *values):
    return Node("type", name, children=[Node("enum", *values)])


def alias(name, shape):
    return Node("type", name, children=[Node("alias", children=[shape])])


def list_type(name, element):
    return Node("type", name, children=[Node("list", children=[element])])


def function(name, camel, output, input=None, context=None, affects=(), transport=None, nullable=False,
             form=None):
    children = [Node("camel", camel)]
    if input is not None:
        children += [Node("input", input), Node("has-input", True)]
    children.append(Node("output", output))
    if nullable:
        children.append(Node("output-nullable", True))
    if transport is not None:
        children.append(Node("transport", transport))
    if context is not None:
        children.append(Node("context", context))
    if form is not None:
        form_name, form_role = form
        children += [Node("is-form", True), Node("form-name", form_name), Node("form-role", form_role)]
    children += [Node("affects", target) for target in affects]
    return Node("function", name, children=children)


def context(name, functions, params=()):
    return Node("context", name, children=[Node("function", f) for f in functions] + list(params))


def param(name, word, required=False, shared_by=()):
    children = [Node("type", word)]
    if required:
        children.append(Node("required", True))
    children += [Node("shared-by", f) for f in shared_by]
    return Node("param", name, children=children)


def channel(name, pascal_name, params=None, react_message=None, django_message=None):
    children = [Node("pascal-name", pascal_name)]
    for child, type_name in (("params", params), ("react-message", react_message),
                             ("django-message", django_message)):
        if type_name is not None:
            children.append(Node(child, type_name))
    return Node("channel", name, children=children)


INTEGER, NUMBER, BOOLEAN, STRING = (primitive(w) for w in ("integer", "number", "boolean", "string"))

TYPES = [
    struct("User",
           field("id", INTEGER),
           field("email", STRING),
           field("display_name", STRING),
           maybe("avatar_url", STRING)),
    struct("FeatureFlags",
           field("bulk_edit", BOOLEAN, default=False),
           field("reminders", BOOLEAN, default=True),
           field("max_lists", INTEGER, default=10)),
    enum("Priority", "low", "normal", "high"),
    alias("TodoId", INTEGER),
    struct("Todo",
           field("id", ref("TodoId")),
           field("list_id", INTEGER),
           field("title", STRING),
           field("done", BOOLEAN, default=False),
           field("priority", ref("Priority"), default="normal"),
           maybe("due_date", STRING),
           maybe("assignee", union(ref("User"), STRING)),
           field("tags", list_of(STRING))),
    list_type("TodoItems", ref("Todo")),
    struct("TodoPage",
           field("list_id", INTEGER),
           field("title", STRING),
           field("items", ref("TodoItems")),
           field("completion", NUMBER),
           maybe("next_cursor", STRING)),
    struct("CreateTodoInput",
           field("list_id", INTEGER),
           field("title", STRING),
           field("priority", ref("Priority"), default="normal"),
           maybe("due_date", STRING)),
    struct("UpdateTodoInput",
           field("id", ref("TodoId")),
           maybe("title", STRING),
           maybe("done", BOOLEAN),
           maybe("priority", ref("Priority"))),
    struct("DeleteTodoInput",
           field("id", ref("TodoId"))),
    struct("DeleteResult",
           field("deleted", BOOLEAN)),
    struct("SearchInput",
           field("query", STRING),
           field("limit", INTEGER, default=20)),
    struct("SearchResults",
           field("matches", list_of(ref("Todo"))),
           field("total", INTEGER)),
    struct("Health",
           field("status", one_of("ok", "degraded")),
           field("version", STRING)),
    struct("FeedbackForm",
           field("email", STRING),
           field("message", STRING),
           maybe("rating", INTEGER)),
    struct("FeedbackReceipt",
           field("ticket", STRING)),
    struct("TodoChannelParams",
           field("list_id", INTEGER)),
    struct("TodoClientMessage",
           field("typing", BOOLEAN)),
    struct("TodoEvent",
           field("kind", one_of("created", "updated", "deleted")),
           field("todo_id", INTEGER),
           maybe("title", STRING),
           maybe("by_user", INTEGER)),
]

CONTEXTS = [
    context("global", ["current_user", "feature_flags"]),
    context("todo_list", ["list_todos"],
            [param("list_id", "integer", required=True, shared_by=["list_todos"])]),
]

FUNCTIONS = [
    function("current_user", "currentUser", "User", context="global", nullable=True),
    function("feature_flags", "featureFlags", "FeatureFlags", context="global"),
    function("list_todos", "listTodos", "TodoPage", context="todo_list"),
    function("create_todo", "createTodo", "Todo", input="CreateTodoInput", affects=["todo_list"]),
    function("update_todo", "updateTodo", "Todo", input="UpdateTodoInput", affects=["todo_list"],
             transport="both"),
    function("delete_todo", "deleteTodo", "DeleteResult", input="DeleteTodoInput", affects=["todo_list"]),
    function("search_todos", "searchTodos", "SearchResults", input="SearchInput"),
    function("health", "health", "Health"),
    function("send_feedback", "sendFeedback", "FeedbackReceipt", input="FeedbackForm",
             form=("feedback", "submit")),
]

CHANNELS = [
    channel("todo_updates", "TodoUpdates", params="TodoChannelParams", react_message="TodoClientMessage",
            django_message="TodoEvent"),
    channel("presence", "Presence", django_message="User"),
]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: python -m zolva_fastapi.ir MODULE:APP\n")
        return 2
    lines = []
    for node in TYPES + CONTEXTS + FUNCTIONS + CHANNELS:
        lines += render(node)
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
