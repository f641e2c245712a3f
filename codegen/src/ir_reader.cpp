/*
 * Turns the text of a KDL document into the in-memory model of types, functions, contexts and
 * channels. The parser hands over one top-level node at a time, and the node's name picks its
 * reader. Types go through a recursive shape reader, while functions, contexts, params and
 * channels share one table-driven reader that looks up each child by name and then checks the
 * required ones. Names stay views into the document while a node is read and are copied when they
 * enter the model. The first failure is carried up as a result, with text naming the item at
 * fault.
 */
#include "ir_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "kdl/parse.hpp"

namespace zolva::ir {

namespace {

using Status = Result<void>;

// Stores a value that was read, or passes its error on and leaves the slot as it was. The
// assignment converts: a string_view slot keeps viewing the document, while an optional string
// slot makes its own copy. Calling it again for a repeated child overwrites, so the last one given
// wins.
template <typename T, typename U>
Status assign(T& slot, Result<U> value) {
    if (!value) return pass_on(value);
    slot = std::move(*value);
    return {};
}

// Adds one item only when its reading succeeded, so a failure leaves the list unchanged. Repeated
// calls accumulate in document order, unlike `assign`, which overwrites.
template <typename T, typename U>
Status append(std::vector<T>& items, Result<U> value) {
    if (!value) return pass_on(value);
    items.push_back(T{std::move(*value)});
    return {};
}

// Appends an item that owns a copy of the text.
template <typename T>
Status append_text(std::vector<T>& items, Result<std::string_view> text) {
    if (!text) return pass_on(text);
    items.push_back(T{std::string(*text)});
    return {};
}

// Whether a node has the name. Names are short and decide most of what the reader does, so they are
// compared in place rather than by a library call each.
constexpr bool named(std::string_view name, std::string_view expected) {
    if (name.size() != expected.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] != expected[i]) return false;
    return true;
}

// Entries with a name are properties and are skipped, so `required=#false "id"` gives "id". The
// pointer refers into the node's own entries, and null means that the node has no positional
// argument.
const kdl::Entry* first_argument(const kdl::Node& node) {
    auto found = std::find_if(node.entries.begin(), node.entries.end(),
                              [](const kdl::Entry& entry) { return !entry.name; });
    return found == node.entries.end() ? nullptr : &*found;
}

// The children block, or no nodes when the block is absent.
std::span<const kdl::Node> children_of(const kdl::Node& node) {
    return node.children.value_or(std::span<const kdl::Node>());
}

// The node's first argument, viewing the document, which outlives the reading of the node.
Result<std::string_view> first_string_view(const kdl::Node& node) {
    const kdl::Entry* argument = first_argument(node);
    if (argument == nullptr) return fail("node " + quote(node.name) + ": missing positional argument");
    const auto* text = std::get_if<std::string_view>(&argument->value);
    if (text == nullptr) return fail("node " + quote(node.name) + ": positional argument is not a string");
    return *text;
}

// Adds the child's name to the failure, so that a message tells which child lacked its string.
Result<std::string_view> string_child(const kdl::Node& child) {
    return context(first_string_view(child),
                   [&] { return std::string(child.name) + ": requires a string argument"; });
}

// The words of the primitives, in the order a message lists them.
constexpr std::pair<std::string_view, Primitive::Kind> kPrimitiveWords[]{
    {"integer", Primitive::Integer},
    {"number", Primitive::Number},
    {"boolean", Primitive::Boolean},
    {"string", Primitive::String},
};

constexpr std::string_view kFlagChoices = "#true or #false";

// The primitive words, quoted: "integer", "number", "boolean" or "string".
std::string primitive_choices() {
    std::string text;
    for (std::size_t i = 0; i < std::size(kPrimitiveWords); ++i) {
        // The separator goes in front of the word. With four words, index 0 gets none, 1 and 2 get
        // a comma, and 3, being the last, gets " or ".
        if (i > 0) text += i + 1 < std::size(kPrimitiveWords) ? ", " : " or ";
        text += quote(kPrimitiveWords[i].first);
    }
    return text;
}

// The line after a value's fault that names the item it stands in and the values the child takes.
Error with_choices(Error error, const Owner& owner, std::string_view child, std::string_view choices) {
    return with_hint(std::move(error),
                     describe(owner) + ": " + std::string(child) + " takes " + std::string(choices));
}

// Requires a boolean as the first positional argument: a bare child such as `has-input` fails
// rather than counting as true, and the string "true" fails in the same way. Both cases get the
// same message with the accepted values after it.
Result<bool> flag_child(const kdl::Node& child, const Owner& owner) {
    const kdl::Entry* argument = first_argument(child);
    if (argument == nullptr || !std::holds_alternative<bool>(argument->value))
        return std::unexpected(
            with_choices(make_error(std::string(child.name) + ": missing positional bool argument"), owner,
                         child.name, kFlagChoices));
    return std::get<bool>(argument->value);
}

// A primitive word that `child` of `owner` gives.
Result<Primitive> primitive_of(std::string_view word, const kdl::Node& child, const Owner& owner) {
    // The parser of the word knows nothing of its surroundings, so the owner and the accepted
    // words are added here, on failure only.
    auto primitive = Primitive::parse(word);
    if (!primitive)
        return std::unexpected(
            with_choices(std::move(primitive.error()), owner, child.name, primitive_choices()));
    return primitive;
}

// Collects the string arguments in document order. Properties and arguments of other kinds are
// passed over, so `enum "a" 1 "b"` gives "a" and "b", and a node without strings gives an empty
// list. The reserved size is therefore an upper bound.
std::vector<std::string> string_arguments(const kdl::Node& node) {
    std::vector<std::string> values;
    values.reserve(node.entries.size());
    for (const kdl::Entry& entry : node.entries) {
        if (entry.name) continue;
        if (const auto* text = std::get_if<std::string_view>(&entry.value)) values.emplace_back(*text);
    }
    return values;
}

// `label` names the node in a message, made only for one.
template <std::invocable Label>
Result<TypeShape> single_shape(const kdl::Node& node, const Owner& owner, const Label& label) {
    // An absent block and a block with the wrong number of nodes get different messages. This test
    // must come first, since the count below dereferences the optional block.
    if (!node.children) return fail(label() + ": missing children for type-shape");
    if (node.children->size() != 1)
        return fail(label() + ": expected exactly one type-shape child, got " +
                    std::to_string(node.children->size()));
    // Recurses for nested shapes: `list { optional { ref "User" } }` comes through here once for
    // the list and once for the optional, and ends at the ref, which has no inner shape. The owner
    // stays the same at each depth, so a bad primitive word deep inside is still reported against
    // its field or type.
    return parse_type_shape(node.children->front(), owner);
}

Result<TypeShape> primitive_shape(const kdl::Node& node, const Owner& owner) {
    auto word = first_string_view(node);
    if (!word) return pass_on(word);
    auto primitive = primitive_of(*word, node, owner);
    if (!primitive) return pass_on(primitive);
    return TypeShape{shape::Primitive{*primitive}};
}

// Keeps just the name. Whether a type of that name exists is not checked here, so a ref may stand
// before the type it names.
Result<TypeShape> ref_shape(const kdl::Node& node) {
    auto name = first_string_arg(node);
    if (!name) return pass_on(name);
    return TypeShape{shape::Ref{std::move(*name)}};
}

// Reads both wrappers, which differ only in the alternative they produce. The caller passes `list`
// or `optional` nodes only, so whatever is not a list is taken as an optional.
Result<TypeShape> boxed_shape(const kdl::Node& node, const Owner& owner) {
    auto inner = single_shape(node, owner, [&] { return std::string(node.name); });
    if (!inner) return pass_on(inner);
    if (named(node.name, "list")) return TypeShape{shape::List{Boxed(std::move(*inner))}};
    return TypeShape{shape::Optional{Boxed(std::move(*inner))}};
}

// Unlike the wrappers, a union takes any number of child shapes and keeps them in document order.
// The first member that fails discards the members read before it.
Result<TypeShape> union_shape(const kdl::Node& node, const Owner& owner) {
    if (!node.children) return fail("union: missing children");
    shape::Union result;
    result.members.reserve(node.children->size());
    for (const kdl::Node& child : *node.children) {
        if (auto status = append(result.members, parse_type_shape(child, owner)); !status)
            return pass_on(status);
    }
    return TypeShape{std::move(result)};
}

// Maps a parsed value onto the model's own alternatives, each named explicitly so that no implicit
// conversion chooses one. A value that matches none of the four tests becomes Null. A property
// `default=#null` thus yields a stored Null, while a field without the property keeps an empty
// optional.
DefaultValue default_from(const kdl::Value& value) {
    if (const auto* integer = std::get_if<kdl::Integer>(&value))
        return DefaultValue{std::in_place_type<std::int64_t>, static_cast<std::int64_t>(integer->low_bits)};
    if (const auto* number = std::get_if<kdl::Float>(&value))
        return DefaultValue{std::in_place_type<double>, number->value};
    if (const auto* flag = std::get_if<bool>(&value)) return DefaultValue{std::in_place_type<bool>, *flag};
    if (const auto* text = std::get_if<std::string_view>(&value))
        return DefaultValue{std::in_place_type<std::string>, *text};
    return DefaultValue{std::in_place_type<default_value::Null>};
}

// Fills a field that already stands in its struct. The name is read first because both the label
// and the owner used for the shape below refer to it.
Status read_field(StructField& field, const kdl::Node& node, const Owner& type) {
    auto name = context(first_string_arg(node), [] { return std::string("`field` requires a name"); });
    if (!name) return pass_on(name);
    field.name = std::move(*name);
    const kdl::Entry* required = kdl::property(node, "required");
    // Only a boolean changes the setting. Without the property, or with a value of another kind,
    // the field keeps its initial `required = true`.
    if (required && std::holds_alternative<bool>(required->value))
        field.required = std::get<bool>(required->value);
    if (const kdl::Entry* value = kdl::property(node, "default"))
        field.default_value = default_from(value->value);
    // Links to the owning type, so a bad primitive word is described as `field "id" of type
    // "User"`. The link is a plain pointer to the caller's owner, which outlives this call.
    const Owner owner{"field", field.name, &type};
    if (auto status =
            assign(field.shape, single_shape(node, owner, [&] { return "field " + quote(field.name); }));
        !status)
        return pass_on(status);
    return {};
}

// Each accepted child adds exactly one field, so the reserved size is exact. A struct without a
// children block is accepted and has no fields. When a field fails, its half-filled entry goes
// away with the local result.
Result<NamedType> read_struct(const kdl::Node& node, const Owner& type) {
    body::Struct result;
    result.fields.reserve(children_of(node).size());
    for (const kdl::Node& child : children_of(node)) {
        if (!named(child.name, "field")) return fail("struct: unexpected node " + quote(child.name));
        // Built in place: a field holds several strings and a shape, and a struct many fields.
        if (auto status = read_field(result.fields.emplace_back(), child, type); !status)
            return pass_on(status);
    }
    return NamedType{std::move(result)};
}

Result<NamedType> read_type_body(const kdl::Node& body, std::string_view name) {
    const Owner type{"type", name};
    if (named(body.name, "struct")) return read_struct(body, type);
    if (named(body.name, "enum")) return NamedType{body::Enum{string_arguments(body)}};
    // Unknown names are turned away before the shape is read; otherwise such a node could be
    // reported for its number of children instead of its name.
    if (!named(body.name, "alias") && !named(body.name, "list"))
        return fail("type " + quote(name) + ": unknown shape node " + quote(body.name));
    auto shape =
        single_shape(body, type, [&] { return "type " + quote(name) + " " + std::string(body.name); });
    if (!shape) return pass_on(shape);
    if (named(body.name, "alias")) return NamedType{body::Alias{std::move(*shape)}};
    return NamedType{body::List{std::move(*shape)}};
}

// Reads one type and enters it in the map only once its whole body has been read. A second type of
// the same name replaces the first body but keeps the first position, as the map does for a
// repeated key.
Status read_type(NameMap<NamedType>& types, const kdl::Node& node) {
    auto name = context(first_string_view(node),
                        [] { return std::string("`type` requires a name as its first argument"); });
    if (!name) return pass_on(name);
    if (!node.children) return fail("type " + quote(*name) + ": missing children block");
    if (node.children->size() != 1)
        return fail("type " + quote(*name) + ": expected exactly one child node, got " +
                    std::to_string(node.children->size()));
    auto body = read_type_body(node.children->front(), *name);
    if (!body) return pass_on(body);
    types.insert_or_assign(std::string(*name), std::move(*body));
    return {};
}

// Takes the result of reading the word rather than the word itself, so a missing or non-string
// argument passes through with its own message and only a real word is compared.
Result<Transport> parse_transport(Result<std::string_view> word) {
    if (!word) return pass_on(word);
    if (*word == "http") return Transport::Http;
    if (*word == "websocket") return Transport::Websocket;
    if (*word == "both") return Transport::Both;
    return fail("unknown transport " + quote(*word));
}

// How one named node with a children block of keyed children is read: each child by the reader of its
// name, then the members that must have been given.
template <typename Draft>
struct ChildReader {
    std::string_view name;
    // A plain function pointer, so that the tables can be constexpr: a lambda without captures
    // converts to it. What the child gives is stored in the draft, and the return value only
    // reports success or failure.
    Status (*read)(Draft&, const kdl::Node& child, const Owner& owner);
};

// Presence is asked of the draft after all children have been read, so the children may come in
// any order.
template <typename Draft>
struct RequiredChild {
    std::string_view name;
    bool (*given)(const Draft&);
};

// Describes one kind of node for the shared reader. The spans only view the tables, which
// therefore have to outlive the form; the tables used below are namespace-scope constants.
template <typename Draft>
struct NodeForm {
    std::string_view kind;
    std::string_view item;          // the kind as messages name the item: "context group" for a context
    std::string_view missing_name;  // the message for a node without a name
    // When set, a node without a children block fails at once. When not set, a missing block reads
    // as no children.
    bool needs_children;
    std::span<const ChildReader<Draft>> children;
    std::span<const RequiredChild<Draft>> required;
};

template <typename Draft, std::invocable Label>
Status read_children(Draft& draft, const kdl::Node& node, const NodeForm<Draft>& form, const Label& label,
                     const Owner& owner) {
    // Runs the matching reader for each child in document order, and again for a repeated one:
    // readers built on `assign` keep the last value, those built on `append_text` collect them
    // all. An unknown child ends the reading with an error.
    for (const kdl::Node& child : children_of(node)) {
        auto reader = std::ranges::find_if(form.children,
                                           [&](const auto& read) { return named(child.name, read.name); });
        if (reader == form.children.end()) return fail(label() + ": unknown child " + quote(child.name));
        if (auto status = reader->read(draft, child, owner); !status) return status;
    }
    // Reports the first absent member in table order. A function that has neither `camel` nor
    // `output` is reported as missing `camel`.
    for (const RequiredChild<Draft>& required : form.required)
        if (!required.given(draft)) return fail(label() + ": missing `" + std::string(required.name) + "`");
    return {};
}

// Reads the node into `draft` and gives its name; `holder` is the item the node stands in, if any.
template <typename Draft>
Result<std::string_view> read_named_node(Draft& draft, const kdl::Node& node, const NodeForm<Draft>& form,
                                         const Owner* holder = nullptr) {
    auto name = context(first_string_view(node), [&] { return std::string(form.missing_name); });
    if (!name) return pass_on(name);
    // A callable instead of a string, so the text is put together only when a message needs it.
    // For a function named "list" it starts with `function "list"`.
    const auto label = [&] { return std::string(form.kind) + " " + quote(*name); };
    if (form.needs_children && !node.children) return fail(label() + ": missing children");
    // The owner is a temporary that lives until this call returns, which is long enough for nested
    // readers to hold a pointer to it as their holder.
    if (auto status = read_children(draft, node, form, label, Owner{form.item, *name, holder}); !status)
        return pass_on(status);
    return name;
}

// The required members are held apart until the end, where their absence is reported. The texts view
// the node being read; the function is the model's own, read in place.
struct FunctionDraft {
    ZolvaFunction& function;
    std::optional<std::string_view> camel = std::nullopt;
    std::optional<std::string_view> output = std::nullopt;
    std::optional<std::string_view> input = std::nullopt;
    bool has_input = false;
};

// Needs both members, so it runs after the children have been read, in whatever order they came.
// With `has-input #true` and `input "User"` the result is Named "User"; with `has-input #true`
// alone it is Untyped; without the flag, or with it false, it is None.
FunctionInput function_input_of(const FunctionDraft& draft) {
    if (!draft.has_input) return function_input::None{};
    if (!draft.input) return function_input::Untyped{};
    return function_input::Named{std::string(*draft.input)};
}

// Members held as views in the draft are moved to the function at the end; the others are written
// straight into it. A new child needs an entry here, or the reader rejects it as unknown.
constexpr ChildReader<FunctionDraft> kFunctionChildren[] = {
    {"camel",
     [](FunctionDraft& d, const kdl::Node& c, const Owner&) { return assign(d.camel, string_child(c)); }},
    {"input",
     [](FunctionDraft& d, const kdl::Node& c, const Owner&) { return assign(d.input, string_child(c)); }},
    {"has-input", [](FunctionDraft& d, const kdl::Node& c,
                     const Owner& o) { return assign(d.has_input, flag_child(c, o)); }},
    {"output",
     [](FunctionDraft& d, const kdl::Node& c, const Owner&) { return assign(d.output, string_child(c)); }},
    {"output-nullable", [](FunctionDraft& d, const kdl::Node& c,
                           const Owner& o) { return assign(d.function.output_nullable, flag_child(c, o)); }},
    {"transport",
     [](FunctionDraft& d, const kdl::Node& c, const Owner&) {
         return assign(d.function.transport, parse_transport(string_child(c)));
     }},
    {"context", [](FunctionDraft& d, const kdl::Node& c,
                   const Owner&) { return assign(d.function.context, string_child(c)); }},
    {"is-form", [](FunctionDraft& d, const kdl::Node& c,
                   const Owner& o) { return assign(d.function.is_form, flag_child(c, o)); }},
    {"form-name", [](FunctionDraft& d, const kdl::Node& c,
                     const Owner&) { return assign(d.function.form_name, string_child(c)); }},
    {"form-role", [](FunctionDraft& d, const kdl::Node& c,
                     const Owner&) { return assign(d.function.form_role, string_child(c)); }},
    {"affects", [](FunctionDraft& d, const kdl::Node& c,
                   const Owner&) { return append_text(d.function.affects, string_child(c)); }},
    {"merge", [](FunctionDraft& d, const kdl::Node& c,
                 const Owner&) { return append_text(d.function.merge, string_child(c)); }},
};
// These checks are what allows the finishing step to dereference the two optionals without testing
// them. Taking an entry out would need a test there instead.
constexpr RequiredChild<FunctionDraft> kFunctionRequired[] = {
    {"camel", [](const FunctionDraft& d) { return d.camel.has_value(); }},
    {"output", [](const FunctionDraft& d) { return d.output.has_value(); }},
};
constexpr NodeForm<FunctionDraft> kFunctionForm{
    "function", "function",        "`function` requires a name as its first argument",
    true,       kFunctionChildren, kFunctionRequired};

// Reads a node into a new entry at the end of `items`, in place, as a function or a channel holds many
// strings; `finish` completes the entry from its draft and name. A node that fails takes its entry back.
template <typename Draft, typename Item, typename Finish>
Status read_in_place(std::vector<Item>& items, const kdl::Node& node, const NodeForm<Draft>& form,
                     const Finish& finish) {
    // The draft holds a reference to the new last entry. It stays valid because the child readers
    // work through the draft and do not add to `items`, which could reallocate the vector.
    Draft draft{items.emplace_back()};
    auto name = read_named_node(draft, node, form);
    if (!name) {
        // After this the draft's reference dangles, so the draft must not be used again on this
        // path. The entries read earlier stay in place.
        items.pop_back();
        return pass_on(name);
    }
    // Reached only when the required children were given. The name still views the document here,
    // so `finish` has to copy what the entry keeps.
    finish(draft, *name);
    return {};
}

// The assignments copy the viewed texts into the function's own strings, as the model must not
// depend on the document text.
Status read_function(std::vector<ZolvaFunction>& functions, const kdl::Node& node) {
    return read_in_place(functions, node, kFunctionForm, [](FunctionDraft& draft, std::string_view name) {
        draft.function.name = name;
        draft.function.camel = *draft.camel;
        draft.function.output = *draft.output;
        draft.function.input = function_input_of(draft);
    });
}

// A param's type starts as String, so the param alone cannot show whether `type` was given. The
// separate flag records that for the check of required children.
struct ParamDraft {
    ContextParam param;
    bool has_type = false;
};

// Records that the child was present before its word is checked. A wrong word still fails the
// whole param, so the flag never lets a param through without a proper type.
Status read_param_type(ParamDraft& draft, const kdl::Node& child, const Owner& param) {
    auto word = string_child(child);
    if (!word) return pass_on(word);
    draft.has_type = true;
    return assign(draft.param.type, primitive_of(*word, child, param));
}

constexpr ChildReader<ParamDraft> kParamChildren[] = {
    {"type", read_param_type},
    {"required", [](ParamDraft& d, const kdl::Node& c,
                    const Owner& o) { return assign(d.param.required, flag_child(c, o)); }},
    {"shared-by", [](ParamDraft& d, const kdl::Node& c,
                     const Owner&) { return append_text(d.param.shared_by, string_child(c)); }},
};
constexpr RequiredChild<ParamDraft> kParamRequired[] = {
    {"type", [](const ParamDraft& d) { return d.has_type; }},
};
constexpr NodeForm<ParamDraft> kParamForm{"param", "param",        "`param` requires a name",
                                          true,    kParamChildren, kParamRequired};

// Passes the context on as holder, so a bad type word is described as `param "id" of context group
// "user"`. The param enters the map only when complete, and a repeated name replaces the earlier
// param in its first position.
Status read_param(NameMap<ContextParam>& params, const kdl::Node& node, const Owner& group) {
    ParamDraft draft;
    auto name = read_named_node(draft, node, kParamForm, &group);
    if (!name) return pass_on(name);
    params.insert_or_assign(std::string(*name), std::move(draft.param));
    return {};
}

constexpr ChildReader<ZolvaContext> kContextChildren[] = {
    {"function", [](ZolvaContext& g, const kdl::Node& c,
                    const Owner&) { return append_text(g.functions, string_child(c)); }},
    {"param", [](ZolvaContext& g, const kdl::Node& c, const Owner& o) { return read_param(g.params, c, o); }},
};
// Asks for neither a children block nor any particular child, so `context "user"` alone is
// accepted and gives a group without functions or params.
constexpr NodeForm<ZolvaContext> kContextForm{"context", "context group",  "`context` requires a name",
                                              false,     kContextChildren, {}};

// Read into a local, since the map entry is made with its name once reading has succeeded. A
// repeated context replaces the earlier group as a whole: its functions and params are not merged
// with the old ones.
Status read_context(NameMap<ZolvaContext>& contexts, const kdl::Node& node) {
    ZolvaContext group;
    auto name = read_named_node(group, node, kContextForm);
    if (!name) return pass_on(name);
    contexts.insert_or_assign(std::string(*name), std::move(group));
    return {};
}

// Holds the required name apart, as an optional, so that its absence can be told from an empty
// string. The optional members of the channel need no such care and are written directly.
struct ChannelDraft {
    ZolvaChannel& channel;
    std::optional<std::string_view> pascal_name = std::nullopt;
};

constexpr ChildReader<ChannelDraft> kChannelChildren[] = {
    {"pascal-name", [](ChannelDraft& d, const kdl::Node& c,
                       const Owner&) { return assign(d.pascal_name, string_child(c)); }},
    {"params", [](ChannelDraft& d, const kdl::Node& c,
                  const Owner&) { return assign(d.channel.params, string_child(c)); }},
    {"react-message", [](ChannelDraft& d, const kdl::Node& c,
                         const Owner&) { return assign(d.channel.react_message, string_child(c)); }},
    {"django-message", [](ChannelDraft& d, const kdl::Node& c,
                          const Owner&) { return assign(d.channel.django_message, string_child(c)); }},
};
constexpr RequiredChild<ChannelDraft> kChannelRequired[] = {
    {"pascal-name", [](const ChannelDraft& d) { return d.pascal_name.has_value(); }},
};
constexpr NodeForm<ChannelDraft> kChannelForm{"channel", "channel",        "`channel` requires a name",
                                              true,      kChannelChildren, kChannelRequired};

// The dereference of `pascal_name` relies on the channel's table of required children, which has
// failed the node already if the child was absent.
Status read_channel(std::vector<ZolvaChannel>& channels, const kdl::Node& node) {
    return read_in_place(channels, node, kChannelForm, [](ChannelDraft& draft, std::string_view name) {
        draft.channel.name = name;
        draft.channel.pascal_name = *draft.pascal_name;
    });
}

// Adds one node to the part of the model that its name selects. Functions and channels are
// appended, so two of the same name both stay, while types and contexts are keyed by name and the
// later one replaces the earlier.
Status read_top_level(ZolvaIR& ir, const kdl::Node& node) {
    if (named(node.name, "type")) return read_type(ir.types, node);
    if (named(node.name, "function")) return read_function(ir.functions, node);
    if (named(node.name, "context")) return read_context(ir.contexts, node);
    if (named(node.name, "channel")) return read_channel(ir.channels, node);
    return fail("unknown top-level KDL node " + quote(node.name));
}

}  // namespace

