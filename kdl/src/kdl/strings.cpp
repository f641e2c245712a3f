/*
 * Reads quoted, raw and multi-line strings from pos_, which a successful read leaves just past the
 * closing delimiter. A single-line string without escapes comes back as a view of the text; one
 * with escapes, and both multi-line forms, are built in decoded_ and copied into the arena,
 * because the next such string reuses decoded_. Multi-line strings take two passes, since the
 * indentation to strip is known only from the closing line: a scan gathers the body, then dedent
 * strips it and, in the non-raw form, resolves the escapes.
 */
#include <array>

#include "kdl/chars.hpp"
#include "kdl/parser.hpp"

namespace kdl::detail {
namespace {

// Bytes that end a run of plain characters in a quoted string.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'"', '\\', '\n', '\r', '\v', '\f'}) table[c] = true;
    // UTF-8 lead bytes of newlines beyond ASCII: U+0085 is C2 85 and U+2028 is E2 80 A8. They also
    // begin ordinary characters such as U+00A0 (C2 A0), so a stop here is only a hint, which
    // quoted_run_end confirms with newline_length.
    table[0xC2] = true;
    table[0xE2] = true;
    return table;
}();

// Returns '\0' for a character that is no short escape. No short escape stands for NUL, so the
// result is unambiguous, and the '\0' that peek() gives at the end of the text fails the same way.
char simple_escape(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case '\\':
            return '\\';
        case '"':
            return '"';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 's':
            return ' ';
        default:
            return '\0';
    }
}

// True for empty text too, so a blank line, or a closing line without indentation, passes.
bool all_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t space = chars::space_length(text, i);
        if (space == 0) return false;
        i += space;
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes in text that was checked when it was scanned.
void resolve_escapes(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        if (c != 'u') {
            out.push_back(simple_escape(c));
            continue;
        }
        char32_t code_point = 0;
        for (i += 2; text[i] != '}'; ++i)
            code_point = code_point * 16 + static_cast<char32_t>(hex_value(text[i]));
        chars::append_utf8(out, code_point);
    }
}

}  // namespace

bool Parser::parse_quoted(std::string_view& out) {
    // Must be tested first, or the opening quotes would be read as an empty string followed by a
    // stray quote.
    if (looking_at("\"\"\"")) return parse_multi_line(out, 0);
    std::size_t start = pos_++;
    std::size_t run = pos_;
    pos_ = quoted_run_end(pos_);
    // At the end of the text peek() gives '\0', so an unclosed string also goes this way and is
    // reported there.
    if (peek() != '"') return parse_escaped_quoted(out, start, run);
    out = text_.substr(run, pos_ - run);
    ++pos_;
    return true;
}

// Where the bytes that stand for themselves in a quoted string end.
std::size_t Parser::quoted_run_end(std::size_t offset) const {
    while (offset < text_.size()) {
        auto c = static_cast<unsigned char>(text_[offset]);
        if (kStringStop[c] && (c < 0x80 || chars::newline_length(text_, offset) != 0)) break;
        ++offset;
    }
    return offset;
}

// The rest of a quoted string that does not end at its first stop, decoded into the arena.
bool Parser::parse_escaped_quoted(std::string_view& out, std::size_t start, std::size_t run) {
    decoded_.clear();
    while (true) {
        decoded_.append(text_.substr(run, pos_ - run));
        // Must come before the tests on peek(), whose '\0' at the end would otherwise be reported
        // as a newline.
        if (at_end()) return fail(start, "unclosed string");
        if (peek() == '"') break;
        if (peek() != '\\')
            return fail(pos_, "a quoted string cannot contain a newline; use \\n or a multi-line string");
        if (!parse_escape(decoded_)) return false;
        run = pos_;
        pos_ = quoted_run_end(pos_);
    }
    ++pos_;
    out = arena_.copy(decoded_);
    return true;
}

bool Parser::parse_escape(std::string& out) {
    std::size_t start = pos_++;
    // A whitespace escape adds nothing to out, which is how scan_multi_line_body tells it from the
    // other escapes.
    if (skip_escaped_whitespace()) return true;
    char c = peek();
    if (c == 'u') return parse_unicode_escape(out, start);
    char escaped = simple_escape(c);
    if (escaped == '\0') return fail(start, "invalid escape");
    out.push_back(escaped);
    ++pos_;
    return true;
}

bool Parser::skip_escaped_whitespace() {
    std::size_t start = pos_;
    while (true) {
        std::size_t length = chars::newline_length(text_, pos_);
        if (length == 0) length = chars::space_length(text_, pos_);
        if (length == 0) return pos_ != start;
        pos_ += length;
    }
}

bool Parser::parse_unicode_escape(std::string& out, std::size_t start) {
    if (!text_.substr(pos_).starts_with("u{")) return fail(start, "expected '{' after \\u");
    pos_ += 2;
    char32_t code_point = 0;
    std::size_t digits = 0;
    for (; !at_end() && hex_value(peek()) >= 0; ++pos_, ++digits) {
        code_point = code_point * 16 + static_cast<char32_t>(hex_value(peek()));
        // Fails on the seventh digit, so code_point stays within 28 bits and cannot overflow.
        if (digits == 6) return fail(start, "a \\u{...} escape has at most six digits");
    }
    if (digits == 0 || peek() != '}') return fail(start, "expected hexadecimal digits and '}' in \\u{...}");
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        return fail(start, "\\u{...} must name a Unicode scalar value");
    }
    ++pos_;
    chars::append_utf8(out, code_point);
    return true;
}

