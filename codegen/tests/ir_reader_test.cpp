/*
 * Checks how parse_ir turns KDL text into a ZolvaIR, which faults it reports and in what words,
 * and how quote escapes text for those messages. Much of it is driven by tables whose rows pair a
 * document with its exact expected result, and SCOPED_TRACE names the row that failed. Small
 * helpers flatten results for comparison: parsed unwraps a success, chain_of lists an error with
 * its causes, and describe renders a shape tree as one line. Since the messages are compared
 * whole, rewording one in the reader means changing its rows here.
 */
#include "ir_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zolva::ir {
namespace {

// Inherits the call operator of every lambda it is built from, so std::visit picks the one that
// matches the held alternative. An alternative that no lambda accepts is a compile error, which
// makes a new kind of shape show up in describe at once.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Puts the outermost message first and the causes after it in their stored order, so a row can
// state the whole error as one list.
std::vector<std::string> chain_of(const Error& error) {
    std::vector<std::string> chain{error.message};
    chain.insert(chain.end(), error.causes.begin(), error.causes.end());
    return chain;
}

// Returns an empty model after recording the failure, as the function must return a value and
// cannot use ASSERT. The tests check sizes with ASSERT before they index into a vector of the
// result.
ZolvaIR parsed(const std::string& document) {
    auto result = parse_ir(document);
    if (!result) {
        ADD_FAILURE() << "unexpected failure: " << result.error().message;
        return {};
    }
    return *result;
}

// Declared ahead because describe and describe_all call each other for unions.
std::string describe(const TypeShape& shape);

std::string describe_all(const std::vector<TypeShape>& shapes) {
    std::string out;
    // The separator is added once something has been written, so an empty list gives an empty
    // string and an empty union reads "union()".
    for (const TypeShape& shape : shapes) out += (out.empty() ? "" : ", ") + describe(shape);
    return out;
}

std::string describe_words(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

// Indexed by the primitive's kind, so the words must stay in the order of that enumeration.
constexpr const char* kPrimitiveWords[] = {"integer", "number", "boolean", "string"};

// A compact text form of a shape, so whole trees compare in one expectation.
std::string describe(const TypeShape& shape) {
    // Lists and optionals reach their child through a pointer and unions through a vector, and
    // each child is described by the same function. A list of optional strings thus reads
    // "list(optional(string))".
    return std::visit(
        Overloaded{
            [](const shape::Primitive& p) { return std::string(kPrimitiveWords[p.primitive.kind]); },
            [](const shape::Ref& r) { return "ref " + r.name; },
            [](const shape::List& l) { return "list(" + describe(*l.element) + ")"; },
            [](const shape::Optional& o) { return "optional(" + describe(*o.inner) + ")"; },
            [](const shape::Enum& e) { return "enum(" + describe_words(e.values) + ")"; },
            [](const shape::Union& u) { return "union(" + describe_all(u.members) + ")"; },
        },
        shape.value);
}

// The type must be present and be an alias, because std::get throws for any other body.
std::string alias_of(const ZolvaIR& ir, const std::string& name) {
    return describe(std::get<body::Alias>(ir.types.at(name).value).target);
}

struct FailureCase {
    const char* document;
    // Outermost message first, as chain_of builds it.
    std::vector<std::string> chain;
};

// Rows go from syntax errors and unknown nodes through types, functions, contexts and channels to
// the order of reporting. A node without a block and a node with an empty one are separate faults:
// type "A" alone is "missing children block", while type "A" {} is "expected exactly one child
// node, got 0". A property does not count as an argument, so camel key=x is missing its argument,
// while camel 42 has one of the wrong kind. A bare true is not a KDL value, which makes has-input
// true a syntax error and not a value fault.
const FailureCase kFailures[] = {
    {"type \"A\" {", {"KDL parse error: Failed to parse KDL document"}},
    {"function \"f\" { camel c; output o; has-input true }",
     {"KDL parse error: Failed to parse KDL document"}},
    {"widget \"x\"", {"unknown top-level KDL node \"widget\""}},
    {"type { struct }",
     {"`type` requires a name as its first argument", "node \"type\": missing positional argument"}},
    {"type 1 { struct }",
     {"`type` requires a name as its first argument", "node \"type\": positional argument is not a string"}},
    {"type \"A\"", {"type \"A\": missing children block"}},
    {"type \"A\" {}", {"type \"A\": expected exactly one child node, got 0"}},
    {"type \"A\" { struct; enum a }", {"type \"A\": expected exactly one child node, got 2"}},
    {"type \"A\" { record }", {"type \"A\": unknown shape node \"record\""}},
    {"type \"A\" { struct { method \"m\" } }", {"struct: unexpected node \"method\""}},
    {"type \"A\" { struct { field { primitive string } } }",
     {"`field` requires a name", "node \"field\": missing positional argument"}},
    {"type \"A\" { struct { field \"id\" } }", {"field \"id\": missing children for type-shape"}},
    {"type \"A\" { struct { field \"id\" {} } }",
     {"field \"id\": expected exactly one type-shape child, got 0"}},
    {"type \"A\" { alias }", {"type \"A\" alias: missing children for type-shape"}},
    {"type \"A\" { list { primitive string; primitive integer } }",
     {"type \"A\" list: expected exactly one type-shape child, got 2"}},
    {"type \"A\" { alias { list } }", {"list: missing children for type-shape"}},
    {"type \"A\" { alias { optional {} } }", {"optional: expected exactly one type-shape child, got 0"}},
    {"type \"A\" { alias { union } }", {"union: missing children"}},
    {"type \"A\" { alias { map } }", {"unknown type-shape node \"map\""}},
    {"type \"A\" { alias { union { primitive string; nope } } }", {"unknown type-shape node \"nope\""}},
    {"type \"A\" { alias { primitive } }", {"node \"primitive\": missing positional argument"}},
    {"type \"A\" { alias { ref 3 } }", {"node \"ref\": positional argument is not a string"}},
    {"function { camel c; output o }",
     {"`function` requires a name as its first argument", "node \"function\": missing positional argument"}},
    {"function \"create_todo\"", {"function \"create_todo\": missing children"}},
    {"function \"create_todo\" {}", {"function \"create_todo\": missing `camel`"}},
    {"function \"f\" { output o }", {"function \"f\": missing `camel`"}},
    {"function \"f\" { camel c }", {"function \"f\": missing `output`"}},
    {"function \"f\" { colour red }", {"function \"f\": unknown child \"colour\""}},
    {"function \"f\" { camel c; output o; transport HTTP }", {"unknown transport \"HTTP\""}},
    {"function \"f\" { camel 42; output o }",
     {"camel: requires a string argument", "node \"camel\": positional argument is not a string"}},
    {"function \"f\" { camel key=x; output o }",
     {"camel: requires a string argument", "node \"camel\": missing positional argument"}},
    {"function \"f\" { camel c; affects #null; output o }",
     {"affects: requires a string argument", "node \"affects\": positional argument is not a string"}},
    {"context { function f }",
     {"`context` requires a name", "node \"context\": missing positional argument"}},
    {"context \"g\" { member x }", {"context \"g\": unknown child \"member\""}},
    {"context \"g\" { function 1 }",
     {"function: requires a string argument", "node \"function\": positional argument is not a string"}},
    {"context \"g\" { param { type string } }",
     {"`param` requires a name", "node \"param\": missing positional argument"}},
    {"context \"g\" { param \"id\" }", {"param \"id\": missing children"}},
    {"context \"g\" { param \"id\" { type string; size 3 } }", {"param \"id\": unknown child \"size\""}},
    {"context \"g\" { param \"id\" { required #true } }", {"param \"id\": missing `type`"}},
    {"context \"g\" { param \"id\" { type } }",
     {"type: requires a string argument", "node \"type\": missing positional argument"}},
    {"channel { pascal-name P }",
     {"`channel` requires a name", "node \"channel\": missing positional argument"}},
    {"channel \"c\"", {"channel \"c\": missing children"}},
    {"channel \"c\" { pascal-name P; topic t }", {"channel \"c\": unknown child \"topic\""}},
    {"channel \"c\" {}", {"channel \"c\": missing `pascal-name`"}},
    {"channel \"c\" { pascal-name 7 }",
     {"pascal-name: requires a string argument",
      "node \"pascal-name\": positional argument is not a string"}},
    // The first problem in document order is the one reported.
    {"function \"a\" {}\nwidget x", {"function \"a\": missing `camel`"}},
    {"widget x\nfunction \"a\" {}", {"unknown top-level KDL node \"widget\""}},
    {"function \"a\" { colour x }", {"function \"a\": unknown child \"colour\""}},
    {"function \"say \\\"hi\\\"\\n\" {}", {"function \"say \\\"hi\\\"\\n\": missing `camel`"}},
    // A syntax error anywhere outranks a problem in an earlier node.
    {"widget x\nfunction \"a\" {}\ntype \"A\" {", {"KDL parse error: Failed to parse KDL document"}},
};

TEST(ParseIr, FailuresGiveTheirWholeMessageChain) {
    for (const FailureCase& row : kFailures) {
        SCOPED_TRACE(row.document);
        auto result = parse_ir(row.document);
        // ASSERT, because error() may be called only when the result holds no value.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(chain_of(result.error()), row.chain);
    }
}

// Pairs one fault with both of its printed forms. The difference between them is the wrapping line
// and the "Caused by:" block, while the hint stays the same.
struct ReportCase {
    const char* document;
    const char* report;         // read from a file
    const char* export_report;  // read from the export's standard output
};

// A value the reader does not take: the specified line, then one naming the item and what it takes.
const ReportCase kValueFaults[] = {
    {"type \"A\" { alias { primitive int } }",
     "Error: unknown primitive \"int\"\n"
     "Hint: type \"A\": primitive takes \"integer\", \"number\", \"boolean\" or \"string\"\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    unknown primitive \"int\"\n"
     "Hint: type \"A\": primitive takes \"integer\", \"number\", \"boolean\" or \"string\"\n"},
    {"type \"Ids\" { list { primitive uuid } }",
     "Error: unknown primitive \"uuid\"\n"
     "Hint: type \"Ids\": primitive takes \"integer\", \"number\", \"boolean\" or \"string\"\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    unknown primitive \"uuid\"\n"
     "Hint: type \"Ids\": primitive takes \"integer\", \"number\", \"boolean\" or \"string\"\n"},
    {"type \"User\" { struct { field \"id\" { primitive int } } }",
     "Error: unknown primitive \"int\"\n"
     "Hint: field \"id\" of type \"User\": primitive takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    unknown primitive \"int\"\n"
     "Hint: field \"id\" of type \"User\": primitive takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n"},
    // Deep in a field's shape, the field is the item.
    {"type \"User\" { struct { field \"tags\" { list { optional { union { primitive string; primitive Str; } "
     "} } } } }",
     "Error: unknown primitive \"Str\"\n"
     "Hint: field \"tags\" of type \"User\": primitive takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    unknown primitive \"Str\"\n"
     "Hint: field \"tags\" of type \"User\": primitive takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n"},
    {"context \"g\" { param \"id\" { type uuid } }",
     "Error: unknown primitive \"uuid\"\n"
     "Hint: param \"id\" of context group \"g\": type takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    unknown primitive \"uuid\"\n"
     "Hint: param \"id\" of context group \"g\": type takes \"integer\", \"number\", \"boolean\" or "
     "\"string\"\n"},
    {"function \"f\" { camel c; output o; has-input \"yes\" }",
     "Error: has-input: missing positional bool argument\n"
     "Hint: function \"f\": has-input takes #true or #false\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    has-input: missing positional bool argument\n"
     "Hint: function \"f\": has-input takes #true or #false\n"},
    {"function \"f\" { camel c; output o; is-form }",
     "Error: is-form: missing positional bool argument\n"
     "Hint: function \"f\": is-form takes #true or #false\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    is-form: missing positional bool argument\n"
     "Hint: function \"f\": is-form takes #true or #false\n"},
    {"function \"say \\\"hi\\\"\" { camel c; output o; output-nullable 1 }",
     "Error: output-nullable: missing positional bool argument\n"
     "Hint: function \"say \\\"hi\\\"\": output-nullable takes #true or #false\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    output-nullable: missing positional bool argument\n"
     "Hint: function \"say \\\"hi\\\"\": output-nullable takes #true or #false\n"},
    {"context \"g\" { param \"id\" { type string; required yes } }",
     "Error: required: missing positional bool argument\n"
     "Hint: param \"id\" of context group \"g\": required takes #true or #false\n",
     "Error: parsing Zolva IR from backend KDL output\n"
     "\n"
     "Caused by:\n"
     "    required: missing positional bool argument\n"
     "Hint: param \"id\" of context group \"g\": required takes #true or #false\n"},
};

TEST(ParseIr, AValueFaultNamesItsItemAndWhatTheChildTakes) {
    for (const ReportCase& row : kValueFaults) {
        SCOPED_TRACE(row.document);
        auto result = parse_ir(row.document);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(format_report(result.error()), row.report);
        // Wrapping moves the reader's message under "Caused by:", indented by four spaces, and
        // leaves the hint as the last line, printed once. The text passed here is the one the
        // fetch tests expect when a backend prints something that is no IR.
        EXPECT_EQ(format_report(wrap(result.error(), "parsing Zolva IR from backend KDL output")),
                  row.export_report);
    }
}

TEST(ParseIr, EmptyAndCommentOnlyDocumentsGiveAnEmptyModel) {
    // The slashdash before type comments out that whole node with its children, so the second
    // document has no nodes left.
    for (const char* document : {"", "// a comment\n/* a block */\n/- type \"Hidden\" { struct }\n"}) {
        SCOPED_TRACE(document);
        ZolvaIR ir = parsed(document);
        EXPECT_TRUE(ir.types.empty());
        EXPECT_TRUE(ir.functions.empty());
        EXPECT_TRUE(ir.contexts.empty());
        EXPECT_TRUE(ir.channels.empty());
    }
}

TEST(ParseIr, EveryTypeShape) {
    // The extra words check what is passed over. primitive uses its first argument and ignores
    // extra, and enum keeps string arguments alone, so a 1 #true b key=c gives a and b. An empty
    // union block is accepted, whereas a union without a block is one of the failures above.
    ZolvaIR ir = parsed(R"(
type "Everything" {
    alias {
        union {
            primitive integer
            primitive number
            primitive boolean
            primitive string extra
            ref User
            list { ref Todo }
            optional { primitive string }
            enum a 1 #true b key=c
            union {}
        }
    }
}
)");
    EXPECT_EQ(
        alias_of(ir, "Everything"),
        "union(integer, number, boolean, string, ref User, list(ref Todo), optional(string), enum(a, b), "
        "union())");
}

TEST(ParseIr, EveryNamedTypeBody) {
    // A struct may be written bare or with an empty block and has no fields either way. The enum
    // drops the number, the boolean and the property, which leaves red and green.
    ZolvaIR ir = parsed(R"(
type "User" {
    struct {
        field "id" { primitive integer }
        field "nickname" required=#false { optional { primitive string } }
    }
}
type "Bare" { struct }
type "Empty" { struct {} }
type "Colour" { enum red 1 #true green note=blue }
type "Name" { alias { primitive string } }
type "Users" { list { ref User } }
)");
    // Iteration follows the order in the document, not the alphabet; sorted, Bare would come
    // first.
    std::vector<std::string> names;
    for (const auto& [name, body] : ir.types) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"User", "Bare", "Empty", "Colour", "Name", "Users"}));

