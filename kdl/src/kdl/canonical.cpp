/*
 * Prints a parsed document in one fixed form, so that spelling differences such as property order
 * or needless quotes disappear. Nodes are written recursively, each with its arguments, then its
 * sorted properties, then its children indented by four more spaces. All names, type annotations
 * and string values go through the same choice between bare and quoted text.
 */
#include "kdl/canonical.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kdl/chars.hpp"

namespace kdl {
namespace {

const char* short_escape(char32_t c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// Besides the disallowed characters these are the vertical tab, next line, line separator and
// paragraph separator, which written raw would count as line breaks inside the string.
bool needs_code_escape(char32_t c) {
    return chars::is_disallowed(c) || c == 0x0B || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        chars::Decoded decoded = chars::decode(text, i);
        // A byte that does not decode is replaced by U+FFFD and skipped alone, so the loop still
        // advances and two bad bytes can give two replacements.
        if (decoded.length == 0) decoded = {0xFFFD, 1};
        if (const char* escape = short_escape(decoded.code_point)) {
            out += escape;
        } else if (needs_code_escape(decoded.code_point)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(decoded.code_point));
            out += buffer;
        } else {
            chars::append_utf8(out, decoded.code_point);
        }
        i += decoded.length;
    }
    out.push_back('"');
}

void append_string(std::string& out, std::string_view text) {
    // Text that can stand as an identifier is printed bare; the rest, such as text with a space,
    // needs quotes.
    if (chars::is_identifier_string(text)) {
        out += text;
    } else {
        append_quoted(out, text);
    }
}

struct ValuePrinter {
    std::string& out;
    void operator()(std::string_view text) const { append_string(out, text); }
    void operator()(const Integer& integer) const { out += decimal(integer); }
    // Floats keep the text stored with them, which avoids rounding through a binary number;
    // integers are converted to decimal.
    void operator()(const Float& number) const { out += number.text; }
    void operator()(bool flag) const { out += flag ? "#true" : "#false"; }
    void operator()(const Null&) const { out += "#null"; }
};

void append_entry(std::string& out, const Entry& entry) {
    out.push_back(' ');
    if (entry.name) {
        append_string(out, *entry.name);
        out.push_back('=');
    }
    if (entry.type) {
        out.push_back('(');
        append_string(out, *entry.type);
        out.push_back(')');
    }
    std::visit(ValuePrinter{out}, entry.value);
}

// Properties by name, each name once with its rightmost value.
std::vector<const Entry*> sorted_properties(const Node& node) {
    // Pointers into the node's own entries, valid only while the node is unchanged.
    std::vector<const Entry*> properties;
    for (const Entry& entry : node.entries) {
        if (entry.name) properties.push_back(&entry);
    }
    // The sort must be stable: properties of the same name have to stay in document order for the
    // last one to be the rightmost.
    std::stable_sort(properties.begin(), properties.end(),
                     [](const Entry* a, const Entry* b) { return *a->name < *b->name; });
    std::vector<const Entry*> rightmost;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        // Keeps the last of each run of equal names: `a=1 b=2 a=3` sorts to `a=1 a=3 b=2` and
        // leaves `a=3 b=2`.
        if (i + 1 == properties.size() || *properties[i + 1]->name != *properties[i]->name) {
            rightmost.push_back(properties[i]);
        }
    }
    return rightmost;
}

void append_node(std::string& out, const Node& node, std::size_t depth) {
    out.append(depth * 4, ' ');
    if (node.type) {
        out.push_back('(');
        append_string(out, *node.type);
        out.push_back(')');
    }
    append_string(out, node.name);
    // Arguments keep their order, since their position carries meaning, and all come before the
    // properties even where the source mixed them.
    for (const Entry& entry : node.entries) {
        if (!entry.name) append_entry(out, entry);
    }
    for (const Entry* entry : sorted_properties(node)) append_entry(out, *entry);
    // An empty children block prints the same as none at all.
    if (node.children && !node.children->empty()) {
        out += " {\n";
        for (const Node& child : *node.children) append_node(out, child, depth + 1);
        out.append(depth * 4, ' ');
        out.push_back('}');
    }
    out.push_back('\n');
}

}  // namespace

std::string to_canonical(const Document& document) {
    // Without nodes nothing would be printed, so an empty document is given a single line break.
    if (document.nodes.empty()) return "\n";
    std::string out;
    for (const Node& node : document.nodes) append_node(out, node, 0);
    return out;
}

}  // namespace kdl
