/*
 * Checks the exact text that kdl::to_canonical gives for parsed documents: which characters are
 * escaped, which strings lose their quotes, and how properties are ordered.
 */
#include "kdl/canonical.hpp"

#include <gtest/gtest.h>

#include "kdl/parse.hpp"

namespace {

std::string canonical(std::string_view text) {
    auto document = kdl::parse(text);
    EXPECT_TRUE(document) << text;
    // EXPECT_TRUE does not stop the test, so a failed parse must not be dereferenced. The empty
    // string then matches none of the expected outputs, which end in a newline.
    return document ? kdl::to_canonical(*document) : "";
}

TEST(CanonicalTest, WritesCharactersWithoutShortEscapeAsCodeEscapes) {
    EXPECT_EQ(canonical(R"(n "\u{7}\u{7F}\u{0B}\u{85}\u{2028}\u{FEFF}\u{200e}")"),
              "n \"\\u{7}\\u{7f}\\u{b}\\u{85}\\u{2028}\\u{feff}\\u{200e}\"\n");
    EXPECT_EQ(canonical(R"(n "\u{a0}é\s\"\\\b\f\n\r\t")"),
              "n \"\xC2\xA0\xC3\xA9 \\\"\\\\\\b\\f\\n\\r\\t\"\n");
}

TEST(CanonicalTest, QuotesStringsThatAreNotIdentifiers) {
    EXPECT_EQ(canonical(R"("" "a b" "1x" ".5" "-1" "true" "inf" "-inf" "a=b" "x" "+." "-a" ".a")"),
              "\"\" \"a b\" \"1x\" \".5\" \"-1\" \"true\" \"inf\" \"-inf\" \"a=b\" x +. -a .a\n");
}

TEST(CanonicalTest, WritesTypesChildrenAndSortedProperties) {
    EXPECT_EQ(canonical("(t)n z=1 (u)a a=(v)2 \"b c\"=3 {\n c { d; }\n e {}\n}\n"),
              "(t)n (u)a a=(v)2 \"b c\"=3 z=1 {\n    c {\n        d\n    }\n    e\n}\n");
    EXPECT_EQ(canonical("// nothing\n"), "\n");
}

}  // namespace
