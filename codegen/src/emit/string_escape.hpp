#pragma once

#include <string>
#include <string_view>

namespace zolva::emit {

// How a target language writes what its string literals cannot hold as they stand. Every language here
// escapes its quote and the backslash with a backslash, line feed, carriage return and tab as \n, \r and
// \t, and other control characters as \xHH.
struct EscapeRules {
    char quote = '"';
    bool upper_case_hex = false;
    bool escape_delete = true;            // DEL as \x7f
    bool escape_line_separators = false;  // U+2028 and U+2029 as \u2028 and \u2029
};

// The text between the quotes of a literal holding `text`.
void append_escaped(std::string& out, std::string_view text, const EscapeRules& rules);

}  // namespace zolva::emit
