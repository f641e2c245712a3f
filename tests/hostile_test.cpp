// The built zolva-generate against hostile input: names that would leave the output directory, a file
// system in the way, documents of absurd size and backends that misbehave. Every case ends with a
// report and status 1 (or succeeds), never a crash or a hang, and leaves nothing outside the output
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "backend_support.hpp"
#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing::report_excerpt;

const std::string kComplete = "[zolva] Generation complete.";

std::string system_error(int number) {
    return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

std::string reading_line(const fs::path& ir_path) { return "[zolva] Reading IR from " + ir_path.string(); }

// The report of a failure with exactly one cause, as lines.
Lines report(const std::string& message, const std::string& cause) {
    return {"Error: " + message, "", "Caused by:", "    " + cause};
}

Lines concat(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The lines a run of stage1 over an IR of that many functions, groups and types writes before its
// first file.
Lines stage1_opening(const fs::path& ir_path, int functions, int contexts, int types = 0) {
    return {reading_line(ir_path),
            "[zolva] Loaded " + std::to_string(functions) + " function(s), " + std::to_string(contexts) +
                " context group(s), " + std::to_string(types) + " type(s)",
            "[zolva] Targets: stage1"};
}

struct EscapingName {
    std::string name;
    std::string ir;
    std::string cause;  // why stage1 refuses the name
};

class EscapingNames : public ::testing::TestWithParam<EscapingName> {};

// A name that would lead a file out of the output directory gives no legal identifier either: the
// target is refused before any of its files is written.
TEST_P(EscapingNames, AreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path ir_path = dir.path() / "ir.kdl";
    write_text(ir_path, GetParam().ir);
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "out/api"}, dir.path());
    EXPECT_EQ(run.status, 1);
    const bool is_context = GetParam().ir.starts_with("context");
    EXPECT_EQ(lines_of(run.err), concat(stage1_opening(ir_path, !is_context, is_context, !is_context),
                                        report("cannot generate target stage1", GetParam().cause)));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

std::string function_named(const std::string& camel) {
    return "type Ok { struct; }\nfunction f {\n    camel \"" + camel + "\"\n    output Ok\n}\n";
}

std::string illegal(const std::string& item, const std::string& candidate) {
    return item + " becomes \"" + candidate + "\", which is not a legal name";
}

INSTANTIATE_TEST_SUITE_P(
    Names, EscapingNames,
    ::testing::Values(
        EscapingName{"ContextUp", "context \"../x\"\n", illegal("context group \"../x\"", "fetch/xContext")},
        EscapingName{"ContextUpTwice", "context \"a/../../x\"\n",
                     illegal("context group \"a/../../x\"", "fetchA///xContext")},
        EscapingName{"CamelUp", function_named("../../../x"), illegal("function \"f\"", "call///x")},
        EscapingName{"CamelFromAbsolute", function_named("/etc/passwd"),
                     illegal("function \"f\"", "call/etc/passwd")},
        EscapingName{"ContextAbsolute", "context \"/abs/x\"\n",
                     illegal("context group \"/abs/x\"", "fetch/abs/xContext")},
        EscapingName{"ContextNul", "context \"a\\u{0}b\"\n",
                     illegal("context group \"a\\0b\"", "fetchA\\0bContext")}),
    [](const ::testing::TestParamInfo<EscapingName>& info) { return info.param.name; });

// A name that would put a statement into types.ts is refused as an undeclared reference, for every
// target, before anything is written.
TEST(UndeclaredNames, StopTheRunBeforeAnyTargetWrites) {
    TempDir dir;
    const fs::path ir_path = dir.path() / "ir.kdl";
    write_text(ir_path,
               "type Z { struct { field a { ref \"string }\\nexport const pwned = 1\"; }; }; }\n"
               "function f { camel f; output Z; context shelf; }\n");
    Outcome run =
        run_generate({"--from-json", "ir.kdl", "-t", "stage1,react,python,rust", "-o", "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        lines_of(run.err),
        (Lines{reading_line(ir_path), "[zolva] Loaded 1 function(s), 0 context group(s), 1 type(s)",
               "Error: the IR refers to names it does not declare", "", "Caused by:",
               "    0: field \"a\" of type \"Z\" refers to type \"string }\\nexport const pwned = 1\", "
               "which the IR does not declare",
               "    1: function \"f\" belongs to context group \"shelf\", which the IR does not declare"}));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

struct Obstacle {
    std::string name;
    std::string blocker;      // a regular file put in the way, relative to the temporary directory
    std::string output;       // the --output value
    std::string context;      // the one context group's name
    bool types_logged;        // whether "types.ts" is logged, written to its temporary file, first
    std::string failed_op;    // "mkdir" or "write"
    std::string failed_path;  // relative to the temporary directory
    int error_number;
};

class Obstacles : public ::testing::TestWithParam<Obstacle> {};

TEST_P(Obstacles, StopTheRunWithTheSystemsError) {
    const Obstacle& obstacle = GetParam();
    TempDir dir;
    const fs::path ir_path = dir.path() / "ir.kdl";
    write_text(ir_path, "context \"" + obstacle.context + "\"\n");
    if (!obstacle.blocker.empty()) write_text(dir.path() / obstacle.blocker, "in the way\n");
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", obstacle.output}, dir.path());
    EXPECT_EQ(run.status, 1);
    Lines expected = stage1_opening(ir_path, 0, 1);
    if (obstacle.types_logged) expected.push_back("[zolva] stage1 -> types.ts");
    expected =
        concat(expected, report(obstacle.failed_op + " " + (dir.path() / obstacle.failed_path).string(),
                                system_error(obstacle.error_number)));
    EXPECT_EQ(lines_of(run.err), expected);
    EXPECT_EQ(run.out, "");
    // Nothing is put in place, and the folders the run made are gone again.
    Lines files{"ir.kdl"};
    if (!obstacle.blocker.empty()) files.push_back(obstacle.blocker);
    std::ranges::sort(files);
    EXPECT_EQ(files_under(dir.path()), files);
    if (!obstacle.blocker.empty()) {
        EXPECT_EQ(read_text(dir.path() / obstacle.blocker), "in the way\n");
    }
}

const std::string kLongName(300, 'c');

INSTANTIATE_TEST_SUITE_P(FileSystem, Obstacles,
                         ::testing::Values(Obstacle{"OutputIsAFile", "out", "out", "x", false, "mkdir", "out",
                                                    ENOTDIR},
                                           Obstacle{"OutputBelowAFile", "f", "f/deeper/out", "x", false,
                                                    "mkdir", "f/deeper/out", ENOTDIR},
                                           Obstacle{"ParentOfAFileIsAFile", "out/contexts", "out", "x", true,
                                                    "mkdir", "out/contexts", ENOTDIR},
                                           Obstacle{"DirectoryNameTooLong", "", "out/" + kLongName, "x",
                                                    false, "mkdir", "out/" + kLongName, ENAMETOOLONG}),
                         [](const ::testing::TestParamInfo<Obstacle>& info) { return info.param.name; });

// A generated file name longer than the file system takes is refused while planning, naming the item.
TEST(Obstacles, AFileNameTooLongIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path ir_path = dir.path() / "ir.kdl";
    write_text(ir_path, "context \"" + kLongName + "\"\n");
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err),
              concat(stage1_opening(ir_path, 0, 1),
                     {"Error: cannot generate target stage1", "", "Caused by:",
                      "    context group \"" + kLongName + "\" would write \"contexts/" + kLongName +
                          ".ts\", whose name is longer than the 255 bytes that file systems allow"}));
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

// The system would take the path only up to the NUL byte and create "out" instead.
TEST(ConfiguredOutput, WithANulByteIsRefusedBeforeAnythingIsCreated) {
    TempDir dir;
    write_text(dir.path() / "ir.kdl", "context \"x\"\n");
    write_text(dir.path() / "zolva.toml", "output = \"out\\u0000x\"\ntargets = [\"stage1\"]\n");
    Outcome run = run_generate({"--from-json", "ir.kdl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err),
              concat(stage1_opening(dir.path() / "ir.kdl", 0, 1),
                     report("mkdir " + dir.path().string() + "/out" + std::string(1, '\0') + "x",
                            system_error(EINVAL))));
    EXPECT_EQ(files_under(dir.path()), (Lines{"ir.kdl", "zolva.toml"}));
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST(HugeDocuments, NestingBeyondTheParsersLimitIsAParseError) {
    TempDir dir;
    std::string nested;
    for (int level = 0; level < 100000; ++level) nested += "a {";
    nested.append(100000, '}');
    write_text(dir.path() / "ir.kdl", nested);
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err), (Lines{reading_line(dir.path() / "ir.kdl"),
                                        "Error: KDL parse error: Failed to parse KDL document"}));
    EXPECT_EQ(files_under(dir.path()), Lines{"ir.kdl"});
}

TEST(HugeDocuments, AHundredMegabyteTypeNameIsWrittenWhole) {
    TempDir dir;
    const std::string name(100'000'000, 'N');
    write_text(dir.path() / "ir.kdl", "type \"" + name + "\" {\n    alias { primitive \"string\"; }\n}\n");
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 1000);
    EXPECT_EQ(lines_of(run.err).back(), kComplete);
    EXPECT_EQ(files_under(dir.path()), (Lines{"ir.kdl", "out/index.ts", "out/types.ts"}));
    EXPECT_NE(read_text(dir.path() / "out/types.ts").find(" " + name + " "), std::string::npos);
}

TEST(HugeDocuments, AMillionFieldsAreGenerated) {
    TempDir dir;
    std::string fields;
    for (int i = 0; i < 1'000'000; ++i) fields += "field f" + std::to_string(i) + " { primitive string; }\n";
    write_text(dir.path() / "ir.kdl", "type T {\nstruct {\n" + fields + "}\n}\n");
    Outcome run = run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.err),
              (Lines{reading_line(dir.path() / "ir.kdl"),
                     "[zolva] Loaded 0 function(s), 0 context group(s), 1 type(s)", "[zolva] Targets: stage1",
                     "[zolva] stage1 -> types.ts", "[zolva] stage1 -> index.ts", kComplete}));
    EXPECT_EQ(files_under(dir.path()), (Lines{"ir.kdl", "out/index.ts", "out/types.ts"}));
    const std::string types = read_text(dir.path() / "out/types.ts");
    EXPECT_NE(types.find("f0"), std::string::npos);
    EXPECT_NE(types.find("f999999"), std::string::npos);
}

