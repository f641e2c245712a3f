/*
 * Checks how UTF-8 text is validated, repaired and tested for being blank. Bad bytes are written
 * as hex escapes, and the expected index and length are in bytes, not characters.
 */
#include "utf8.hpp"

#include <gtest/gtest.h>

namespace zolva::utf8 {
namespace {

TEST(Utf8, FindsTheFirstInvalidSequenceWhereverItStands) {
    struct Case {
        std::string bytes;
        std::optional<std::string> description;
    };
    // The length covers the bytes that could still have begun a character: F0 9F 98 before an `x`
    // counts as 3, E2 before 28 as 1. ED A0 would begin a surrogate, so ED stands alone as
    // invalid. A sequence cut off by the end of the text is called incomplete instead.
    const Case cases[] = {
        {"", std::nullopt},
        {"plain ascii text longer than eight bytes", std::nullopt},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", std::nullopt},
        {"0123456789abcdef\xFF", "invalid utf-8 sequence of 1 bytes from index 16"},
        {"ab\xE2\x28\xA1", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"ab\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 2"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"0123456789\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 10"},
    };
    for (const auto& c : cases) {
        auto invalid = first_invalid(c.bytes);
        // When the two disagree the test ends here, so the description is not read while empty.
        ASSERT_EQ(invalid.has_value(), c.description.has_value()) << c.bytes;
        if (invalid) {
            EXPECT_EQ(describe(*invalid), *c.description);
        }
    }
}

// FF and FE can begin nothing and get one U+FFFD each, while the three bytes F0 9F 98 together get
// one.
TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
    EXPECT_EQ(decode_lossy("0123456789 ok \xC3\xA9"), "0123456789 ok \xC3\xA9");
    // The literal is split because a `b` right after \xFE would be read as another hex digit.
    EXPECT_EQ(decode_lossy("a\xFF\xFE"
                           "b"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decode_lossy("long ascii prefix \xF0\x9F\x98 tail"), "long ascii prefix \xEF\xBF\xBD tail");
    EXPECT_EQ(decode_lossy("end\xE2\x80"), "end\xEF\xBF\xBD");
}

// The empty text counts as white, and a broken or cut-off sequence does not, even after a space.
TEST(Utf8, TellsATextOfNothingButWhiteSpace) {
    struct Case {
        std::string bytes;
        bool white;
    };
    const Case cases[] = {
        {"", true},
        {" \t\n\v\f\r", true},
        {"\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF"
         "\xE2\x81\x9F\xE3\x80\x80",
         true},
        {"\n\n}", false},
        {"type Todo {}", false},
        {"\xE2\x80\x8B", false},  // a zero-width space is no white space
        {"\xEF\xBB\xBF", false},  // nor is a byte order mark
        {" \xE2\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(only_white_space(c.bytes), c.white) << c.bytes;
}

}  // namespace
}  // namespace zolva::utf8
