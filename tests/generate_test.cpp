// The built zolva-generate, run in a fresh directory: configuration, base directory, the error report
// and the target list.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Holds one function, one context and one type, so a run logs "1 function(s), 1 context group(s),
// 1 type(s)"; the channel is not part of that count. Its presence decides whether a run of react
// also gets the channels target.
constexpr std::string_view kIrWithChannel = R"kdl(
type User {
    struct {
        field id { primitive integer; }
    }
}
function get_user {
    camel getUser
    output User
}
context session
channel chat {
    pascal-name Chat
}
)kdl";

// With no channel declared, a run of react stays at stage1 and react. A test that swaps this text
// for the other one changes the expected target list.
constexpr std::string_view kIrWithoutChannel = R"kdl(
type Pong {
    alias { primitive string; }
}
function ping {
    camel ping
    output Pong
}
)kdl";

// Compared with the last line of a run that ends with status 0, so anything logged after it fails
// those tests.
const std::string kComplete = "[zolva] Generation complete.";

// The comparison is plain text, so callers must pass the full path the program builds: the base
// directory joined with the name given to --from-json, not that name alone.
std::string reading_line(const fs::path& ir_path) { return "[zolva] Reading IR from " + ir_path.string(); }

// The relative paths that "-> " lines name, in order.
Lines logged_files(const std::string& err) {
    // A line such as "[zolva] stage1 -> functions/ping.ts" yields "functions/ping.ts": the 4 added
    // to the arrow's position is the length of " -> ". Lines without the "[zolva] " prefix, such
    // as those of an error report, are passed over.
    Lines files;
    for (const std::string& line : lines_of(err))
        if (auto arrow = line.find(" -> "); line.starts_with("[zolva] ") && arrow != std::string::npos)
            files.push_back(line.substr(arrow + 4));
    return files;
}

// The log names files in the order they are written, for example types.ts before
// functions/ping.ts, while files_under is compared with sorted lists. The argument is taken by
// value, so the caller's list keeps its order.
Lines sorted(Lines lines) {
    std::ranges::sort(lines);
    return lines;
}