std::string backend_fixture(const std::string& name) {
    return std::string(ZOLVA_SOURCE_DIR) + "/codegen/tests/fixtures/backends/" + name;
}

// A configuration whose FastAPI export runs `command` (the export's own arguments follow it).
void write_export_config(const fs::path& dir, const Lines& command) {
    std::string items;
    for (const std::string& item : command) items += (items.empty() ? "'" : ", '") + item + "'";
    write_text(dir / "zolva.toml", "[source.fastapi]\nmodule = 'app'\ncommand = [" + items + "]\n");
}

// The report of an export that ended with `exit`, as the process writes it.
std::string export_failure(const std::string& exit, const std::string& err, const std::string& out) {
    return "[zolva] Fetching schema...\nError: FastAPI IR export failed (exit " + exit +
           ")\n--- stderr ---\n" + err + "\n--- stdout ---\n" + out + "\n";
}

// The report quotes both ends of each stream of a flood and counts the bytes between them; what the
// fixture writes is taken from a run of its own.
TEST(MisbehavingBackends, FloodingBothStreamsGivesTheirEndsInTheReport) {
    TempDir dir;
    const Lines command{"python3", backend_fixture("flood.py"), "100", "1"};
    write_export_config(dir.path(), command);
    Outcome reference = run_program(command[0], {command.begin() + 1, command.end()});
    ASSERT_EQ(reference.status, 1);
    Outcome run = run_generate({}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              export_failure("Some(1)", report_excerpt(reference.err), report_excerpt(reference.out)));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_under(dir.path()), Lines{"zolva.toml"});
}

