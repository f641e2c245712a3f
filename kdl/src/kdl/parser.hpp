#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kdl/document.hpp"

namespace kdl::detail {

struct Failure {
    std::size_t offset = 0;
    std::string reason;
};

// A recursive-descent reader over the bytes of a document that is already known to be valid UTF-8
// without disallowed code points. Every member returns false once it has recorded a failure.
class Parser {
public:
    Parser(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

    bool parse_document(std::vector<Node>& nodes);
    const Failure& failure() const { return *failure_; }

private:
    bool fail(std::size_t offset, std::string reason);
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    bool looking_at(std::string_view token) const { return text_.substr(pos_).starts_with(token); }

    // Whitespace and comments.
    bool skip_ws();
    bool skip_block_comment();
    void skip_line_comment();
    bool skip_escline();
    bool skip_node_space();
    bool skip_line_space();
    bool skip_escaped_whitespace();

    // Nodes and entries.
    bool parse_nodes(std::vector<Node>& nodes);
    bool parse_node(Node& node);
    bool parse_node_tail(Node& node);
    bool parse_slashdashed(Node& node, std::size_t entries_base, bool& block_seen);
    bool parse_children(std::vector<Node>& children);
    bool parse_terminator();
    bool at_node_end() const;
    bool parse_entry(Entry& entry);
    bool parse_property_value(Entry& entry);
    bool parse_type(std::optional<std::string>& type);
    bool parse_string(std::string& out, std::string_view what);
    bool parse_value(Value& value);
    bool parse_bare(Value& value);
    bool parse_keyword(Value& value);

    // Strings.
    bool parse_quoted(std::string& out);
    bool parse_escape(std::string& out);
    bool parse_unicode_escape(std::string& out, std::size_t start);
    bool parse_raw(std::string& out, std::size_t hashes);
    bool parse_multi_line(std::string& out, std::size_t hashes);
    bool scan_multi_line_body(std::string& body, std::size_t start);
    bool scan_raw_multi_line_body(std::string& body, std::size_t start, std::size_t hashes);
    bool closes_raw(std::size_t offset, std::size_t hashes) const;
    bool dedent(std::string_view body, std::string& out, bool escaped, std::size_t start);

    std::string_view text_;
    std::size_t pos_;
    std::size_t depth_ = 0;
    std::optional<Failure> failure_;
    // Nodes and entries collect here while their block or node is open, so each finished vector is
    // allocated once at its exact size.
    std::vector<Node> node_scratch_;
    std::vector<Entry> entry_scratch_;
};

}  // namespace kdl::detail
