#include "excerpt.hpp"

#include <gtest/gtest.h>

namespace zolva::process {
namespace {

const std::size_t kKept = Excerpt::kKept;

std::string left_out(std::size_t count) { return "[… " + std::to_string(count) + " bytes left out …]\n"; }

TEST(Excerpt, KeepsAStreamThatFitsInItsTwoEndsWhole) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kKept, kKept + 1, 2 * kKept}) {
        std::string stream;
        for (std::size_t i = 0; i < size; ++i) stream += static_cast<char>('a' + i % 26);
        EXPECT_EQ(excerpt_of(stream), stream) << size;
    }
}

// However the stream arrives, in one piece or in small ones, the ends and the count are the same.
TEST(Excerpt, QuotesTheEndsOfALongerStreamAroundTheCountOfTheRest) {
    const std::string head(kKept, 'h'), middle(100'000, 'm'), tail(kKept, 't');
    const std::string expected = head + "\n" + left_out(middle.size()) + tail;
    EXPECT_EQ(excerpt_of(head + middle + tail), expected);
    for (std::size_t piece : {1, 7, 4096, 65536}) {
        const std::string stream = head + middle + tail;
        Excerpt excerpt;
        for (std::size_t at = 0; at < stream.size(); at += piece) excerpt.append(stream.substr(at, piece));
        EXPECT_EQ(excerpt.text(), expected) << piece;
    }
}

TEST(Excerpt, PutsTheCountOnALineOfItsOwn) {
    const std::string head = std::string(kKept - 1, 'h') + "\n";
    EXPECT_EQ(excerpt_of(head + "m" + std::string(kKept, 't')), head + left_out(1) + std::string(kKept, 't'));
}

// A character cut by either end is left out with the middle.
TEST(Excerpt, SplitsNoCharacter) {
    struct Case {
        std::string head_end, tail_start;  // the bytes about each cut
        std::size_t cut_off;               // bytes of them that are left out
    };
    const Case cases[] = {
        {"a\xC3", "\xA9z", 2},          // é
        {"a\xE2\x82", "\xACz", 3},      // €
        {"a\xF0\x9F", "\x98\x80z", 4},  // 😀
        {"a\xF0\x9F\x98", "\x80z", 4}, {"\xC3\xA9", "\xE2\x82\xAC", 0},
    };
    for (const auto& c : cases) {
        const std::string head = std::string(kKept - c.head_end.size(), 'h') + c.head_end;
        const std::string tail = c.tail_start + std::string(kKept - c.tail_start.size(), 't');
        const std::string shown_head =
            head.substr(0, head.size() - (c.cut_off > 0 ? c.head_end.size() - 1 : 0));
        const std::string shown_tail = tail.substr(c.cut_off > 0 ? c.tail_start.size() - 1 : 0);
        EXPECT_EQ(excerpt_of(head + "mm" + tail), shown_head + "\n" + left_out(2 + c.cut_off) + shown_tail)
            << c.head_end;
    }
}

}  // namespace
}  // namespace zolva::process
