#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kdl/arena.hpp"
#include "kdl/chars.hpp"
#include "kdl/document.hpp"
#include "kdl/parse.hpp"

namespace kdl::detail {

struct Failure {
    std::size_t offset = 0;
    std::string reason;
};

// A recursive-descent reader over the bytes of a document that is already known to be valid UTF-8
// without disallowed code points. Every member returns false once it has recorded a failure.
class Parser {
public:
    // What the nodes hold is kept in arena, apart from strings that view the text as they stand.
    Parser(std::string_view text, std::size_t start, Arena& arena)
        : text_(text), pos_(start), arena_(arena) {}

    bool parse_document(const NodeVisitor& visit);
    const Failure& failure() const { return *failure_; }

private:
    bool fail(std::size_t offset, std::string reason);
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    bool looking_at(std::string_view token) const { return rest().starts_with(token); }
    std::string_view rest() const { return {text_.data() + pos_, text_.size() - pos_}; }

    // Whitespace and comments. Runs of ASCII spaces and newlines, the common case, take the inline paths.
    void skip_ascii(std::uint8_t classes) { pos_ = chars::class_run_end(text_, pos_, classes); }
    bool at_unusual_space() const { return !at_end() && chars::has_class(text_[pos_], chars::kUnusualSpace); }
    bool skip_node_space() {
        skip_ascii(chars::kSpace);
        return !at_unusual_space() || skip_unusual_node_space();
    }
    bool skip_line_space() {
        skip_ascii(chars::kSpace | chars::kNewline);
        return !at_unusual_space() || skip_unusual_line_space();
    }
    bool skip_unusual_node_space();
    bool skip_unusual_line_space();
    bool skip_ws();
    bool skip_block_comment();
    void skip_line_comment();
    bool skip_escline();
    bool skip_escaped_whitespace();

    // Nodes and entries.
    // A node is read inline in the loop over its siblings, since the calls were much of the work per node;
    // a children block recurses through parse_nodes.
    [[gnu::always_inline]] bool parse_sibling(Node& node, bool& dashed);
    bool parse_nodes();
    [[gnu::always_inline]] bool parse_node(Node& node);
    [[gnu::always_inline]] bool parse_node_tail(Node& node);
    bool parse_slashdashed(Node& node, std::size_t entries_base, bool& block_seen);
    [[gnu::always_inline]] bool parse_children(std::optional<std::span<const Node>>& children);
    bool parse_terminator();
    bool at_node_end() const {
        if (at_end()) return true;
        char c = text_[pos_];
        if (chars::has_class(c, chars::kIdentifier | chars::kSpace)) return false;
        return c == ';' || c == '}' || chars::newline_length(text_, pos_) != 0 || looking_at("//");
    }
    [[gnu::always_inline]] bool parse_entry(Entry& entry);
    bool parse_property_value(Entry& entry);
    bool parse_type(std::optional<std::string_view>& type);
    // A plain identifier, the most common string and value, is read inline; anything else is not.
    [[gnu::always_inline]] bool parse_string(std::string_view& out, std::string_view what);
    bool parse_other_string(std::string_view& out, std::string_view what);
    [[gnu::always_inline]] bool parse_identifier(std::string_view& out);
    [[gnu::always_inline]] bool parse_value(Value& value);
    [[gnu::always_inline]] bool parse_bare(Value& value);
    bool parse_other_bare(Value& value);
    bool parse_keyword(Value& value);
    void end_entries(Node& node, std::size_t base, bool& ended);

    // Strings.
    bool parse_quoted(std::string_view& out);
    std::size_t quoted_run_end(std::size_t offset) const;
    bool parse_escaped_quoted(std::string_view& out, std::size_t start, std::size_t run);
    bool parse_escape(std::string& out);
    bool parse_unicode_escape(std::string& out, std::size_t start);
    bool parse_raw(std::string_view& out, std::size_t hashes);
    bool parse_multi_line(std::string_view& out, std::size_t hashes);
    bool scan_multi_line_body(std::string& body, std::size_t start);
    bool scan_raw_multi_line_body(std::string& body, std::size_t start, std::size_t hashes);
    bool closes_raw(std::size_t offset, std::size_t hashes) const;
    bool dedent(std::string_view body, std::string& out, bool escaped, std::size_t start);

    std::string_view text_;
    std::size_t pos_;
    std::size_t depth_ = 0;
    Arena& arena_;
    std::optional<Failure> failure_;
    // The children of the open blocks and the entries of the open nodes collect here, so each finished
    // run goes to the arena in one piece.
    std::vector<Node> node_scratch_;
    std::vector<Entry> entry_scratch_;
    std::string decoded_;  // a string with escapes while it is being read
};

}  // namespace kdl::detail