bool Parser::closes_raw(std::size_t offset, std::size_t hashes) const {
    if (offset + hashes > text_.size()) return false;
    for (std::size_t i = 0; i < hashes; ++i) {
        if (text_[offset + i] != '#') return false;
    }
    return true;
}

bool Parser::parse_raw(std::string_view& out, std::size_t hashes) {
    std::size_t start = pos_;
    pos_ += hashes;
    if (looking_at("\"\"\"")) return parse_multi_line(out, hashes);
    std::size_t content = ++pos_;
    for (; !at_end(); ++pos_) {
        // A quote followed by too few hashes is content: in ##"say "#hi"#"## the inner quotes have
        // one hash each, and only the last has two.
        if (text_[pos_] == '"' && closes_raw(pos_ + 1, hashes)) {
            out = text_.substr(content, pos_ - content);
            pos_ += 1 + hashes;
            return true;
        }
        if (chars::newline_length(text_, pos_) != 0) {
            return fail(pos_, "a raw string cannot contain a newline; use a multi-line raw string");
        }
    }
    return fail(start, "unclosed raw string");
}

bool Parser::parse_multi_line(std::string_view& out, std::size_t hashes) {
    // Steps back over the hashes so that an error points at the first character of the string.
    std::size_t start = pos_ - hashes;
    pos_ += 3;
    std::size_t newline = chars::newline_length(text_, pos_);
    if (newline == 0) return fail(pos_, "a newline must follow the opening \"\"\" of a multi-line string");
    pos_ += newline;
    std::string body;
    bool scanned =
        hashes == 0 ? scan_multi_line_body(body, start) : scan_raw_multi_line_body(body, start, hashes);
    decoded_.clear();
    if (!scanned || !dedent(body, decoded_, hashes == 0, start)) return false;
    out = arena_.copy(decoded_);
    return true;
}

// The body up to the closing quotes, with newlines as LF, whitespace escapes removed and other
// escapes checked but kept, since indentation is removed before they are resolved.
bool Parser::scan_multi_line_body(std::string& body, std::size_t start) {
    std::string scratch;
    while (!at_end()) {
        if (looking_at("\"\"\"")) {
            pos_ += 3;
            return true;
        }
        if (peek() == '\\') {
            std::size_t escape = pos_;
            if (!parse_escape(scratch)) return false;
            // An empty scratch means a whitespace escape, which is dropped. Other escapes are
            // copied as spelled, so \n stays two characters and dedent does not take it for a line
            // break.
            if (!scratch.empty()) body.append(text_.substr(escape, pos_ - escape));
            scratch.clear();
        } else if (std::size_t newline = chars::newline_length(text_, pos_); newline != 0) {
            // One LF for each kind of newline lets dedent split the lines on a single byte.
            body.push_back('\n');
            pos_ += newline;
        } else {
            body.push_back(text_[pos_++]);
        }
    }
    return fail(start, "unclosed multi-line string");
}

bool Parser::scan_raw_multi_line_body(std::string& body, std::size_t start, std::size_t hashes) {
    while (!at_end()) {
        if (looking_at("\"\"\"") && closes_raw(pos_ + 3, hashes)) {
            pos_ += 3 + hashes;
            return true;
        }
        if (std::size_t newline = chars::newline_length(text_, pos_); newline != 0) {
            body.push_back('\n');
            pos_ += newline;
        } else {
            body.push_back(text_[pos_++]);
        }
    }
    return fail(start, "unclosed multi-line raw string");
}

bool Parser::dedent(std::string_view body, std::string& out, bool escaped, std::size_t start) {
    std::size_t last_newline = body.rfind('\n');
    // The closing line's indentation, compared byte for byte, so a tab does not match spaces. With
    // a prefix of two spaces, the lines "  a" and "    b" become "a" and "  b".
    std::string_view prefix = last_newline == std::string_view::npos ? body : body.substr(last_newline + 1);
    if (!all_space(prefix))
        return fail(start, "the closing \"\"\" of a multi-line string must be on its own line");
    // Nothing but whitespace precedes the closing quotes, so the string is empty.
    if (last_newline == std::string_view::npos) return true;
    std::string_view lines = body.substr(0, last_newline);
    // The bound is <= so that an empty last line still gets its separator: "a\n" is visited as "a"
    // and then an empty line at begin 2.
    for (std::size_t begin = 0; begin <= lines.size();) {
        std::size_t end = std::min(lines.find('\n', begin), lines.size());
        std::string_view line = lines.substr(begin, end - begin);
        if (begin != 0) out.push_back('\n');
        // A whitespace-only line becomes empty and need not match the prefix. A line holding only
        // \s is not such a line, as its escape is still spelled out here.
        if (!all_space(line)) {
            if (!line.starts_with(prefix)) {
                return fail(
                    start, "each line of a multi-line string must start with the closing line's indentation");
            }
            line.remove_prefix(prefix.size());
            if (escaped) {
                resolve_escapes(line, out);
            } else {
                out.append(line);
            }
        }
        begin = end + 1;
    }
    return true;
}

}  // namespace kdl::detail