    const auto& fields = std::get<body::Struct>(ir.types.at("User").value).fields;
    // Fatal on a mismatch, because the lines below index both fields.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "id");
    // The document gives no required property for id, so this is the default.
    EXPECT_TRUE(fields[0].required);
    EXPECT_EQ(describe(fields[0].shape), "integer");
    EXPECT_EQ(fields[1].name, "nickname");
    EXPECT_FALSE(fields[1].required);
    EXPECT_EQ(describe(fields[1].shape), "optional(string)");
    EXPECT_TRUE(std::get<body::Struct>(ir.types.at("Bare").value).fields.empty());
    EXPECT_TRUE(std::get<body::Struct>(ir.types.at("Empty").value).fields.empty());
    EXPECT_EQ(std::get<body::Enum>(ir.types.at("Colour").value).values,
              (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(alias_of(ir, "Name"), "string");
    // The body of a list type holds its element directly, unlike the list shape, whose element is
    // behind a pointer.
    EXPECT_EQ(describe(std::get<body::List>(ir.types.at("Users").value).element), "ref User");
}

struct FieldCase {
    const char* properties;
    bool required;
    // Two kinds of nothing are kept apart: nullopt means no default was written, while a written
    // #null is the value default_value::Null.
    std::optional<DefaultValue> default_value;
};

// Integers keep their low 64 bits, read as signed. 18446744073709551617 is 2^64 + 1 and becomes 1;
// -9223372036854775809 is one below the minimum and wraps to the maximum; 0xffffffffffffffff has
// every bit set and becomes -1. A required that is not a boolean, such as "no", is ignored and the
// field stays required. When a property is repeated the last one wins, and a type annotation such
// as (u8) does not change the value.
const FieldCase kFields[] = {
    {"", true, std::nullopt},
    {"required=#false default=3", false, std::int64_t{3}},
    {"required=\"no\"", true, std::nullopt},
    {"required=#true required=#false", false, std::nullopt},
    {"default=-2", true, std::int64_t{-2}},
    {"default=18446744073709551617", true, std::int64_t{1}},
    {"default=-9223372036854775809", true, std::numeric_limits<std::int64_t>::max()},
    {"default=0xffffffffffffffff", true, std::int64_t{-1}},
    {"default=1.5", true, 1.5},
    {"default=#false", true, false},
    {"default=none", true, std::string("none")},
    {"default=#null", true, default_value::Null{}},
    {"default=1 default=(u8)2", true, std::int64_t{2}},
};

TEST(ParseIr, FieldRequiredAndDefaultProperties) {
    for (const FieldCase& row : kFields) {
        SCOPED_TRACE(row.properties);
        // The row's properties are spliced in between the field name and its block, so an empty
        // string tests a field without properties.
        ZolvaIR ir = parsed(std::string("type \"T\" { struct { field \"f\" ") + row.properties +
                            " { primitive string } } }");
        const auto& fields = std::get<body::Struct>(ir.types.at("T").value).fields;
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].required, row.required);
        // Compares the kind of value as well as its content: an integer default does not equal a
        // floating-point one, nor #false a missing default.
        EXPECT_EQ(fields[0].default_value, row.default_value);
    }
}