TEST(Generate, WithoutConfigurationOrIrFileFailsAtOnce) {
    TempDir dir;
    Outcome run = run_generate({}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The first line repeats the name as the program knows it, while the hint shows the absolute
    // path. The expected path is made canonical because the temporary directory may itself be
    // reached through a symbolic link.
    EXPECT_EQ(run.err,
              "Error: config not found: zolva.toml (pass --from-json to skip fetch)\nHint: looked for " +
                  (fs::canonical(dir.path()) / "zolva.toml").string() +
                  "; run where the configuration file is, or name it with -c\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_under(dir.path()), Lines{});
}

// A check that would check nothing fails, with or without a configuration file; a normal run of no
// target still passes.
TEST(Generate, ACheckOfNoTargetFails) {
    TempDir temp;
    // The hint of the first case prints an absolute path, so the directory is made canonical
    // before it goes into the expected text.
    const fs::path dir = fs::canonical(temp.path());
    write_text(dir / "ir.kdl", kIrWithChannel);
    write_text(dir / "empty.toml", "targets = []\n");
    const std::string failure = "Error: nothing to check: the run has no target that writes a file";
    // Both cases end with an empty target list but by different routes, and the hint must tell
    // them apart. In the first, the named file does not exist and the built-in configuration steps
    // in; in the second, a real file lists no targets.
    const struct {
        Lines args;
        std::string hint;
    } cases[] = {
        {{"-c", "zolva.tml", "--from-json", "ir.kdl", "--check", "--prune"},
         "Hint: no configuration file at " + (dir / "zolva.tml").string() +
             ", so the built-in configuration, which lists no targets, was used"},
        {{"-c", "empty.toml", "--from-json", "ir.kdl", "--check"},
         "Hint: list the targets in `targets` or with -t"},
    };
    for (const auto& one : cases) {
        Outcome run = run_generate(one.args, dir);
        EXPECT_EQ(run.status, 1) << one.hint;
        const Lines lines = lines_of(run.err);
        // The next line steps back two from the end, which is undefined on a shorter list, so this
        // has to stop the test first. Only the last two lines are compared because log lines come
        // before the error.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{failure, one.hint}));
    }
    // The same empty list without --check: having no target is an error only when a check was
    // asked for.
    Outcome normal = run_generate({"-c", "empty.toml", "--from-json", "ir.kdl"}, dir);
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(lines_of(normal.err).back(), "[zolva] Generation complete.");
}

TEST(Generate, WithoutConfigurationUsesTheDefaultAndTheCurrentDirectory) {
    TempDir dir;
    write_text(dir.path() / "ir-fixture", kIrWithChannel);
    Outcome run = run_generate({"--from-json", "ir-fixture"}, dir.path());
    EXPECT_EQ(run.status, 0);
    // Comparing the whole log shows that no file line and no warning appears. "Targets: " ends in
    // a space because the list after it is empty.
    EXPECT_EQ(lines_of(run.err), (Lines{reading_line(dir.path() / "ir-fixture"),
                                        "[zolva] Loaded 1 function(s), 1 context group(s), 1 type(s)",
                                        "[zolva] Targets: ", kComplete}));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_under(dir.path()), Lines{"ir-fixture"});
}

// Only the target comes from the command line here. The output directory is left to the built-in
// default, which puts the files right beside the IR file.
TEST(Generate, WithoutConfigurationWritesIntoTheCurrentDirectory) {
    TempDir dir;
    write_text(dir.path() / "ir-fixture", kIrWithChannel);
    Outcome run = run_generate({"--from-json", "ir-fixture", "--target", "stage1"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    Lines lines = lines_of(run.err);
    // Guards the fixed index below: the lines before the target list are the one for reading the
    // IR and the one with the counts.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "[zolva] Targets: stage1");
    EXPECT_EQ(lines.back(), kComplete);
    Lines written = logged_files(run.err);
    EXPECT_NE(std::ranges::find(written, "types.ts"), written.end());
    EXPECT_NE(std::ranges::find(written, "index.ts"), written.end());
    // The IR file lies in the output directory too. With it added, equality works both ways: each
    // logged file exists, and nothing exists that was not logged.
    written.push_back("ir-fixture");
    EXPECT_EQ(files_under(dir.path()), sorted(written));
}

// Relative paths are taken from the configuration file's directory, not the current one.
TEST(Generate, ConfigurationInASubdirectoryIsTheBase) {
    TempDir dir;
    write_text(dir.path() / "sub/zolva.toml", "output = 'gen'\ntargets = ['stage1']\n");
    write_text(dir.path() / "sub/ir-fixture", kIrWithChannel);
    // The program is started one level above the configuration, so "ir-fixture" is found only if
    // it is looked up in sub.
    Outcome run = run_generate({"--config", "sub/zolva.toml", "--from-json", "ir-fixture"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.err).front(), reading_line(dir.path() / "sub/ir-fixture"));
    Lines expected{"sub/ir-fixture", "sub/zolva.toml"};
    for (const std::string& file : logged_files(run.err)) expected.push_back("sub/gen/" + file);
    // Without this the test could pass on a run that logs and writes nothing, since the expected
    // list would then hold just the two input files.
    EXPECT_GT(expected.size(), 2u);
    EXPECT_EQ(files_under(dir.path()), sorted(expected));
    EXPECT_EQ(run.out, "");
}

TEST(Generate, OutputOptionResolvesAgainstTheBaseUnlessAbsolute) {
    TempDir dir, elsewhere;
    write_text(dir.path() / "sub/zolva.toml", "output = 'gen'\ntargets = ['stage1']\n");
    write_text(dir.path() / "sub/ir.kdl", kIrWithoutChannel);
    // "other" lands in sub/other, beside the configuration file, although the program runs in the
    // parent directory.
    Outcome relative =
        run_generate({"-c", "sub/zolva.toml", "--from-json", "ir.kdl", "-o", "other"}, dir.path());
    ASSERT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "sub/other/types.ts"));
    Outcome absolute = run_generate(
        {"-c", "sub/zolva.toml", "--from-json", "ir.kdl", "-o", elsewhere.path().string()}, dir.path());
    ASSERT_EQ(absolute.status, 0) << absolute.err;
    EXPECT_TRUE(fs::is_regular_file(elsewhere.path() / "types.ts"));
    // The option replaces the configured output instead of adding to it, so neither run may create
    // gen.
    EXPECT_FALSE(fs::exists(dir.path() / "sub/gen"));
}

TEST(Generate, SymbolicLinkToTheConfigurationResolvesAgainstItsTarget) {
    TempDir dir;
    write_text(dir.path() / "real/zolva.toml", "output = 'gen'\ntargets = ['stage1']\n");
    write_text(dir.path() / "real/ir-fixture", kIrWithChannel);
    fs::create_directories(dir.path() / "link");
    // The link's text is relative to the folder that holds the link, hence the "../". No IR file
    // is put in that folder, so the run can succeed only if the base is the directory of the
    // link's target.
    fs::create_symlink("../real/zolva.toml", dir.path() / "link/zolva.toml");
    Outcome run = run_generate({"--config", "link/zolva.toml", "--from-json", "ir-fixture"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.err).front(), reading_line(dir.path() / "real/ir-fixture"));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "real/gen/types.ts"));
    EXPECT_EQ(files_under(dir.path() / "link"), Lines{"zolva.toml"});  // the link alone
}

