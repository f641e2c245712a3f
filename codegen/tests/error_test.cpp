/*
 * Pins down the text in which errors reach the user and the helpers that build them.
 * `format_report` prints the message, then the causes from the outermost to the innermost, then
 * the hint, while `wrap` puts a new message in front and moves the old one into the causes. The
 * layout is compared character by character, blanks and line ends included.
 */
#include "error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace zolva {
namespace {

TEST(FormatReport, WithoutCausesIsOneLine) {
    EXPECT_EQ(format_report(make_error("config not found: zolva.toml (pass --from-json to skip fetch)")),
              "Error: config not found: zolva.toml (pass --from-json to skip fetch)\n");
}

// A lone cause gets no number, so its text starts in the fifth column.
TEST(FormatReport, SingleCauseIsIndentedByFourBlanks) {
    EXPECT_EQ(format_report(Error{"mkdir /out/api", {"Permission denied (os error 13)"}}),
              "Error: mkdir /out/api\n"
              "\n"
              "Caused by:\n"
              "    Permission denied (os error 13)\n");
}

TEST(FormatReport, SeveralCausesAreNumberedFromZero) {
    EXPECT_EQ(format_report(Error{"outer", {"first", "second", "third"}}),
              "Error: outer\n"
              "\n"
              "Caused by:\n"
              "    0: first\n"
              "    1: second\n"
              "    2: third\n");
}

// Twelve causes get the indices 0 to 11, enough to cross from one digit to two. A 9 takes four
// blanks before it and a 10 three, which keeps the colons in one column.
TEST(FormatReport, IndexIsRightAlignedInFiveColumns) {
    Error error{"outer", std::vector<std::string>(12, "c")};
    std::string report = format_report(error);
    EXPECT_NE(report.find("\n    9: c\n   10: c\n   11: c\n"), std::string::npos) << report;
}

// The indent is added to what a line already has: "  |" with two blanks of its own ends up with
// six, so the caret still points at the right character.
TEST(FormatReport, FurtherLinesOfASingleCauseAreIndentedByFour) {
    EXPECT_EQ(format_report(Error{"parsing TOML: zolva.toml",
                                  {"TOML parse error at line 1, column 5\n  |\n1 | a = \n  |     ^\nbad"}}),
              "Error: parsing TOML: zolva.toml\n"
              "\n"
              "Caused by:\n"
              "    TOML parse error at line 1, column 5\n"
              "      |\n"
              "    1 | a = \n"
              "      |     ^\n"
              "    bad\n");
}

// Seven is the five columns of the index plus the colon and blank after it. The first cause ends
// in a line break, and the empty line behind it is kept and indented too, hence the line of seven
// blanks.
TEST(FormatReport, FurtherLinesOfNumberedCausesAreIndentedBySeven) {
    EXPECT_EQ(
        format_report(Error{"outer", {"FastAPI IR export failed (exit Some(2))\n--- stderr ---\n", "last"}}),
        "Error: outer\n"
        "\n"
        "Caused by:\n"
        "    0: FastAPI IR export failed (exit Some(2))\n"
        "       --- stderr ---\n"
        "       \n"
        "    1: last\n");
}

// The causes of the inner error follow its message, so the list still runs from the outside in.
TEST(Wrap, PutsTheOldMessageFirstAmongTheCauses) {
    Error inner{"middle", {"innermost"}};
    Error outer = wrap(inner, "outer");
    EXPECT_EQ(outer.message, "outer");
    EXPECT_EQ(outer.causes, (std::vector<std::string>{"middle", "innermost"}));
}

// The line of what to do comes last, after the causes or after the message alone, however often the
// error was wrapped.
TEST(FormatReport, TheHintIsTheLastLineAndSurvivesWrapping) {
    const Error inner = with_hint(make_error("spawning it"), "set `python` under the source table");
    EXPECT_EQ(format_report(inner), "Error: spawning it\nHint: set `python` under the source table\n");
    EXPECT_EQ(format_report(wrap(inner, "outer")),
              "Error: outer\n\nCaused by:\n    spawning it\nHint: set `python` under the source table\n");
}

// Both an errno value and a std::error_code are taken, and they give the same form of text.
TEST(OsError, IsTheSystemDescriptionAndTheNumber) {
    EXPECT_EQ(os_error(ENOENT).message, "No such file or directory (os error 2)");
    EXPECT_EQ(os_error(std::make_error_code(std::errc::permission_denied)).message,
              "Permission denied (os error 13)");
    EXPECT_TRUE(os_error(EACCES).causes.empty());
}

}  // namespace
}  // namespace zolva
