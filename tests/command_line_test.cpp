// The command line of the built zolva-generate: help and usage errors.
#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

using Lines = std::vector<std::string>;

// Compared as a whole line, so the wording and the dash must match the program's output byte for
// byte.
constexpr std::string_view kAbout = "Zolva code generator — consumes Zolva IR; emits typed clients.";
constexpr std::string_view kUsage = "Usage: zolva-generate [OPTIONS]";

TEST(CommandLine, HelpGoesToStandardOutput) {
    for (const char* flag : {"--help", "-h"}) {
        TempDir dir;
        // The test writes no zolva.toml, so help has to work without a config file in the working
        // directory.
        Outcome run = run_generate({flag}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        Lines lines = lines_of(run.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], kAbout);
        EXPECT_EQ(lines[1], kUsage);
        // Each text is sought in the raw output, so column widths may change freely, but a long
        // description is found only if it is printed unbroken on one line.
        for (std::string_view text :
             {"-c,--config CONFIG=zolva.toml", "Path to the codegen config file", "-o,--output OUTPUT",
              "Output directory (overrides `output` in config)", "-t,--target TARGET",
              "Comma-separated list of targets (overrides `targets` in config)", "--from-json FROM_JSON",
              "Read the IR from a JSON file instead of spawning the backend's schema-export command. The "
              "fixture path used by integration tests",
              "--check", "--prune", "--watch", "-V,--version"})
            EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
}

// After the options come the target names and where the guide is; an exclusion reads as a note.
TEST(CommandLine, HelpNamesTheTargetsAndTheGuide) {
    TempDir dir;
    Outcome run = run_generate({"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    const Lines lines = lines_of(run.out);
    // The iterator arithmetic below needs four lines; with fewer, end() - 4 would point before
    // begin().
    ASSERT_GE(lines.size(), 4u);
    // The blank line before the guide is one of the four compared, and anything printed after the
    // guide would shift them and fail here.
    EXPECT_EQ(
        Lines(lines.end() - 4, lines.end()),
        (Lines{"Targets: stage1, react, vue, svelte, channels, python, rust",
               "  react, vue and svelte bring stage1; react brings channels when the IR has channels", "",
               "Guide: man zolva-generate, or README.md and docs/ (configuration.md, targets.md, ir.md) in "
               "the zolva-generate sources"}));
    // The newline in the sought text pins the note in parentheses to the end of the description.
    EXPECT_NE(run.out.find("Write nothing; exit 1 when any generated file would change (not with --watch)\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("the paths of `watch` in config (not with --check)\n"), std::string::npos);
    EXPECT_EQ(run.out.find("Excludes"), std::string::npos);
}

struct Misuse {
    // gtest takes this as the last part of the test name, so it has to be unique in the list and
    // made of ASCII letters and digits.
    std::string name;
    std::vector<std::string> args;
    std::string mentioned;  // what the parser's message must name
};

// Test names stay readable and the same from run to run.
void PrintTo(const Misuse& misuse, std::ostream* out) { *out << misuse.name; }

class UsageError : public ::testing::TestWithParam<Misuse> {};

// A configuration that would fail if it were read shows that nothing is read.
TEST_P(UsageError, ExitsWithStatusTwoBeforeReadingAnything) {
    TempDir dir;
    write_text(dir.path() / "zolva.toml", "broken = \n");
    Outcome run = run_generate(GetParam().args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    Lines lines = lines_of(run.err);
    // One line of message and one of usage; the whole of standard error is shown if the count
    // differs.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_NE(lines[0].find(GetParam().mentioned), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], kUsage);
    // The config written above is the sole file left, so a refused command line creates no output.
    EXPECT_EQ(files_under(dir.path()), Lines{"zolva.toml"});
}

// RepeatedOutput gives the same value twice: the repetition itself is the error, not a conflict of
// values. MissingTargetValue passes -t yet expects the long name in the message. The literal in
// TargetNotUtf8 is split because a hex escape takes in all hex digits that follow, so the a and c
// of "act" would join it.
INSTANTIATE_TEST_SUITE_P(
    Misuses, UsageError,
    ::testing::Values(Misuse{"UnknownOption", {"--bogus"}, "--bogus"},
                      Misuse{"UnknownShortOption", {"-x", "--from-json", "ir"}, "-x"},
                      Misuse{"Positional", {"--from-json", "ir", "extra"}, "extra"},
                      Misuse{"MissingConfigValue", {"--config"}, "--config"},
                      Misuse{"MissingFromJsonValue", {"--from-json"}, "--from-json"},
                      Misuse{"MissingTargetValue", {"--from-json", "ir", "-t"}, "--target"},
                      Misuse{"RepeatedConfig", {"-c", "a.toml", "--config", "b.toml"}, "--config"},
                      Misuse{"RepeatedOutput", {"-o", "a", "-o", "a"}, "--output"},
                      Misuse{"RepeatedTarget", {"--target", "react", "-t", "vue"}, "--target"},
                      Misuse{"RepeatedFromJson", {"--from-json", "a", "--from-json", "b"}, "--from-json"},
                      Misuse{"WatchWithCheck", {"--from-json", "ir", "--watch", "--check"}, "--watch"},
                      Misuse{"TargetNotUtf8",
                             {"--from-json", "ir", "--target",
                              "re\xff"
                              "act"},
                             "--target"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return info.param.name; });

}  // namespace
}  // namespace zolva::e2e
