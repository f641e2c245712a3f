#include "ir_reader.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "kdl/parse.hpp"

namespace zolva::ir {

namespace {

using Status = Result<void>;

std::unexpected<Error> fail(std::string message) { return std::unexpected(make_error(std::move(message))); }

template <typename T, typename U>
Status assign(T& slot, Result<U> value) {
    if (!value) return std::unexpected(std::move(value.error()));
    slot = std::move(*value);
    return {};
}

template <typename T, typename U>
Status append(std::vector<T>& items, Result<U> value) {
    if (!value) return std::unexpected(std::move(value.error()));
    items.push_back(T{std::move(*value)});
    return {};
}

const kdl::Entry* first_argument(const kdl::Node& node) {
    auto found = std::find_if(node.entries.begin(), node.entries.end(),
                              [](const kdl::Entry& entry) { return !entry.name; });
    return found == node.entries.end() ? nullptr : &*found;
}

// The children block, or no nodes when the block is absent.
std::span<const kdl::Node> children_of(const kdl::Node& node) {
    return node.children.value_or(std::span<const kdl::Node>());
}

Result<std::string> string_child(const kdl::Node& child) {
    return context(first_string_arg(child), std::string(child.name) + ": requires a string argument");
}

Result<bool> flag_child(const kdl::Node& child) {
    const kdl::Entry* argument = first_argument(child);
    if (argument == nullptr || !std::holds_alternative<bool>(argument->value))
        return fail(std::string(child.name) + ": missing positional bool argument");
    return std::get<bool>(argument->value);
}

std::vector<std::string> string_arguments(const kdl::Node& node) {
    std::vector<std::string> values;
    for (const kdl::Entry& entry : node.entries) {
        if (entry.name) continue;
        if (const auto* text = std::get_if<std::string_view>(&entry.value)) values.emplace_back(*text);
    }
    return values;
}

Result<TypeShape> single_shape(const kdl::Node& node, const std::string& label) {
    if (!node.children) return fail(label + ": missing children for type-shape");
    if (node.children->size() != 1)
        return fail(label + ": expected exactly one type-shape child, got " +
                    std::to_string(node.children->size()));
    return parse_type_shape(node.children->front());
}

Result<TypeShape> primitive_shape(const kdl::Node& node) {
    auto word = first_string_arg(node);
    if (!word) return std::unexpected(std::move(word.error()));
    auto primitive = Primitive::parse(*word);
    if (!primitive) return std::unexpected(std::move(primitive.error()));
    return TypeShape{shape::Primitive{*primitive}};
}

Result<TypeShape> ref_shape(const kdl::Node& node) {
    auto name = first_string_arg(node);
    if (!name) return std::unexpected(std::move(name.error()));
    return TypeShape{shape::Ref{std::move(*name)}};
}

Result<TypeShape> boxed_shape(const kdl::Node& node) {
    auto inner = single_shape(node, std::string(node.name));
    if (!inner) return std::unexpected(std::move(inner.error()));
    if (node.name == "list") return TypeShape{shape::List{Boxed(std::move(*inner))}};
    return TypeShape{shape::Optional{Boxed(std::move(*inner))}};
}

Result<TypeShape> union_shape(const kdl::Node& node) {
    if (!node.children) return fail("union: missing children");
    shape::Union result;
    for (const kdl::Node& child : *node.children) {
        if (auto status = append(result.members, parse_type_shape(child)); !status)
            return std::unexpected(std::move(status.error()));
    }
    return TypeShape{std::move(result)};
}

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

Result<StructField> read_field(const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`field` requires a name");
    if (!name) return std::unexpected(std::move(name.error()));
    StructField field;
    field.name = std::move(*name);
    const kdl::Entry* required = kdl::property(node, "required");
    if (required && std::holds_alternative<bool>(required->value))
        field.required = std::get<bool>(required->value);
    if (const kdl::Entry* value = kdl::property(node, "default"))
        field.default_value = default_from(value->value);
    if (auto status = assign(field.shape, single_shape(node, "field " + quote(field.name))); !status)
        return std::unexpected(std::move(status.error()));
    return field;
}

Result<NamedType> read_struct(const kdl::Node& node) {
    body::Struct result;
    for (const kdl::Node& child : children_of(node)) {
        if (child.name != "field") return fail("struct: unexpected node " + quote(child.name));
        if (auto status = append(result.fields, read_field(child)); !status)
            return std::unexpected(std::move(status.error()));
    }
    return NamedType{std::move(result)};
}

Result<NamedType> read_type_body(const kdl::Node& body, const std::string& name) {
    if (body.name == "struct") return read_struct(body);
    if (body.name == "enum") return NamedType{body::Enum{string_arguments(body)}};
    if (body.name != "alias" && body.name != "list")
        return fail("type " + name + ": unknown shape node " + quote(body.name));
    auto shape = single_shape(body, "type " + name + " " + std::string(body.name));
    if (!shape) return std::unexpected(std::move(shape.error()));
    if (body.name == "alias") return NamedType{body::Alias{std::move(*shape)}};
    return NamedType{body::List{std::move(*shape)}};
}

Status read_type(NameMap<NamedType>& types, const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`type` requires a name as its first argument");
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string quoted = quote(*name);
    if (!node.children) return fail("type " + quoted + ": missing children block");
    if (node.children->size() != 1)
        return fail("type " + quoted + ": expected exactly one child node, got " +
                    std::to_string(node.children->size()));
    auto body = read_type_body(node.children->front(), quoted);
    if (!body) return std::unexpected(std::move(body.error()));
    types.insert_or_assign(std::move(*name), std::move(*body));
    return {};
}

Result<Transport> parse_transport(Result<std::string> word) {
    if (!word) return std::unexpected(std::move(word.error()));
    if (*word == "http") return Transport::Http;
    if (*word == "websocket") return Transport::Websocket;
    if (*word == "both") return Transport::Both;
    return fail("unknown transport " + quote(*word));
}

// The required members are held apart until the end, where their absence is reported.
struct FunctionDraft {
    ZolvaFunction function;
    std::optional<std::string> camel;
    std::optional<std::string> output;
};

Status read_function_child(FunctionDraft& draft, const kdl::Node& child, const std::string& name) {
    ZolvaFunction& function = draft.function;
    std::string_view kind = child.name;
    if (kind == "camel") return assign(draft.camel, string_child(child));
    if (kind == "input") return assign(function.input, string_child(child));
    if (kind == "has-input") return assign(function.has_input, flag_child(child));
    if (kind == "output") return assign(draft.output, string_child(child));
    if (kind == "output-nullable") return assign(function.output_nullable, flag_child(child));
    if (kind == "transport") return assign(function.transport, parse_transport(string_child(child)));
    if (kind == "context") return assign(function.context, string_child(child));
    if (kind == "is-form") return assign(function.is_form, flag_child(child));
    if (kind == "form-name") return assign(function.form_name, string_child(child));
    if (kind == "form-role") return assign(function.form_role, string_child(child));
    if (kind == "affects") return append(function.affects, string_child(child));
    if (kind == "merge") return append(function.merge, string_child(child));
    return fail("function " + name + ": unknown child " + quote(kind));
}

Status read_function(std::vector<ZolvaFunction>& functions, const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`function` requires a name as its first argument");
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string quoted = quote(*name);
    if (!node.children) return fail("function " + quoted + ": missing children");
    FunctionDraft draft;
    for (const kdl::Node& child : *node.children) {
        if (auto status = read_function_child(draft, child, quoted); !status) return status;
    }
    if (!draft.camel) return fail("function " + quoted + ": missing `camel`");
    if (!draft.output) return fail("function " + quoted + ": missing `output`");
    draft.function.name = std::move(*name);
    draft.function.camel = std::move(*draft.camel);
    draft.function.output = std::move(*draft.output);
    functions.push_back(std::move(draft.function));
    return {};
}

Status read_param_child(ContextParam& param, bool& has_type, const kdl::Node& child,
                        const std::string& name) {
    if (child.name == "type") {
        auto word = string_child(child);
        if (!word) return std::unexpected(std::move(word.error()));
        has_type = true;
        return assign(param.type, Primitive::parse(*word));
    }
    if (child.name == "required") return assign(param.required, flag_child(child));
    if (child.name == "shared-by") return append(param.shared_by, string_child(child));
    return fail("param " + name + ": unknown child " + quote(child.name));
}

Status read_param(NameMap<ContextParam>& params, const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`param` requires a name");
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string quoted = quote(*name);
    if (!node.children) return fail("param " + quoted + ": missing children");
    ContextParam param;
    bool has_type = false;
    for (const kdl::Node& child : *node.children) {
        if (auto status = read_param_child(param, has_type, child, quoted); !status) return status;
    }
    if (!has_type) return fail("param " + quoted + ": missing `type`");
    params.insert_or_assign(std::move(*name), std::move(param));
    return {};
}

Status read_context_child(ZolvaContext& group, const kdl::Node& child, const std::string& name) {
    if (child.name == "function") return append(group.functions, string_child(child));
    if (child.name == "param") return read_param(group.params, child);
    return fail("context " + name + ": unknown child " + quote(child.name));
}

Status read_context(NameMap<ZolvaContext>& contexts, const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`context` requires a name");
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string quoted = quote(*name);
    ZolvaContext group;
    for (const kdl::Node& child : children_of(node)) {
        if (auto status = read_context_child(group, child, quoted); !status) return status;
    }
    contexts.insert_or_assign(std::move(*name), std::move(group));
    return {};
}

struct ChannelDraft {
    ZolvaChannel channel;
    std::optional<std::string> pascal_name;
};

Status read_channel_child(ChannelDraft& draft, const kdl::Node& child, const std::string& name) {
    if (child.name == "pascal-name") return assign(draft.pascal_name, string_child(child));
    if (child.name == "params") return assign(draft.channel.params, string_child(child));
    if (child.name == "react-message") return assign(draft.channel.react_message, string_child(child));
    if (child.name == "django-message") return assign(draft.channel.django_message, string_child(child));
    return fail("channel " + name + ": unknown child " + quote(child.name));
}

Status read_channel(std::vector<ZolvaChannel>& channels, const kdl::Node& node) {
    auto name = context(first_string_arg(node), "`channel` requires a name");
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string quoted = quote(*name);
    if (!node.children) return fail("channel " + quoted + ": missing children");
    ChannelDraft draft;
    for (const kdl::Node& child : *node.children) {
        if (auto status = read_channel_child(draft, child, quoted); !status) return status;
    }
    if (!draft.pascal_name) return fail("channel " + quoted + ": missing `pascal-name`");
    draft.channel.name = std::move(*name);
    draft.channel.pascal_name = std::move(*draft.pascal_name);
    channels.push_back(std::move(draft.channel));
    return {};
}

Status read_top_level(ZolvaIR& ir, const kdl::Node& node) {
    if (node.name == "type") return read_type(ir.types, node);
    if (node.name == "function") return read_function(ir.functions, node);
    if (node.name == "context") return read_context(ir.contexts, node);
    if (node.name == "channel") return read_channel(ir.channels, node);
    return fail("unknown top-level KDL node " + quote(node.name));
}

bool is_printable(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        case U_SPACE_SEPARATOR:
            return c == ' ';
        default:
            return true;
    }
}

constexpr std::pair<UChar32, std::string_view> kShortEscapes[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\0', "\\0"},
};

void append_escaped(std::string& out, UChar32 c, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto* escape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                      [c](const auto& entry) { return entry.first == c; });
    if (escape != std::end(kShortEscapes)) {
        out += escape->second;
    } else if (is_printable(c)) {
        out += bytes;
    } else {
        std::string digits;
        for (auto code = static_cast<std::uint32_t>(c); code != 0; code >>= 4)
            digits.insert(digits.begin(), kHex[code & 0xf]);
        out += "\\u{" + digits + "}";
    }
}

}  // namespace

