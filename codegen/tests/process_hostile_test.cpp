// Export commands that flood both streams with hundreds of megabytes or close one of them early.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "backend_support.hpp"
#include "process.hpp"

namespace zolva::process {
namespace {

namespace fs = std::filesystem;
using testing::backend_fixture;

const std::string kLabel = "Test export";
// Counted in units of 2^20 bytes and per stream, so each stream carries 209715200 bytes.
constexpr int kMegabytes = 200;
constexpr std::size_t kChunk = 65536;

// Whether `text` is exactly what flood.py writes on one stream: 64 KiB chunks in order, each opening
// with the stream's name and number, padded with dots.
bool is_flood(std::string_view text, const char* name) {
    // Must come first: with the size fixed, the text divides into exactly 3200 chunks and the loop
    // leaves no tail unchecked.
    if (text.size() != static_cast<std::size_t>(kMegabytes) << 20) return false;
    for (std::size_t number = 0; number < text.size() / kChunk; ++number) {
        char head[32];
        // The length is where the padding starts. For "err" the header is `err 000000000` and a
        // newline, 14 characters, so the dots are checked from index 14.
        const int length = std::snprintf(head, sizeof head, "%s %09zu\n", name, number);
        const std::string_view chunk = text.substr(number * kChunk, kChunk);
        if (!chunk.starts_with(head) || chunk.find_first_not_of('.', length) != std::string_view::npos)
            return false;
    }
    return true;
}

TEST(RunSubprocessFlood, HundredsOfMegabytesOnBothStreamsArriveWhole) {
    // The last argument is the exit status. It has to be non-zero, since the streams are both
    // reported only for a failed command.
    auto failed =
        run_subprocess("python3", {backend_fixture("flood.py").string(), std::to_string(kMegabytes), "7"},
                       fs::current_path(), {}, kLabel);
    ASSERT_FALSE(failed);
    const std::string_view message = failed.error().message;
    const std::string_view head = "Test export failed (exit Some(7))\n--- stderr ---\n";
    const std::string_view middle = "\n--- stdout ---\n";
    const std::size_t stream = static_cast<std::size_t>(kMegabytes) << 20;
    // Fatal, because the slices below rely on these offsets.
    ASSERT_EQ(message.size(), head.size() + stream + middle.size() + stream);
    EXPECT_TRUE(message.starts_with(head));
    EXPECT_TRUE(is_flood(message.substr(head.size(), stream), "err"));
    EXPECT_EQ(message.substr(head.size() + stream, middle.size()), middle);
    EXPECT_TRUE(is_flood(message.substr(head.size() + stream + middle.size()), "out"));
}

TEST(RunSubprocessFlood, HundredsOfMegabytesOfStandardErrorAfterStandardOutputCloses) {
    auto failed =
        run_subprocess("python3", {backend_fixture("early_close.py").string(), std::to_string(kMegabytes)},
                       fs::current_path(), {}, kLabel);
    ASSERT_FALSE(failed);
    std::string expected = "Test export failed (exit Some(1))\n--- stderr ---\n";
    // Each line is 65536 bytes with its newline, and 16 of them make one megabyte.
    for (int line = 0; line < kMegabytes * 16; ++line) expected.append(65535, 'e').append("\n");
    expected += "\n--- stdout ---\n";
    // A plain comparison keeps a mismatch from printing hundreds of megabytes, as `EXPECT_EQ`
    // would.
    EXPECT_TRUE(failed.error().message == expected);
}

}  // namespace
}  // namespace zolva::process