TEST(ParseIr, FunctionChildren) {
    ZolvaIR ir = parsed(R"(
function "create_todo" {
    camel hint=x createTodo extra
    input CreateTodoInput
    has-input #true
    output Draft
    output (t)Todo
    output-nullable #true
    transport websocket
    context todos
    is-form #true
    form-name todo-form
    form-role submit
    affects todos
    affects stats
    merge a
    merge b
}
function "ping" { camel ping; output Pong; }
function "ping" { camel ping2; output Pong; transport both; has-input #false; }
)");
    ASSERT_EQ(ir.functions.size(), 3u);
    const ZolvaFunction& full = ir.functions[0];
    EXPECT_EQ(full.name, "create_todo");
    EXPECT_EQ(full.camel, "createTodo");
    EXPECT_EQ(full.input, FunctionInput{function_input::Named{"CreateTodoInput"}});
    EXPECT_EQ(full.output, "Todo");
    EXPECT_TRUE(full.output_nullable);
    EXPECT_EQ(full.transport, Transport::Websocket);
    EXPECT_EQ(full.context, "todos");
    EXPECT_TRUE(full.is_form);
    EXPECT_EQ(full.form_name, "todo-form");
    EXPECT_EQ(full.form_role, "submit");
    ASSERT_EQ(full.affects.size(), 2u);
    EXPECT_EQ(full.affects[0].context, "todos");
    EXPECT_EQ(full.affects[1].context, "stats");
    EXPECT_EQ(full.merge, (std::vector<std::string>{"a", "b"}));

    // With nothing but camel and output, the remaining children take their defaults: no input,
    // HTTP transport, flags off, and empty optionals and lists.
    const ZolvaFunction& minimal = ir.functions[1];
    EXPECT_EQ(minimal.name, "ping");
    EXPECT_EQ(minimal.camel, "ping");
    EXPECT_EQ(minimal.output, "Pong");
    EXPECT_EQ(minimal.input, FunctionInput{function_input::None{}});
    EXPECT_FALSE(minimal.output_nullable);
    EXPECT_EQ(minimal.transport, Transport::Http);
    EXPECT_EQ(minimal.context, std::nullopt);
    EXPECT_FALSE(minimal.is_form);
    EXPECT_EQ(minimal.form_name, std::nullopt);
    EXPECT_EQ(minimal.form_role, std::nullopt);
    EXPECT_TRUE(minimal.affects.empty());
    EXPECT_TRUE(minimal.merge.empty());

    // Functions that share a name are both kept, in document order, unlike types and context
    // groups, where a later one replaces the earlier.
    EXPECT_EQ(ir.functions[2].name, "ping");
    EXPECT_EQ(ir.functions[2].camel, "ping2");
    EXPECT_EQ(ir.functions[2].transport, Transport::Both);
}

// `has-input` decides whether the function takes an argument; `input` only names its type.
TEST(ParseIr, FunctionInputFromHasInputAndInput) {
    ZolvaIR ir = parsed(R"(
function a { camel a; output O; }
function b { camel b; output O; input In; }
function c { camel c; output O; has-input #true; }
function d { camel d; output O; has-input #true; input In; }
function e { camel e; output O; has-input #false; input In; }
)");
    std::vector<FunctionInput> inputs;
    for (const ZolvaFunction& function : ir.functions) inputs.push_back(function.input);
    // In order a to e: neither child gives None, input alone still gives None, has-input #true
    // alone gives Untyped, both give Named with the type, and has-input #false overrides a given
    // input.
    EXPECT_EQ(inputs, (std::vector<FunctionInput>{function_input::None{}, function_input::None{},
                                                  function_input::Untyped{}, function_input::Named{"In"},
                                                  function_input::None{}}));
}

TEST(ParseIr, ContextGroupsAndParams) {
    ZolvaIR ir = parsed(R"(
context "todos" { function old; param "gone" { type string; }; }
context "stats" {
    function list_stats
    function reset_stats
    param "owner" { type string; }
    param "day" { type number; required #true; shared-by todos; shared-by users; }
    param "owner" { type integer; required #true; required #false; }
}
context "todos" { function list_todos; }
context "bare"
)");
    std::vector<std::string> names;
    for (const auto& [name, group] : ir.contexts) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"todos", "stats", "bare"}));

    const ZolvaContext& todos = ir.contexts.at("todos");
    // The later group replaces the earlier one whole and is not merged with it, so the function
    // old and the param gone have both disappeared.
    EXPECT_EQ(todos.functions, std::vector<std::string>{"list_todos"});
    EXPECT_TRUE(todos.params.empty());

    const ZolvaContext& stats = ir.contexts.at("stats");
    EXPECT_EQ(stats.functions, (std::vector<std::string>{"list_stats", "reset_stats"}));
    std::vector<std::string> params;
    for (const auto& [name, param] : stats.params) params.push_back(name);
    // The same rule holds for params: owner stays ahead of day even though its second declaration
    // comes after it.
    EXPECT_EQ(params, (std::vector<std::string>{"owner", "day"}));
    // Taken from the second declaration, so the type is integer and not string. Within that
    // declaration required is given twice and the last value, #false, counts.
    const ContextParam& owner = stats.params.at("owner");
    EXPECT_EQ(owner.type, Primitive{Primitive::Integer});
    EXPECT_FALSE(owner.required);
    EXPECT_TRUE(owner.shared_by.empty());
    const ContextParam& day = stats.params.at("day");
    EXPECT_EQ(day.type, Primitive{Primitive::Number});
    EXPECT_TRUE(day.required);
    // shared-by may be repeated and collects its values in order, unlike type and required, which
    // hold a single value.
    EXPECT_EQ(day.shared_by, (std::vector<std::string>{"todos", "users"}));

    EXPECT_TRUE(ir.contexts.at("bare").functions.empty());
    EXPECT_TRUE(ir.contexts.at("bare").params.empty());
}

TEST(ParseIr, ChannelChildren) {
    // Channels behave like functions when a name is repeated, so both stay in the list. A repeated
    // pascal-name within one channel is replaced by the later one, hence Again.
    ZolvaIR ir = parsed(R"(
channel "todo_updates" {
    pascal-name TodoUpdates
    params TodoParams
    react-message TodoMessage
    django-message TodoEvent
}
channel "todo_updates" { pascal-name First; pascal-name Again; }
)");
    ASSERT_EQ(ir.channels.size(), 2u);
    const ZolvaChannel& full = ir.channels[0];
    EXPECT_EQ(full.name, "todo_updates");
    EXPECT_EQ(full.pascal_name, "TodoUpdates");
    EXPECT_EQ(full.params, "TodoParams");
    EXPECT_EQ(full.react_message, "TodoMessage");
    EXPECT_EQ(full.django_message, "TodoEvent");
    const ZolvaChannel& minimal = ir.channels[1];
    EXPECT_EQ(minimal.name, "todo_updates");
    EXPECT_EQ(minimal.pascal_name, "Again");
    // The children other than pascal-name may be left out and are then nullopt, not empty strings.
    EXPECT_EQ(minimal.params, std::nullopt);
    EXPECT_EQ(minimal.react_message, std::nullopt);
    EXPECT_EQ(minimal.django_message, std::nullopt);
}

TEST(ParseIr, RepeatedTypeKeepsFirstPositionAndSecondBody) {
    // The later User brings a different kind of body, so its enum stands where the struct was and
    // nothing of the struct is left.
    ZolvaIR ir = parsed(R"(
type "User" { struct }
type "Other" { enum x }
type "User" { enum a b }
)");
    std::vector<std::string> names;
    for (const auto& [name, body] : ir.types) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"User", "Other"}));
    EXPECT_EQ(std::get<body::Enum>(ir.types.at("User").value).values, (std::vector<std::string>{"a", "b"}));
}

