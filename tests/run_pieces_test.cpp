// The run's pieces, called directly: target lists, generated-path checks, file writing and what a
// watching run looks at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "e2e_support.hpp"
#include "run.hpp"
#include "stop_signals.hpp"
#include "watch.hpp"

namespace zolva_generate {
namespace {

namespace fs = std::filesystem;
using zolva::e2e::files_under;
using zolva::e2e::read_text;
using zolva::e2e::TempDir;
using zolva::e2e::write_text;
using zolva::emit::EmittedFile;
using Names = std::vector<std::string>;

// Splitting comes first and trimming works on each piece, so a list with n commas gives n + 1
// names. " python , rust " is cut into " python " and " rust ", which then lose their outer
// spaces.
TEST(SplitTargets, SplitsAtCommasTrimsAndKeepsEmptyPieces) {
    EXPECT_EQ(split_targets("react"), Names{"react"});
    EXPECT_EQ(split_targets("a, b"), (Names{"a", "b"}));
    EXPECT_EQ(split_targets("a,,b"), (Names{"a", "", "b"}));
    // Text without a comma is one piece even when it is empty, so a caller gets one empty name
    // here and not an empty list.
    EXPECT_EQ(split_targets(""), Names{""});
    EXPECT_EQ(split_targets("python,"), (Names{"python", ""}));
    EXPECT_EQ(split_targets(" python , rust "), (Names{"python", "rust"}));
    EXPECT_EQ(split_targets("\t\n vue \r"), Names{"vue"});
    // The comma is the only separator. A semicolon or an inner space stays part of the name.
    EXPECT_EQ(split_targets("a;b c"), Names{"a;b c"});
}

TEST(SplitTargets, TrimsUnicodeWhiteSpaceOnly) {
    // U+3000 IDEOGRAPHIC SPACE, U+00A0 NO-BREAK SPACE and U+2029 PARAGRAPH SEPARATOR are white space;
    // U+200B ZERO WIDTH SPACE is not.
    EXPECT_EQ(split_targets("\u3000react\u00a0,\u2029svelte"), (Names{"react", "svelte"}));
    EXPECT_EQ(split_targets("\u200bvue"), Names{"\u200bvue"});
    // The letter takes two bytes in UTF-8, and both must survive when the spaces around it are
    // cut.
    EXPECT_EQ(split_targets(" \u00e9 "), Names{"\u00e9"});
}

// One row for complete_targets: the names asked for, whether there are channels, and the full list
// expected back in order.
struct Completion {
    Names given;
    bool has_channels;
    Names completed;
};

// Test names stay readable and the same from run to run.
void PrintTo(const Completion& completion, std::ostream* out) {
    // The brackets keep an empty name visible: "react", "react", "" prints as [react][react][].
    for (const auto& name : completion.given) *out << "[" << name << "]";
    *out << (completion.has_channels ? " with channels" : "");
}

class CompleteTargets : public ::testing::TestWithParam<Completion> {};

TEST_P(CompleteTargets, InsertsStage1AndAppendsChannels) {
    EXPECT_EQ(zolva::emit::complete_targets(GetParam().given, GetParam().has_channels), GetParam().completed);
}

// The rows pin these rules: stage1 goes to the front when react, vue or svelte is asked for and
// stage1 is nowhere in the list. If it is there already, it keeps its place, even after svelte.
// Channels is appended only when there are channels, react is asked for and channels is not yet
// listed, so vue with svelte gets none. Names match by exact case, so "React" adds nothing, and
// duplicates and empty names pass through.
INSTANTIATE_TEST_SUITE_P(
    Lists, CompleteTargets,
    ::testing::Values(Completion{{"react"}, true, {"stage1", "react", "channels"}},
                      Completion{{"react"}, false, {"stage1", "react"}},
                      Completion{{"channels", "react"}, true, {"stage1", "channels", "react"}},
                      Completion{{"vue", "svelte"}, true, {"stage1", "vue", "svelte"}},
                      Completion{{"svelte", "stage1", "react"}, false, {"svelte", "stage1", "react"}},
                      Completion{{"React", "VUE"}, true, {"React", "VUE"}},
                      Completion{{"python", "rust"}, true, {"python", "rust"}},
                      Completion{{"react", "react", ""}, true, {"stage1", "react", "react", "", "channels"}},
                      Completion{{}, true, {}}));

TEST(CheckEmittedPath, AcceptsRelativePathsInsideTheOutputDirectory) {
    // Only a component that is exactly two dots is a parent step. "a..b", "..c" and "..." are
    // ordinary names, and a leading "./" does no harm.
    for (std::string_view path :
         {"types.ts", "contexts/todo.ts", "src/a/b.rs", "./x.ts", "a..b/..c", "a/.../b"})
        EXPECT_TRUE(check_emitted_path(path).has_value()) << path;
}

TEST(CheckEmittedPath, RefusesAbsolutePathsParentComponentsAndNulBytes) {
    // The path is judged by its components as written, without resolving them: "a/.." is refused
    // although it leads back to the output directory itself. The NUL case gives its length of 6
    // because a plain literal would end at the NUL and hide it. The message shows that byte as a
    // backslash and a zero.
    const std::pair<std::string_view, std::string> refused[] = {
        {"/etc/passwd", "refusing to write outside the output directory: \"/etc/passwd\""},
        {"..", "refusing to write outside the output directory: \"..\""},
        {"../x.ts", "refusing to write outside the output directory: \"../x.ts\""},
        {"contexts/../../x.ts", "refusing to write outside the output directory: \"contexts/../../x.ts\""},
        {"a/..", "refusing to write outside the output directory: \"a/..\""},
        {std::string_view("a\0b.ts", 6),
         "refusing to write a generated path that contains a NUL byte: \"a\\0b.ts\""},
    };
    for (const auto& [path, message] : refused) {
        auto checked = check_emitted_path(path);
        ASSERT_FALSE(checked.has_value()) << path;
        EXPECT_EQ(checked.error().message, message);
        EXPECT_TRUE(checked.error().causes.empty());
    }
}

TEST(WriteEmittedFiles, CreatesParentsWritesExactBytesAndLogsEachFile) {
    TempDir dir;
    // Neither "gen" nor "api" exists yet, so the call has to create the output folder as well as
    // the folders below it.
    const fs::path out = dir.path() / "gen" / "api";
    std::ostringstream log;
    auto written = write_emitted_files(
        "stage1", {{"types.ts", "export {}\n"}, {"contexts/deep/todo.ts", std::string("a\0b\r\n", 5)}}, out,
        log);
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_EQ(log.str(), "[zolva] stage1 -> types.ts\n[zolva] stage1 -> contexts/deep/todo.ts\n");
    // The names are relative to the folder passed in and stand in name order, while the log above
    // follows the order in which the files were given.
    EXPECT_EQ(files_under(dir.path()), (Names{"gen/api/contexts/deep/todo.ts", "gen/api/types.ts"}));
    EXPECT_EQ(read_text(out / "types.ts"), "export {}\n");
    EXPECT_EQ(read_text(out / "contexts/deep/todo.ts"), std::string("a\0b\r\n", 5));
}

TEST(WriteEmittedFiles, TruncatesAndReplacesAnExistingFile) {
    TempDir dir;
    // The old text is longer than the new one, so a write that did not cut the file would leave a
    // visible tail.
    write_text(dir.path() / "index.ts", "a much longer text than the new one\n");
    std::ostringstream log;
    ASSERT_TRUE(write_emitted_files("stage1", {{"index.ts", "short\n"}}, dir.path(), log).has_value());
    EXPECT_EQ(read_text(dir.path() / "index.ts"), "short\n");
}

TEST(WriteEmittedFiles, CreatesWithPermissionsUnderTheFileCreationMask) {
    TempDir dir;
    // The mask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test. With 027, a folder's 0777 becomes 0750 and a file's 0666 becomes 0640.
    const mode_t previous = ::umask(027);
    std::ostringstream log;
    auto written = write_emitted_files("rust", {{"src/lib.rs", "\n"}}, dir.path(), log);
    ::umask(previous);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(fs::status(dir.path() / "src").permissions(), static_cast<fs::perms>(0750));
    EXPECT_EQ(fs::status(dir.path() / "src/lib.rs").permissions(), static_cast<fs::perms>(0640));
}

// The check comes first: nothing is created for a refused file, and the files before it are not put in
// place either.
TEST(WriteEmittedFiles, StopsAtARefusedPathWritingNothing) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    std::ostringstream log;
    auto written = write_emitted_files(
        "stage1", {{"types.ts", "t"}, {"contexts/../../escape.ts", "x"}, {"index.ts", "i"}}, out, log);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message,
              "refusing to write outside the output directory: \"contexts/../../escape.ts\"");
    // A log line does not mean that the file is in place: types.ts is logged when it is accepted,
    // before the second path is refused. The third file is never reached.
    EXPECT_EQ(log.str(), "[zolva] stage1 -> types.ts\n");
    EXPECT_EQ(files_under(dir.path()), Names{});
    EXPECT_FALSE(fs::exists(out));
}

