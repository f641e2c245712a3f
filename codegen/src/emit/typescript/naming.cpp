/*
 * Turns names from the IR into text that a TypeScript module can hold: identifiers, property keys,
 * string literals, import specifiers and the derived names of generated functions and types. Two
 * tests carry most of the decisions: is_identifier_name looks at the characters, is_reserved_name
 * at the whole word. A property key needs only the first. A name to be declared needs both, and a
 * type that fails the second gets a trailing underscore, while check_identifier refuses. The
 * functions keep no state between calls, so the same input gives the same name wherever it is
 * formed.
 */
#include "emit/typescript/naming.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

#include "emit/casing.hpp"
#include "emit/claims.hpp"
#include "emit/code_points.hpp"
#include "emit/string_escape.hpp"

namespace zolva::emit::typescript {

namespace {

// Compared as whole words and by case, so "string" is found here and "String" is not.
constexpr std::string_view kReservedNames[]{
    // Reserved words of strict-mode modules.
    "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do",
    "else", "enum", "export", "extends", "false", "finally", "for", "function", "if", "import", "in",
    "instanceof", "new", "null", "return", "super", "switch", "this", "throw", "true", "try", "typeof", "var",
    "void", "while", "with", "implements", "interface", "let", "package", "private", "protected", "public",
    "static", "yield",
    // TypeScript's own type names and the keywords that open a type.
    "any", "unknown", "never", "number", "bigint", "boolean", "string", "symbol", "object", "undefined",
    "keyof", "infer", "readonly", "unique", "as"};

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool is_start(UChar32 c) { return c == '$' || c == '_' || has_identifier_property(c, UCHAR_ID_START); }

bool is_continue(UChar32 c) {
    return c == '$' || c == kZeroWidthNonJoiner || c == kZeroWidthJoiner ||
           has_identifier_property(c, UCHAR_ID_CONTINUE);
}

bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Escapes what a string literal cannot hold as it stands: the quote, backslashes, control characters
// and the line terminators U+2028 and U+2029.
void append_quoted(std::string& out, std::string_view text, char quote) {
    out += quote;
    // Only the quote in use is named for escaping: with a single quote around it, "it's" needs a
    // backslash, with double quotes it does not.
    append_escaped(
        out, text,
        {.quote = quote, .upper_case_hex = true, .escape_delete = true, .escape_line_separators = true});
    out += quote;
}

std::string quoted(std::string_view text, char quote) {
    std::string out;
    // Room for the text and its two quotes; escapes can still make the string grow.
    out.reserve(text.size() + 2);
    append_quoted(out, text, quote);
    return out;
}

// With no module names, only a reserved word is renamed.
bool is_local_renamed(std::string_view name, std::span<const std::string_view> module_names) {
    return is_reserved_name(name) || contains(module_names, name);
}

}  // namespace

bool is_identifier_name(std::string_view name) { return is_identifier_text(name, is_start, is_continue); }

bool is_reserved_name(std::string_view name) { return contains(kReservedNames, name); }

bool is_ts_module_stem(std::string_view stem) { return !stem.empty() && !stem.ends_with(".d"); }

std::string property_name(std::string_view name) {
    std::string out;
    append_property_name(out, name);
    return out;
}

void append_property_name(std::string& out, std::string_view name) {
    // Reserved words are not asked about here, because "class" is a legal key without quotes,
    // whereas "user-id" has to become 'user-id'.
    if (is_identifier_name(name))
        out += name;
    else
        append_quoted(out, name, '\'');
}

// Both forms start with a dot, since after "?" a bare bracket would read as the start of a
// conditional expression.
std::string property_access(std::string_view name) {
    return is_identifier_name(name) ? "." + std::string(name) : ".[" + single_quoted(name) + "]";
}

std::string module_specifier(std::string_view file, config::ImportExtension extension) {
    if (extension == config::ImportExtension::Ts) return single_quoted(file);
    // Cuts at the last dot, so "./react.tsx" gives "./react". The path must carry its extension:
    // in "../types" the last dot belongs to the folder part, and only "." would be left.
    std::string specifier(file.substr(0, file.rfind('.')));
    if (extension == config::ImportExtension::Js) specifier += ".js";
    return single_quoted(specifier);
}

std::string single_quoted(std::string_view text) { return quoted(text, '\''); }

void append_single_quoted(std::string& out, std::string_view text) { append_quoted(out, text, '\''); }

std::string double_quoted(std::string_view text) { return quoted(text, '"'); }

std::string comment_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') out += '\\';
    }
    return out;
}