TEST(ParseIr, NestingIsBoundedWithoutCrashing) {
    // Wraps a string in the given number of lists inside an alias; nested(1) is type "Deep" {
    // alias { list { primitive string } } }.
    auto nested = [](std::size_t depth) {
        std::string document = "type \"Deep\" { alias { ";
        for (std::size_t i = 0; i < depth; ++i) document += "list { ";
        document += "primitive string";
        for (std::size_t i = 0; i < depth; ++i) document += " }";
        return document + " } }";
    };
    // Nesting this deep has to come back as an ordinary parse error instead of exhausting the
    // stack. The exact limit is not pinned here; the check below just shows that three levels are
    // accepted.
    auto deep = parse_ir(nested(100000));
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(chain_of(deep.error()),
              std::vector<std::string>{"KDL parse error: Failed to parse KDL document"});

    ZolvaIR ir = parsed(nested(3));
    EXPECT_EQ(alias_of(ir, "Deep"), "list(list(list(string)))");
}

struct QuoteCase {
    std::string text;
    std::string quoted;
};

TEST(Quote, EscapesWhatIsNotPrintable) {
    const QuoteCase cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\nb", "\"a\\nb\""},
        {"\r\t", "\"\\r\\t\""},
        {std::string("a\0b", 3), "\"a\\0b\""},
        {"\x07", "\"\\u{7}\""},
        {"\x7f", "\"\\u{7f}\""},
        {"it's a test", "\"it's a test\""},
        {"\u200b", "\"\\u{200b}\""},  // format
        {"\u2028\u2029", "\"\\u{2028}\\u{2029}\""},
        {"a\u00a0b", "\"a\\u{a0}b\""},     // space separator other than the plain space
        {"\ue000", "\"\\u{e000}\""},       // private use
        {"\U000F0000", "\"\\u{f0000}\""},  // supplementary private use
        {"\ufdd0", "\"\\u{fdd0}\""},       // unassigned
        {"caf\u00e9 \u65e5\u672c \U0001F600", "\"caf\u00e9 \u65e5\u672c \U0001F600\""},
        {"bad\xff", "\"bad\ufffd\""},
        {"", "\"\""},
    };
    for (const QuoteCase& row : cases) {
        SCOPED_TRACE(row.quoted);
        EXPECT_EQ(quote(row.text), row.quoted);
    }
}

}  // namespace
}  // namespace zolva::ir