TEST(WriteEmittedFiles, ReportsTheDirectoryThatCannotBeCreated) {
    TempDir dir;
    // A plain file takes the name that the generated folder needs.
    write_text(dir.path() / "blocker", "");
    std::ostringstream log;
    auto written = write_emitted_files("stage1", {{"blocker/todo.ts", "x"}}, dir.path(), log);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "mkdir " + (dir.path() / "blocker").string());
    EXPECT_EQ(written.error().causes, Names{"Not a directory (os error 20)"});
    EXPECT_EQ(log.str(), "");
}

TEST(WriteEmittedFiles, ReportsTheJoinedPathThatCannotBeWritten) {
    TempDir dir;
    // A folder stands where the second file should go. The first file is accepted and logged, yet
    // it must not remain after the failure.
    fs::create_directories(dir.path() / "react.tsx");
    std::ostringstream log;
    auto written = write_emitted_files("react", {{"first.ts", "1"}, {"react.tsx", "x"}}, dir.path(), log);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "write " + (dir.path() / "react.tsx").string());
    EXPECT_EQ(written.error().causes, Names{"Is a directory (os error 21)"});
    EXPECT_EQ(log.str(), "[zolva] react -> first.ts\n");
    EXPECT_EQ(files_under(dir.path()), Names{});
}