std::string local_type_name(std::string_view name, std::span<const std::string_view> module_names) {
    std::string local;
    append_local_type_name(local, name, module_names);
    return local;
}

void append_local_type_name(std::string& out, std::string_view name,
                            std::span<const std::string_view> module_names) {
    out += name;
    // The test is on the name as given, and the result is not tested again: "string" gives
    // "string_", once.
    if (is_local_renamed(name, module_names)) out += '_';
}

std::string type_import(std::string_view name, std::span<const std::string_view> module_names) {
    std::string local = local_type_name(name, module_names);
    if (local == name) return local;
    return std::string(name) + " as " + local;
}

Result<TypeRenames> declared_type_renames(std::span<const std::string_view> names, std::string_view module) {
    TypeRenames renames;
    Claims claims;
    for (std::string_view name : names) {
        const Item owner{"type", name};
        // Comes first because an underscore can mend a reserved word but not an illegal character.
        if (!is_identifier_name(name)) return std::unexpected(illegal_name(owner, name));
        // No module names are passed, so only reserved words differ from their local name here.
        std::string local = local_type_name(name, {});
        // Claims the local name, not the original: types "string" and "string_" would both be
        // declared as "string_", and the second is refused. The claim must also precede the move
        // below, which gives the string away.
        if (auto claimed = claim_identifier(claims, module, local, owner); !claimed) return pass_on(claimed);
        // A type missing from the map keeps its own name. The keys are views of the caller's
        // names, which must outlive the map.
        if (local != name) renames.emplace(name, std::move(local));
    }
    return renames;
}

Stage1GroupNames stage1_group_names(std::string_view pascal) {
    std::string fetch, data, params;
    fetch.append("fetch").append(pascal).append("Context");
    data.append(pascal).append("ContextData");
    params.append(pascal).append("ContextParams");
    return {std::move(fetch), std::move(data), std::move(params)};
}

AdapterGroupNames adapter_group_names(std::string_view group) {
    const std::string pascal = pascal_case(group);
    // Bound by position, and all three are strings, so a changed field order in Stage1GroupNames
    // would still compile and swap the names.
    auto [fetch, data, params] = stage1_group_names(pascal);
    // Filled in the field order of AdapterGroupNames. The Pascal form is copied, not moved,
    // because the later entries still read it.
    return {pascal,
            std::move(fetch),
            std::move(data),
            std::move(params),
            "use" + pascal + "Context",
            pascal + "Ctx",
            pascal + (group == kGlobalGroup ? "ContextProvider" : "Context"),
            "create" + pascal + "Context"};
}

CallNames call_names(std::string_view camel) {
    const std::string pascal = pascal_case(camel);
    return {"call" + pascal, "use" + pascal};
}

std::string channel_hook_name(std::string_view pascal_name) {
    return "use" + std::string(pascal_name) + "Channel";
}

Result<void> check_identifier(std::string_view identifier, const Item& item,
                              std::span<const std::string_view> module_names) {
    // Refuses where local_type_name would rename, so the caller gets an error that names the item
    // and not a changed identifier.
    if (!is_identifier_name(identifier) || is_reserved_name(identifier) || contains(module_names, identifier))
        return std::unexpected(illegal_name(item, identifier));
    return {};
}

}  // namespace zolva::emit::typescript