// Compares whole words with case, so "Integer" is unknown. The table searched is the one that
// lists the choices in messages, which keeps the two in step.
Result<Primitive> Primitive::parse(std::string_view word) {
    for (const auto& [text, kind] : kPrimitiveWords)
        if (word == text) return Primitive{kind};
    return fail("unknown primitive " + quote(word));
}

// Gives an owning copy, for callers that keep the text beyond the document.
Result<std::string> first_string_arg(const kdl::Node& node) {
    auto text = first_string_view(node);
    if (!text) return pass_on(text);
    return std::string(*text);
}

// Follows the holders outwards, from the innermost item to the one that has no holder. A field
// "id" held by type "User" gives `field "id" of type "User"`.
std::string describe(const Owner& owner) {
    std::string text = std::string(owner.kind) + " " + quote(owner.name);
    if (owner.holder != nullptr) text.append(" of ").append(describe(*owner.holder));
    return text;
}

// Chooses the reader by the node's name and is called again by the wrappers and unions for their
// inner shapes. The owner is passed only to readers that may meet a primitive word, where it
// serves the message.
Result<TypeShape> parse_type_shape(const kdl::Node& node, const Owner& owner) {
    if (named(node.name, "primitive")) return primitive_shape(node, owner);
    if (named(node.name, "ref")) return ref_shape(node);
    if (named(node.name, "list") || named(node.name, "optional")) return boxed_shape(node, owner);
    if (named(node.name, "enum")) return TypeShape{shape::Enum{string_arguments(node)}};
    if (named(node.name, "union")) return union_shape(node, owner);
    return fail("unknown type-shape node " + quote(node.name));
}

Result<ZolvaIR> parse_ir(std::string_view text) {
    ZolvaIR ir;
    Status status;
    // Past the first problem only the syntax is still checked, since a KDL error takes precedence.
    auto read = kdl::parse_each(text, [&](const kdl::Node& node) {
        // A successful status lets the next node be read; once it holds an error it is no longer
        // overwritten, so the first problem in document order is the one reported.
        if (status) status = read_top_level(ir, node);
    });
    // Tested before the status, so a document with both an unknown node and broken syntax reports
    // the syntax. The partly filled model is dropped on either failure.
    if (!read) return fail("KDL parse error: Failed to parse KDL document");
    if (!status) return pass_on(status);
    // The model lives through every emission: give back what growing the lists left spare.
    ir.types.shrink_to_fit();
    ir.functions.shrink_to_fit();
    ir.channels.shrink_to_fit();
    return ir;
}

}  // namespace zolva::ir