TEST(MisbehavingBackends, ClosingStandardOutputEarlyKeepsStandardError) {
    TempDir dir;
    const Lines command{"python3", backend_fixture("early_close.py"), "8"};
    write_export_config(dir.path(), command);
    Outcome reference = run_program(command[0], {command.begin() + 1, command.end()});
    ASSERT_EQ(reference.err.size(), 8u << 20);
    Outcome run = run_generate({}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, export_failure("Some(1)", report_excerpt(reference.err), ""));
}

// A descriptor the generator inherited, and its own, stay out of the export command.
TEST(MisbehavingBackends, GetNoDescriptorOfTheGenerator) {
    TempDir dir;
    write_export_config(dir.path(), {"sh", "-c", "python3 \"$0\"; exit 3", backend_fixture("list_fds.py")});
    const int inherited = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(inherited, 0);
    Outcome run = run_generate({}, dir.path());
    ::close(inherited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, export_failure("Some(3)", "", "0 /dev/null\n1 pipe\n2 pipe\n"));
}

// Hundreds of megabytes of valid UTF-8 that is no IR: the reader's error, with memory in proportion.
TEST(MisbehavingBackends, HugeOutputThatIsNoIrIsRejectedByTheReader) {
    TempDir dir;
    write_export_config(dir.path(), {"python3", backend_fixture("flood.py"), "200", "0"});
    Outcome run = run_generate({}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        lines_of(run.err),
        concat(concat({"[zolva] Fetching schema..."}, report("parsing Zolva IR from backend KDL output",
                                                             "unknown top-level KDL node \"out\"")),
               {"Hint: the export's standard output begins with \"out 000000000\"; anything else the backend "
                "prints belongs on standard error"}));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(run.peak_kib, 1'000'000);  // both streams take 400 MB
#endif
}

}  // namespace
}  // namespace zolva::e2e