TEST(Generate, BrokenConfigurationStopsARunWithAnIrFile) {
    TempDir dir;
    write_text(dir.path() / "zolva.toml", "output = \"gen\" 3\n");
    write_text(dir.path() / "ir-fixture", kIrWithChannel);
    Outcome run = run_generate({"--from-json", "ir-fixture"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // Column 16 is the stray 3: `output = ` takes columns 1 to 9, the quoted value 10 to 14 and a
    // space 15. The caret must stand under that column, so the spaces in the expected text matter.
    EXPECT_EQ(run.err,
              "Error: parsing TOML: zolva.toml\n"
              "\n"
              "Caused by:\n"
              "    TOML parse error at line 1, column 16\n"
              "      |\n"
              "    1 | output = \"gen\" 3\n"
              "      |                ^\n"
              "    Error while parsing key-value pair: expected a comment or whitespace, saw '3'\n");
    EXPECT_EQ(run.out, "");
    // A file that is present but broken does not fall back to the built-in configuration, even
    // though the IR file alone would be enough for a run.
    EXPECT_FALSE(fs::exists(dir.path() / "gen"));
}

TEST(Generate, ConfigurationRejectedByDecodingNamesTheField) {
    TempDir dir;
    write_text(dir.path() / "zolva.toml", "[source.fastapi]\ncwd = 'x'\n");
    // No file named "ir" exists, yet the report is about the configuration and has no line about
    // reading the IR: the configuration is decoded first.
    Outcome run = run_generate({"--from-json", "ir"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Error: parsing TOML: zolva.toml\n"
              "\n"
              "Caused by:\n"
              "    TOML parse error at line 1, column 1\n"
              "      |\n"
              "    1 | [source.fastapi]\n"
              "      | ^\n"
              "    missing field `module`\n");
}

TEST(Generate, FilesThatAreNotUtf8AreRefused) {
    TempDir dir;
    // The byte C3 opens a two-byte sequence, but "(" cannot continue one, so the text is invalid
    // in the middle and not merely cut short.
    write_text(dir.path() / "sub/zolva.toml", "output = '\xc3('\n");
    Outcome config = run_generate({"-c", "sub/zolva.toml"}, dir.path());
    EXPECT_EQ(config.status, 1);
    EXPECT_EQ(
        config.err,
        "Error: reading config: sub/zolva.toml\n\nCaused by:\n    stream did not contain valid UTF-8\n");
    // The byte FF never occurs in UTF-8. This run names no configuration and the one in sub is not
    // in the current directory, so the broken file above does not get in the way and the IR is
    // reached.
    write_text(dir.path() / "ir.kdl", "function \xff {}\n");
    Outcome ir = run_generate({"--from-json", "ir.kdl"}, dir.path());
    const fs::path ir_path = dir.path() / "ir.kdl";
    EXPECT_EQ(ir.status, 1);
    // The IR error shows the full path, whereas the configuration error above shows the path as it
    // was typed.
    EXPECT_EQ(lines_of(ir.err), (Lines{reading_line(ir_path), "Error: read " + ir_path.string(), "",
                                       "Caused by:", "    stream did not contain valid UTF-8"}));
}

TEST(Generate, MissingIrFileReportsOneCause) {
    TempDir dir;
    Outcome run = run_generate({"--from-json", "absent.kdl"}, dir.path());
    const fs::path ir_path = dir.path() / "absent.kdl";
    EXPECT_EQ(run.status, 1);
    // A single cause is printed without a number; the numbers appear only from two causes on.
    EXPECT_EQ(run.err, reading_line(ir_path) + "\nError: read " + ir_path.string() +
                           "\n\nCaused by:\n    No such file or directory (os error 2)\n");
    EXPECT_EQ(run.out, "");
}

TEST(Generate, IrReaderErrorShowsItsCause) {
    TempDir dir;
    // The value 42 is well-formed KDL but a number, so the text parses and the failure comes from
    // the reader, which wants a string there.
    write_text(dir.path() / "ir.kdl", "function make {\n    camel 42\n}\n");
    Outcome run = run_generate({"--from-json", "ir.kdl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err),
              (Lines{reading_line(dir.path() / "ir.kdl"), "Error: camel: requires a string argument", "",
                     "Caused by:", "    node \"camel\": positional argument is not a string"}));
}

// The export command's output goes through the reader too, under one more context: two causes.
TEST(Generate, ExportedIrErrorNumbersItsCauses) {
    TempDir dir;
    // The command finds bad.kdl by its bare name, so it has to run in the project directory. The
    // module is given because decoding fails without it.
    write_text(dir.path() / "zolva.toml",
               "[source.fastapi]\nmodule = 'app'\ncommand = ['sh', '-c', 'cat bad.kdl']\n");
    write_text(dir.path() / "bad.kdl", "function make {\n    camel 42\n}\n");
    Outcome run = run_generate({}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The message that heads the report when the same IR is read from a file becomes cause 0 here,
    // below the added context, and its own cause moves to 1.
    EXPECT_EQ(lines_of(run.err),
              (Lines{"[zolva] Fetching schema...", "Error: parsing Zolva IR from backend KDL output", "",
                     "Caused by:", "    0: camel: requires a string argument",
                     "    1: node \"camel\": positional argument is not a string"}));
    EXPECT_EQ(run.out, "");
}

// The name gives no legal identifier, so the target is refused before it writes anything.
TEST(Generate, NameLeadingAboveTheOutputDirectoryIsRefused) {
    TempDir dir;
    write_text(dir.path() / "ir.kdl", "context \"../../escape\"\n");
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "out/api"}, dir.path());
    EXPECT_EQ(run.status, 1);
    Lines lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 4u);
    // The legal-name check sees the name after conversion: "../../escape" loses its dots but keeps
    // both slashes, giving "fetch//escapeContext", and a slash cannot stand in an identifier. The
    // lines before the last four are the ordinary log.
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
              (Lines{"Error: cannot generate target stage1", "", "Caused by:",
                     "    context group \"../../escape\" becomes \"fetch//escapeContext\", which is not a "
                     "legal name"}));
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

// One --target value and what the run must make of it. The list as logged and the passes as
// carried out are kept apart, because a name can be listed and still have no emitter.
struct Expansion {
    std::string name;
    std::string target;
    // Chooses which of the two IR texts the run reads, and so whether there is a channel that can
    // extend the list.
    bool with_channels;
    std::string targets_line;
    Lines passes;  // each target's name, or "WARN <name>" for one without an emitter, in order
};

// Test names stay readable and the same from run to run.
void PrintTo(const Expansion& expansion, std::ostream* out) { *out << expansion.name; }

// The target passes as the log shows them: one entry per run of lines of one target.
Lines passes_in(const Lines& lines) {
    // The 22 is the length of "[zolva] WARN: target '" and the 8 that of "[zolva] ". So "[zolva]
    // stage1 -> types.ts", with its arrow at 14, gives the six characters "stage1", and a warning
    // about '' gives "WARN " with nothing after it.
    Lines passes;
    for (const std::string& line : lines) {
        std::string pass;
        if (line.starts_with("[zolva] WARN: target '"))
            pass = "WARN " + line.substr(22, line.rfind('\'') - 22);
        else if (auto arrow = line.find(" -> "); arrow != std::string::npos)
            pass = line.substr(8, arrow - 8);
        // Lines of neither kind leave the pass empty and are skipped. Repeats in a row fold into
        // one entry, since a target logs a line per file, but warnings are not folded: a target
        // warned about twice shows up twice.
        if (!pass.empty() && (passes.empty() || passes.back() != pass || pass.starts_with("WARN")))
            passes.push_back(pass);
    }
    return passes;
}

class TargetList : public ::testing::TestWithParam<Expansion> {};

TEST_P(TargetList, IsCompletedLoggedAndGeneratedInOrder) {
    const Expansion& expansion = GetParam();
    TempDir dir;
    write_text(dir.path() / "ir.kdl", expansion.with_channels ? kIrWithChannel : kIrWithoutChannel);
    Outcome run =
        run_generate({"--from-json", "ir.kdl", "--target", expansion.target, "-o", "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    Lines lines = lines_of(run.err);
    // A run without any target still logs four lines: the IR path, the counts, the target list and
    // the completion. The fixed index below relies on that.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], expansion.targets_line);
    EXPECT_EQ(lines.back(), kComplete);
    EXPECT_EQ(passes_in(lines), expansion.passes);
    EXPECT_EQ(run.out, "");
}

// The front-end targets bring stage1 in at the front. React also appends channels when the IR has
// one, unless it is already listed, in which case it keeps its place; vue and svelte do not append
// it. "React" matches nothing, so it gets a warning and no stage1. Spaces around names are
// dropped, and a trailing comma leaves an empty name that is listed and warned about.
INSTANTIATE_TEST_SUITE_P(
    Expansions, TargetList,
    ::testing::Values(
        Expansion{"ReactWithChannels",
                  "react",
                  true,
                  "[zolva] Targets: stage1, react, channels",
                  {"stage1", "react", "channels"}},
        Expansion{
            "ReactWithoutChannels", "react", false, "[zolva] Targets: stage1, react", {"stage1", "react"}},
        Expansion{"ChannelsBeforeReact",
                  "channels, react",
                  true,
                  "[zolva] Targets: stage1, channels, react",
                  {"stage1", "channels", "react"}},
        Expansion{"VueAndSvelte",
                  "vue,svelte",
                  true,
                  "[zolva] Targets: stage1, vue, svelte",
                  {"stage1", "vue", "svelte"}},
        Expansion{"CaseSensitive", "React", true, "[zolva] Targets: React", {"WARN React"}},
        Expansion{"Trimmed", " python , rust ", false, "[zolva] Targets: python, rust", {"python", "rust"}},
        Expansion{"TrailingComma", "python,", false, "[zolva] Targets: python, ", {"python", "WARN "}}),
    [](const ::testing::TestParamInfo<Expansion>& info) { return info.param.name; });

TEST(Generate, EmptyTargetNameGetsTheWarningWithTwoApostrophes) {
    TempDir dir;
    // An empty IR file is valid and gives a model with zero of everything.
    write_text(dir.path() / "ir.kdl", "");
    Outcome run = run_generate({"--from-json", "ir.kdl", "--target", ""}, dir.path());
    EXPECT_EQ(run.status, 0);
    // An empty --target is a list of one empty name, not an empty list. The "Targets: " line looks
    // the same as in a run with no target, and only the warning tells them apart.
    EXPECT_EQ(lines_of(run.err),
              (Lines{reading_line(dir.path() / "ir.kdl"),
                     "[zolva] Loaded 0 function(s), 0 context group(s), 0 type(s)", "[zolva] Targets: ",
                     "[zolva] WARN: target '' has no emitter yet (Phase 2 scaffold)", kComplete}));
}

// Two functions whose Python methods coincide: the Python client is refused before it writes a file,
// and the earlier target's files stay.
// The earlier target's files are logged as written to their temporary files, and none of them is put in
// place: the run leaves the tree as it found it.
TEST(Generate, TargetWhoseNamesCollideIsRefusedBeforeItWrites) {
    TempDir dir;
    // The two camel names differ, so stage1 can write getUser.ts and fetchUser.ts. The Python
    // method comes from the function name instead, and both getUser and get_user turn into
    // call_get_user.
    write_text(dir.path() / "ir.kdl",
               "type User { struct; }\n"
               "function getUser {\n    camel getUser\n    output User\n}\n"
               "function get_user {\n    camel fetchUser\n    output User\n}\n");
    Outcome run =
        run_generate({"--from-json", "ir.kdl", "--target", "stage1,python", "-o", "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    Lines lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(
        Lines(lines.end() - 4, lines.end()),
        (Lines{"Error: cannot generate target python", "", "Caused by:",
               "    function \"getUser\" and function \"get_user\" both become \"call_get_user\" in class "
               "ZolvaClient"}));
    // Shows that stage1 had run to its end before python was refused, which is what gives the
    // check of the untouched directory its meaning.
    EXPECT_EQ(logged_files(run.err),
              (Lines{"types.ts", "functions/getUser.ts", "functions/fetchUser.ts", "index.ts"}));
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

}  // namespace
}  // namespace zolva::e2e
