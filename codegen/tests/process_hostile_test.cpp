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

TEST(RunSubprocessFlood, HundredsOfMegabytesOfStandardOutputArriveWholeBesideAsMuchStandardError) {
    auto out =
        run_subprocess("python3", {backend_fixture("flood.py").string(), std::to_string(kMegabytes), "0"},
                       fs::current_path(), {}, kLabel);
    ASSERT_TRUE(out) << out.error().message.substr(0, 1000);
    EXPECT_TRUE(is_flood(*out, "out"));
}

// A failed export's report quotes both ends of each stream and counts the bytes between them.
TEST(RunSubprocessFlood, HundredsOfMegabytesOnBothStreamsAreCountedInTheReport) {
    auto failed =
        run_subprocess("python3", {backend_fixture("flood.py").string(), std::to_string(kMegabytes), "7"},
                       fs::current_path(), {}, kLabel);
    ASSERT_FALSE(failed);
    const std::string_view message = failed.error().message;
    const std::string left_out =
        "[… " + std::to_string((std::size_t{kMegabytes} << 20) - 2 * 8192) + " bytes left out …]\n";
    const std::string dots(8192 - 14, '.');
    EXPECT_EQ(message, "Test export failed (exit Some(7))\n--- stderr ---\nerr 000000000\n" + dots + "\n" +
                           left_out + std::string(8192, '.') + "\n--- stdout ---\nout 000000000\n" + dots +
                           "\n" + left_out + std::string(8192, '.'));
}

TEST(RunSubprocessFlood, HundredsOfMegabytesOfStandardErrorAfterStandardOutputCloses) {
    auto failed =
        run_subprocess("python3", {backend_fixture("early_close.py").string(), std::to_string(kMegabytes)},
                       fs::current_path(), {}, kLabel);
    ASSERT_FALSE(failed);
    const std::string line = std::string(65535, 'e') + "\n";
    EXPECT_EQ(failed.error().message,
              "Test export failed (exit Some(1))\n--- stderr ---\n" + line.substr(0, 8192) + "\n[… " +
                  std::to_string((std::size_t{kMegabytes} << 20) - 2 * 8192) + " bytes left out …]\n" +
                  line.substr(line.size() - 8192) + "\n--- stdout ---\n");
}

}  // namespace
}  // namespace zolva::process
