// Documents on which random differential runs against another parser found a disagreement,
// with the answer the language gives.
#include <gtest/gtest.h>

#include <string>

#include "kdl/canonical.hpp"
#include "kdl/parse.hpp"

namespace {

struct Accepted {
    std::string text;
    std::string canonical;
};

class AcceptedTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTest, PrintsTheNormalisedDocument) {
    auto document = kdl::parse(GetParam().text);
    ASSERT_TRUE(document) << document.error().reason;
    EXPECT_EQ(kdl::to_canonical(*document), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(DifferentialRegressions, AcceptedTest,
                         testing::Values(
                             // Integers whose digits are all zeros, in every radix and with signs.
                             Accepted{"a 0x0 -0b00 +0o0_0 0x00_\n", "a 0 0 0 0\n"},
                             // A number ends where its digits end, so `;` after it ends the node.
                             Accepted{"a 0x89;b\n", "a 137\nb\n"},
                             Accepted{"a 0x1F;b 0o7;c 0b1;\n", "a 31\nb 7\nc 1\n"},
                             // An escaped backslash at the end of a line is not a whitespace escape.
                             Accepted{"a \"\"\"\n \\\\\n\"\"\"\n", "a \" \\\\\"\n"},
                             Accepted{"a \"\"\"\f \\\\\f\"\"\"", "a \" \\\\\"\n"},
                             Accepted{"a \"\"\"\n  x\\\\\n  \\ \"\"\"\n", "a \"x\\\\\"\n"}));

class RejectedTest : public testing::TestWithParam<std::string> {};

TEST_P(RejectedTest, FailsToParse) { EXPECT_FALSE(kdl::parse(GetParam())) << GetParam(); }

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(DifferentialRegressions, RejectedTest,
                         testing::Values(
                             // Text after a number's digits that is not a separator.
                             "a 0x1=2"s, "a 0x;;"s, "a 0x=1"s,
                             // A closing line holding an escaped backslash.
                             "a \"\"\"\n\\\\ \"\"\""s, "a \"\"\"\n  x\n \\\\ \"\"\""s,
                             "a \"\"\"\n \\\\\n  \"\"\""s,
                             // Node names that look like numbers.
                             ".5 a"s, "-.5 a"s, "+.5 a"s, "0x a"s, "0o a"s, "0b a"s,
                             // Disallowed code points, wherever they stand after a leading BOM.
                             "a\0"s, "a\x01"s, "a \"\b\""s, "a #\"\x1f\"#"s, "a //\b\n"s, "a /* \x1f */"s,
                             "a\xEF\xBB\xBF"s, ".\xEF\xBB\xBF"s, "a \"\xE2\x80\xAE\""s));

}  // namespace