TEST(ReadTextFile, RefusesTextThatIsNotUtf8) {
    TempDir dir;
    // The byte 0xFF cannot occur anywhere in UTF-8.
    write_text(dir.path() / "ir.kdl", "type \xff\n");
    auto text = read_text_file(dir.path() / "ir.kdl");
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, "stream did not contain valid UTF-8");
}

TEST(ReadTextFile, ReportsTheSystemError) {
    TempDir dir;
    auto missing = read_text_file(dir.path() / "missing");
    ASSERT_FALSE(missing.has_value());
    // The message is the system's text alone and does not name the path.
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    auto directory = read_text_file(dir.path());
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message, "Is a directory (os error 21)");
}

// The handler writes to the one pipe of the one instance: a second while the first lives is a bug.
TEST(StopSignals, ASecondInstanceWhileOneLivesStopsTheProgram) {
    // EXPECT_DEATH runs this in a child process, so what it installs does not reach the other
    // tests.
    auto second_install = [] {
        auto first = StopSignals::install();
        auto second = StopSignals::install();
    };
    EXPECT_DEATH(second_install(), "check failed: g_write_fd == -1");
}

// The inner braces end the first instance. Its end must set g_write_fd back to -1, or the second
// install would stop the program.
TEST(StopSignals, OneMayFollowAnother) {
    { ASSERT_TRUE(StopSignals::install()); }
    EXPECT_TRUE(StopSignals::install());
}

struct Watched {
    std::string name;
    std::string config;
    bool from_json;
    std::vector<std::string> paths;  // below the project folder
    bool export_unwatched;
};

void PrintTo(const Watched& watched, std::ostream* out) { *out << watched.name; }

class WatchList : public ::testing::TestWithParam<Watched> {};

TEST_P(WatchList, TheConfigurationThenTheIrFileOrTheWatchPaths) {
    TempDir temp;
    // Links in the temporary path are resolved first, so the expected paths and the ones given to
    // watch_list start from the same form.
    const fs::path dir = fs::canonical(temp.path());
    write_text(dir / "sub/zolva.toml", GetParam().config);
    Cli cli;
    cli.config = dir / "sub/zolva.toml";
    // A relative IR path counts from the configuration's folder, so "../ir.kdl" seen from "sub" is
    // expected as "ir.kdl" in the project folder, with the parent step folded away.
    if (GetParam().from_json) cli.from_json = "../ir.kdl";
    // The qualified name is needed because the fixture above is also called WatchList and hides
    // the real type here.
    zolva_generate::WatchList earlier;
    earlier.paths = {dir / "earlier"};
    const zolva_generate::WatchList list = watch_list(cli, earlier);
    std::vector<fs::path> expected;
    // Paths compare component by component, so the trailing slash of "models/" counts and has to
    // be kept.
    for (const std::string& path : GetParam().paths) expected.push_back(dir / path);
    EXPECT_EQ(list.paths, expected);
    EXPECT_EQ(list.export_unwatched, GetParam().export_unwatched);
}

// The configuration itself comes first in every row. An IR file makes the watch paths irrelevant,
// and a path listed twice, as "app" is, appears once. A configuration that cannot be used falls
// back to the earlier paths, so watching goes on while it is being mended. Only a valid
// configuration without watch paths, and without an IR file, sets export_unwatched.
INSTANTIATE_TEST_SUITE_P(
    Sources, WatchList,
    ::testing::Values(Watched{"IrFile", "watch = [\"app\"]\n", true, {"sub/zolva.toml", "ir.kdl"}, false},
                      Watched{"WatchPaths",
                              "watch = [\"app\", \"../models/\", \"app\", \"schema.py\"]\n",
                              false,
                              {"sub/zolva.toml", "sub/app", "models/", "sub/schema.py"},
                              false},
                      Watched{"NoWatchPaths", "", false, {"sub/zolva.toml"}, true},
                      Watched{
                          "BrokenConfiguration", "watch = 1\n", false, {"sub/zolva.toml", "earlier"}, false}),
    [](const ::testing::TestParamInfo<Watched>& info) { return info.param.name; });

}  // namespace
}  // namespace zolva_generate
