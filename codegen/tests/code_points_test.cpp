#include "emit/code_points.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolva::emit {
namespace {

// The ASCII shortcut must give ICU's own answers.
TEST(IdentifierProperty, AgreesWithIcuOnAscii) {
    for (UProperty property : {UCHAR_ID_START, UCHAR_ID_CONTINUE, UCHAR_XID_START, UCHAR_XID_CONTINUE})
        for (UChar32 c = 0; c < 0x80; ++c)
            EXPECT_EQ(has_identifier_property(c, property),
                      static_cast<bool>(u_hasBinaryProperty(c, property)))
                << "code point " << c << ", property " << property;
    EXPECT_TRUE(has_identifier_property(0xE9, UCHAR_XID_START));  // é
    EXPECT_FALSE(has_identifier_property(-1, UCHAR_ID_CONTINUE));
}

// Texts are read a word at a time: a byte past ASCII is found wherever it stands, at every length.
TEST(IsAscii, FindsAByteAboveAsciiAtEveryPlace) {
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string ascii(size, '~');
        EXPECT_TRUE(is_ascii(ascii)) << size << " bytes";
        for (std::size_t at = 0; at < size; ++at) {
            std::string text = ascii;
            text[at] = '\x80';
            EXPECT_FALSE(is_ascii(text)) << "byte " << at << " of " << size;
        }
    }
    EXPECT_FALSE(is_ascii("caf\xC3\xA9"));
}

// The first code point must start an identifier, the others continue it; text that is not UTF-8 is none.
TEST(IdentifierText, TestsTheFirstCodePointAndTheOthersApart) {
    const auto starts = [](UChar32 c) { return c == 'a' || c == 0xE9; };
    const auto continues = [](UChar32 c) { return c == 'a' || c == '1'; };
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"a", true},
        {"a1a", true},
        {"\xC3\xA9"
         "1",
         true},
        {"", false},
        {"1", false},
        {"aa\xC3\xA9", false},
        {"a\xC3", false},
        {"\xFF", false},
        {"a1b", false},
    };
    for (const auto& [text, legal] : cases)
        EXPECT_EQ(is_identifier_text(text, +starts, +continues), legal) << text;
}

}  // namespace
}  // namespace zolva::emit