Result<Primitive> Primitive::parse(std::string_view word) {
    if (word == "integer") return Primitive{Integer};
    if (word == "number") return Primitive{Number};
    if (word == "boolean") return Primitive{Boolean};
    if (word == "string") return Primitive{String};
    return fail("unknown primitive " + quote(word));
}

Result<std::string> first_string_arg(const kdl::Node& node) {
    const kdl::Entry* argument = first_argument(node);
    if (argument == nullptr) return fail("node " + quote(node.name) + ": missing positional argument");
    const auto* text = std::get_if<std::string_view>(&argument->value);
    if (text == nullptr) return fail("node " + quote(node.name) + ": positional argument is not a string");
    return std::string(*text);
}

Result<TypeShape> parse_type_shape(const kdl::Node& node) {
    if (node.name == "primitive") return primitive_shape(node);
    if (node.name == "ref") return ref_shape(node);
    if (node.name == "list" || node.name == "optional") return boxed_shape(node);
    if (node.name == "enum") return TypeShape{shape::Enum{string_arguments(node)}};
    if (node.name == "union") return union_shape(node);
    return fail("unknown type-shape node " + quote(node.name));
}

Result<ZolvaIR> parse_ir(std::string_view text) {
    ZolvaIR ir;
    Status status;
    // Past the first problem only the syntax is still checked, since a KDL error takes precedence.
    auto read = kdl::parse_each(text, [&](const kdl::Node& node) {
        if (status) status = read_top_level(ir, node);
    });
    if (!read) return fail("KDL parse error: Failed to parse KDL document");
    if (!status) return std::unexpected(std::move(status.error()));
    return ir;
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    std::size_t position = 0;
    while (position < text.size()) {
        // A window of at most one sequence keeps the decoder's 32-bit offsets safe for any length.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + position);
        const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, 4));
        std::int32_t length = 0;
        UChar32 c = 0;
        U8_NEXT(bytes, length, window, c);
        // An ill-formed sequence is shown as the replacement character.
        append_escaped(out, c < 0 ? 0xfffd : c, c < 0 ? "\xef\xbf\xbd" : text.substr(position, length));
        position += static_cast<std::size_t>(length);
    }
    return out + "\"";
}

}  // namespace zolva::ir
