/*
 * Turns KDL text into nodes. `read` first checks the whole text for invalid UTF-8 and disallowed
 * code points, then a recursive-descent Parser walks it with a single position and hands each
 * top-level node to a visitor. Entries and child nodes gather on scratch stacks and are copied to
 * the arena once their list is complete. A failure carries a byte offset, turned into line and
 * column only when it is reported. `parse` keeps the nodes in a document, while `parse_each`
 * passes them on one by one and reuses the arena.
 */
#include "kdl/parse.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kdl/chars.hpp"
#include "kdl/number.hpp"
#include "kdl/parser.hpp"

namespace kdl {
namespace detail {
namespace {

constexpr std::array<bool, 128> kAsciiDisallowed = [] {
    std::array<bool, 128> table{};
    // Of the control characters only 0x09 to 0x0D, tab to carriage return, may appear.
    for (int c = 0; c < 0x20; ++c) table[c] = c < 0x09 || c > 0x0D;
    table[0x7F] = true;
    return table;
}();

std::string describe_code_point(char32_t code_point) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
    return buffer;
}

// Signed, so that the bytes from 0x80 on, which start longer code points, compare below every ASCII byte.
using Block = signed char __attribute__((vector_size(16)));
constexpr std::size_t kBlocksPerRun = 4;

// Which of sixteen bytes are not printable ASCII or ASCII whitespace.
Block unusual_bytes(const char* bytes) {
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    // Each comparison gives all ones or zero per byte. Bytes from 0x80 on are negative here, so
    // they count as below 0x20 and below tab and are marked together with the control characters.
    return ((block < 0x20) & ((block < '\t') | (block > '\r'))) | (block == 0x7F);
}

// Whether the blocks that start at bytes are all printable ASCII or ASCII whitespace, the common case
// worth a fast path.
bool is_plain_run(const char* bytes, std::size_t blocks) {
    Block unusual = unusual_bytes(bytes);
    // Marks from all blocks are merged and tested once at the end, which keeps branches out of the
    // loop.
    for (std::size_t i = 1; i < blocks; ++i) unusual |= unusual_bytes(bytes + i * sizeof(Block));
    std::uint64_t halves[2];
    std::memcpy(halves, &unusual, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Sets `length` to the bytes to step over when nothing is wrong, so the caller always moves on by
// at least one.
std::optional<Failure> check_code_point(std::string_view text, std::size_t offset, std::size_t& length) {
    auto lead = static_cast<unsigned char>(text[offset]);
    length = 1;
    if (lead < 0x80) {
        if (!kAsciiDisallowed[lead]) return std::nullopt;
        return Failure{offset, describe_code_point(lead) + " may not appear literally"};
    }
    chars::Decoded decoded = chars::decode(text, offset);
    if (decoded.length == 0) return Failure{offset, "invalid UTF-8"};
    length = decoded.length;
    // U+FEFF is a byte order mark at offset 0 and disallowed anywhere else.
    if (!chars::is_disallowed(decoded.code_point) || (decoded.code_point == 0xFEFF && offset == 0)) {
        return std::nullopt;
    }
    return Failure{offset, describe_code_point(decoded.code_point) + " may not appear literally"};
}

// The first byte that is not valid UTF-8 or is a code point that may not appear literally.
std::optional<Failure> find_invalid_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        constexpr std::size_t kRun = kBlocksPerRun * sizeof(Block);
        while (i + kRun <= text.size() && is_plain_run(text.data() + i, kBlocksPerRun)) i += kRun;
        while (i + sizeof(Block) <= text.size() && is_plain_run(text.data() + i, 1)) i += sizeof(Block);
        // Checks the next 16 bytes, or the shorter rest of the text, one code point at a time
        // before the block loops get another try. A code point may reach past `end`; `i` then just
        // lands beyond it.
        std::size_t end = std::min(text.size(), i + sizeof(Block));
        while (i < end) {
            std::size_t length = 0;
            if (auto failure = check_code_point(text, i, length)) return failure;
            i += length;
        }
    }
    return std::nullopt;
}

// Where the document starts, after a byte order mark.
std::size_t content_start(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

ParseError to_parse_error(std::string_view text, const Failure& failure) {
    ParseError error{1, 1, failure.reason};
    std::size_t i = content_start(text);
    while (i < failure.offset) {
        if (std::size_t newline = chars::newline_length(text, i); newline != 0) {
            ++error.line;
            error.column = 1;
            i += newline;
            continue;
        }
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++error.column;
        ++i;
    }
    return error;
}

}  // namespace

// Keeps the first failure, which is the one reported, and returns false so that callers can return
// the call itself.
bool Parser::fail(std::size_t offset, std::string reason) {
    if (!failure_) failure_ = Failure{offset, std::move(reason)};
    return false;
}

bool Parser::parse_document(const NodeVisitor& visit) {
    while (true) {
        if (!skip_line_space()) return false;
        if (at_end()) return true;
        if (peek() == '}') return fail(pos_, "unexpected '}' outside a children block");
        Node node;
        bool dashed = false;
        if (!parse_sibling(node, dashed)) return false;
        if (!dashed) visit(node);
    }
}

// One node of a sequence, after the line space before it; a dashed one is read and then discarded.
inline bool Parser::parse_sibling(Node& node, bool& dashed) {
    dashed = looking_at("/-");
    if (dashed) {
        pos_ += 2;
        // Newlines and comments may stand between "/-" and the node it discards.
        if (!skip_line_space()) return false;
    }
    return parse_node(node) && parse_terminator();
}

// Nodes up to the end of the text or the '}' that closes their block, left on the node scratch.
bool Parser::parse_nodes() {
    while (true) {
        if (!skip_line_space()) return false;
        // The '}' is left in place: `parse_children` consumes it, and reports an unclosed block if
        // the text ended instead.
        if (at_end() || peek() == '}') return true;
        Node node;
        bool dashed = false;
        if (!parse_sibling(node, dashed)) return false;
        if (!dashed) node_scratch_.push_back(node);
    }
}

inline bool Parser::parse_node(Node& node) {
    if (peek() == '(') {
        if (!parse_type(node.type) || !skip_node_space()) return false;
    }
    return parse_string(node.name, "a node name") && parse_node_tail(node);
}

inline bool Parser::parse_node_tail(Node& node) {
    // The scratch is shared by all open nodes; what lies above this base belongs to this node.
    std::size_t entries_base = entry_scratch_.size();
    bool block_seen = false;
    while (true) {
        // Remembered to tell whether any space was skipped. In `a"b"` the position has not moved
        // when the quote is reached, so the argument is refused. A children block or "/-" needs no
        // space before it.
        std::size_t before = pos_;
        if (!skip_node_space()) return false;
        if (at_node_end()) break;
        if (looking_at("/-")) {
            if (!parse_slashdashed(node, entries_base, block_seen)) return false;
            continue;
        }
        if (peek() == '{') {
            // Blocks discarded by "/-" leave `children` unset, so `a /-{} {}` is accepted.
            if (node.children) return fail(pos_, "a node has only one children block");
            end_entries(node, entries_base, block_seen);
            if (!parse_children(node.children)) return false;
            continue;
        }
        if (block_seen) return fail(pos_, "arguments and properties must come before the children block");
        if (pos_ == before) return fail(pos_, "expected whitespace before an argument or property");
        // Filled in place, so a failed parse leaves a partial entry behind; that is harmless
        // because a failure ends the whole parse.
        if (!parse_entry(entry_scratch_.emplace_back())) return false;
    }
    end_entries(node, entries_base, block_seen);
    return true;
}

// The entries end at the first children block, or else with the node: then they move to the arena.
inline void Parser::end_entries(Node& node, std::size_t base, bool& ended) {
    // Makes later calls do nothing, since both each block and the end of the node call this.
    if (ended) return;
    node.entries = arena_.copy(std::span<const Entry>(entry_scratch_).subspan(base));
    // Shrinks back to the base before any child is read, so children start with a scratch free of
    // this node's entries.
    entry_scratch_.resize(base);
    ended = true;
}

bool Parser::parse_slashdashed(Node& node, std::size_t entries_base, bool& block_seen) {
    pos_ += 2;
    if (!skip_line_space()) return false;
    if (peek() == '{') {
        // A discarded block ends the entries too: in `a /-{} b` the argument `b` is refused.
        end_entries(node, entries_base, block_seen);
        std::optional<std::span<const Node>> discarded;
        return parse_children(discarded);
    }
    if (block_seen) return fail(pos_, "arguments and properties must come before the children block");
    // Parsed in full and then dropped, so a syntax error inside a discarded entry still fails the
    // document.
    Entry discarded;
    return parse_entry(discarded);
}

inline bool Parser::parse_children(std::optional<std::span<const Node>>& children) {
    std::size_t open = pos_;
    // Counted before descending, which bounds the recursion. The count is not restored on failure,
    // as nothing is parsed after one.
    if (++depth_ > kMaxDepth) return fail(open, "children blocks nested too deeply");
    ++pos_;
    std::size_t base = node_scratch_.size();
    if (!parse_nodes()) return false;
    // Points at the opening brace, which says more than the end of the text would.
    if (at_end()) return fail(open, "unclosed children block");
    ++pos_;
    --depth_;
    // Deeper blocks were copied before this one, so the spans inside these nodes already point
    // into the arena and copying the nodes themselves is enough. An empty block gives a present
    // but empty span.
    children = arena_.copy(std::span<const Node>(node_scratch_).subspan(base));
    node_scratch_.resize(base);
    return true;
}

// What follows a node: at_node_end() already holds.
inline bool Parser::parse_terminator() {
    if (peek() == ';') {
        ++pos_;
    } else if (looking_at("//")) {
        skip_line_comment();
    } else {
        // At the end of the text or before '}' the length is 0 and nothing is consumed.
        pos_ += chars::newline_length(text_, pos_);
    }
    return true;
}

inline bool Parser::parse_entry(Entry& entry) {
    if (peek() == '(') {
        // A type in front makes this an argument, so no '=' is looked for.
        return parse_type(entry.type) && skip_node_space() && parse_value(entry.value);
    }
    if (!parse_value(entry.value)) return false;
    // A string may turn out to be a property's name, which only a following '=' can tell.
    auto* key = std::get_if<std::string_view>(&entry.value);
    if (key == nullptr) return true;
    std::size_t after_key = pos_;
    if (!skip_node_space()) return false;
    if (peek() != '=') {
        // Gives the space back. In `a b c` the space after `b` was skipped in search of '=', and
        // without the rewind `parse_node_tail` would find none before `c` and refuse it.
        pos_ = after_key;
        return true;
    }
    ++pos_;
    // `key` points into `entry.value`, which the next call overwrites, so the name must be copied
    // out first.
    entry.name = *key;
    return parse_property_value(entry);
}

bool Parser::parse_property_value(Entry& entry) {
    if (!skip_node_space()) return false;
    if (peek() == '(') {
        if (!parse_type(entry.type) || !skip_node_space()) return false;
    }
    return parse_value(entry.value);
}

bool Parser::parse_type(std::optional<std::string_view>& type) {
    ++pos_;
    // `emplace` makes the type present and lets the string be read straight into it.
    if (!skip_node_space() || !parse_string(type.emplace(), "a type name") || !skip_node_space())
        return false;
    if (peek() != ')') return fail(pos_, "expected ')' after the type name");
    ++pos_;
    return true;
}

inline bool Parser::parse_string(std::string_view& out, std::string_view what) {
    return parse_identifier(out) || parse_other_string(out, what);
}

bool Parser::parse_other_string(std::string_view& out, std::string_view what) {
    std::size_t start = pos_;
    Value value;
    // None of these can start a string, so the message names what was expected instead of a
    // generic value.
    if (at_node_end() || peek() == ')' || peek() == '{' || peek() == '=') {
        return fail(start, "expected " + std::string(what));
    }
    if (!parse_value(value)) return false;
    auto* text = std::get_if<std::string_view>(&value);
    // Reached for numbers and keywords such as `#true`, which are valid values but no names.
    if (text == nullptr) return fail(start, std::string(what) + " must be a string");
    out = *text;
    return true;
}

// A plain identifier, the most common string, read without the dispatch of parse_value.
inline bool Parser::parse_identifier(std::string_view& out) {
    std::size_t end = chars::identifier_end(text_, pos_);
    std::string_view token = text_.substr(pos_, end - pos_);
    // Returns false without recording a failure or moving, so the caller can try another form from
    // the same position.
    if (token.empty() || chars::classify_bare(token) != chars::BareKind::kIdentifier) return false;
    out = token;
    pos_ = end;
    return true;
}

inline bool Parser::parse_value(Value& value) {
    char c = peek();
    if (c == '"') return parse_quoted(value.emplace<std::string_view>());
    if (c != '#') return parse_bare(value);
    // Hashes before a quote open a raw string, and their count is passed on to `parse_raw`.
    // Without a quote, as in `#true`, it is a keyword.
    std::size_t hashes = 0;
    while (pos_ + hashes < text_.size() && text_[pos_ + hashes] == '#') ++hashes;
    if (pos_ + hashes < text_.size() && text_[pos_ + hashes] == '"') {
        return parse_raw(value.emplace<std::string_view>(), hashes);
    }
    return parse_keyword(value);
}

inline bool Parser::parse_bare(Value& value) {
    std::string_view identifier;
    if (!parse_identifier(identifier)) return parse_other_bare(value);
    value = identifier;
    return true;
}

bool Parser::parse_other_bare(Value& value) {
    std::size_t start = pos_;
    std::size_t end = chars::identifier_end(text_, pos_);
    std::string_view token = text_.substr(start, end - start);
    if (token.empty()) return fail(start, "expected a value");
    switch (chars::classify_bare(token)) {
        case chars::BareKind::kIdentifier:
            value = token;
            break;
        case chars::BareKind::kNumber: {
            auto number = parse_number(token, arena_);
            // The reason from `parse_number` is reported at the start of the token, not at the
            // offending digit.
            if (!number) return fail(start, number.error());
            value = *number;
            break;
        }
        case chars::BareKind::kPointWithoutDigit:
            return fail(start, "a number needs a digit before the point");
        case chars::BareKind::kKeyword: {
            // A bare `true` gives the message "'true' must be written #true or quoted".
            std::string word(token);
            return fail(start, "'" + word + "' must be written #" + word + " or quoted");
        }
    }
    pos_ = end;
    return true;
}

bool Parser::parse_keyword(Value& value) {
    std::size_t start = pos_;
    // Starts after the '#'. The minus is an identifier character, so `#-inf` gives the word
    // "-inf".
    std::size_t end = chars::identifier_end(text_, pos_ + 1);
    std::string_view word = text_.substr(start + 1, end - start - 1);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (word == "true" || word == "false") {
        value = word == "true";
    } else if (word == "null") {
        value = Null{};
    } else if (word == "inf" || word == "-inf") {
        // The text views a string literal, so it needs no place in the arena.
        value = Float{word == "inf" ? kInf : -kInf, word == "inf" ? "#inf" : "#-inf"};
    } else if (word == "nan") {
        value = Float{std::numeric_limits<double>::quiet_NaN(), "#nan"};
    } else {
        return fail(start, "unknown keyword '#" + std::string(word) + "'");
    }
    pos_ = end;
    return true;
}

bool Parser::skip_ws() {
    while (true) {
        skip_ascii(chars::kSpace);
        if (at_end()) return true;
        if (text_[pos_] == '/') {
            // Leaves "//" and "/-" unread, because their meaning depends on the caller.
            if (!looking_at("/*")) return true;
            if (!skip_block_comment()) return false;
        } else if (std::size_t space = chars::space_length(text_, pos_); space != 0) {
            pos_ += space;
        } else {
            return true;
        }
    }
}

// Nested comments are counted, not recursed into, so any depth is safe.
bool Parser::skip_block_comment() {
    std::size_t start = pos_;
    std::size_t depth = 1;
    pos_ += 2;
    while (pos_ + 1 < text_.size()) {
        if (text_[pos_] == '/' && text_[pos_ + 1] == '*') {
            ++depth;
            pos_ += 2;
        } else if (text_[pos_] == '*' && text_[pos_ + 1] == '/') {
            pos_ += 2;
            if (--depth == 0) return true;
        } else {
            ++pos_;
        }
    }
    return fail(start, "unclosed block comment");
}

void Parser::skip_line_comment() {
    pos_ += 2;
    while (!at_end()) {
        if (std::size_t newline = chars::newline_length(text_, pos_); newline != 0) {
            // The newline goes with the comment, which lets one call end a node or complete a line
            // continuation.
            pos_ += newline;
            return;
        }
        ++pos_;
    }
}

bool Parser::skip_escline() {
    std::size_t start = pos_;
    ++pos_;
    if (!skip_ws()) return false;
    // A backslash may also be followed by the end of the text.
    if (at_end()) return true;
    if (looking_at("//")) {
        skip_line_comment();
        return true;
    }
    std::size_t newline = chars::newline_length(text_, pos_);
    // Reported at the backslash, not where the newline was missed.
    if (newline == 0) return fail(start, "a line continuation must be followed by a newline");
    pos_ += newline;
    return true;
}

bool Parser::skip_unusual_node_space() {
    while (true) {
        if (!skip_ws()) return false;
        // The loop allows several continuations in a row, each with space or comments around it.
        if (peek() != '\\') return true;
        if (!skip_escline()) return false;
    }
}

bool Parser::skip_unusual_line_space() {
    while (true) {
        if (!skip_unusual_node_space()) return false;
        if (std::size_t newline = chars::newline_length(text_, pos_); newline != 0) {
            pos_ += newline;
        } else if (looking_at("//")) {
            skip_line_comment();
        } else {
            return true;
        }
    }
}

}  // namespace detail

namespace {

// Reads the text with a parser that keeps what it makes in arena.
std::expected<void, ParseError> read(std::string_view text, Arena& arena, const NodeVisitor& visit) {
    // Runs before any node is visited, and lets the parser step through comments byte by byte
    // without validating them again.
    if (auto invalid = detail::find_invalid_text(text))
        return std::unexpected(detail::to_parse_error(text, *invalid));
    detail::Parser parser(text, detail::content_start(text), arena);
    if (!parser.parse_document(visit)) return std::unexpected(detail::to_parse_error(text, parser.failure()));
    return {};
}

}  // namespace

std::expected<Document, ParseError> parse(std::string_view text) {
    Document document;
    std::vector<Node> nodes;
    // Top-level nodes gather in a vector, as their number is unknown until the end, while their
    // entries and children go straight into the document's own arena.
    auto read_all = read(text, document.storage, [&nodes](const Node& node) { nodes.push_back(node); });
    if (!read_all) return std::unexpected(std::move(read_all.error()));
    document.nodes = document.storage.copy(std::span<const Node>(nodes));
    // Moving the document keeps the spans valid, because the arena's blocks stay in place.
    return document;
}

std::expected<void, ParseError> parse_each(std::string_view text, const NodeVisitor& visit) {
    Arena arena;
    return read(text, arena, [&](const Node& node) {
        visit(node);
        // What a node views in the arena lasts only until its visit returns, so a visitor must
        // copy what it keeps. Nodes visited before a syntax error have already been delivered when
        // the error is returned.
        arena.reset();
    });
}

}  // namespace kdl
