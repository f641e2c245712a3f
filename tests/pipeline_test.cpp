// The run with its threads at work: targets with enough files that the comparing threads start, a next
// target emitted while one is written, and failures in the middle of that.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <sstream>

#include "compare_pool.hpp"
#include "e2e_support.hpp"
#include "emit_pool.hpp"
#include "ir_reader.hpp"
#include "write_queue.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using zolva_generate::ComparePool;
using zolva_generate::Emission;
using zolva_generate::EmitPool;
using zolva_generate::OnDisk;
using zolva_generate::OutputTree;
using zolva_generate::TargetOutput;
using zolva_generate::WriteQueue;
using Lines = std::vector<std::string>;

// The tests below rest on this count: the obstacles and edits at f100, f120 and f150 need more
// than 150 functions, and the "205 file(s)" expected from the check is 202 stage1 files (types.ts,
// 200 function modules, index.ts) plus 3 of python. Change it and that literal must change too.
constexpr int kFunctions = 200;

// One type and the functions f0 … f199, then `more`.
std::string many_functions_ir(std::string_view more = "") {
    std::string ir = "type Pong {\n    struct {\n        field ok { primitive boolean; }\n    }\n}\n";
    for (int i = 0; i < kFunctions; ++i)
        ir += "function f" + std::to_string(i) + " {\n    camel f" + std::to_string(i) +
              "\n    output Pong\n}\n";
    // The extra text goes last, so functions added by a test follow f199 in generation order and
    // leave the positions of f0 to f199 as they were.
    return ir.append(more);
}

// Two functions whose Python methods coincide, so that the Python client is refused.
constexpr std::string_view kPythonCollision =
    "function getUser {\n    camel getUser\n    output Pong\n}\n"
    "function get_user {\n    camel fetchUser\n    output Pong\n}\n";

// "functions/f0.ts" … for the first `count` functions.
Lines call_modules(int count) {
    // The order is numeric, as the generator logs it: f9 comes before f10. A list from here has to
    // be sorted as text before it is compared with a directory listing, where f10 comes before f2.
    Lines files;
    for (int i = 0; i < count; ++i) files.push_back("functions/f" + std::to_string(i) + ".ts");
    return files;
}

Lines progress(std::string_view target, const Lines& files) {
    Lines lines;
    for (const std::string& file : files) lines.push_back("[zolva] " + std::string(target) + " -> " + file);
    return lines;
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The members are initialised in declaration order, so temp has to stand before dir, which is
// computed from it. The path is made canonical because expected messages are built from it as
// absolute paths, and a symbolic link in the temporary path could make them differ from what the
// program prints.
struct Project {
    TempDir temp;
    fs::path dir = fs::canonical(temp.path());
    explicit Project(const std::string& ir) { write_text(dir / "ir.kdl", ir); }
    fs::path out() const { return dir / "out"; }
    // The IR and the output directory are passed as relative names, so they depend on the run
    // being given dir; out() is the absolute form of the same output directory.
    Outcome run(const std::string& targets, Lines extra = {}) const {
        Lines args{"--from-json", "ir.kdl", "--target", targets, "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_generate(args, dir);
    }
    // Zero context groups and one type are fixed here, which fits the documents of
    // many_functions_ir and no others. The targets are given as the program prints them, "stage1,
    // python", while run() takes "stage1,python".
    Lines header(int functions, const std::string& targets) const {
        return {"[zolva] Reading IR from " + (dir / "ir.kdl").string(),
                "[zolva] Loaded " + std::to_string(functions) + " function(s), 0 context group(s), 1 type(s)",
                "[zolva] Targets: " + targets};
    }
};

// A file that cannot be written half-way through stage 1, with a later target emitted meanwhile; when that
// target is refused too, the earlier failure is the one reported. The files before it are logged as
// written to their temporary files, and none is put in place.
class FailedWrite : public ::testing::TestWithParam<std::string_view> {};

TEST_P(FailedWrite, InTheMiddleOfATargetLeavesTheTreeAsItWas) {
    Project project(many_functions_ir(GetParam()));
    fs::create_directories(project.out() / "functions/f120.ts");
    Outcome run = project.run("stage1,python");
    EXPECT_EQ(run.status, 1);
    Lines before = joined({{"types.ts"}, call_modules(120)});
    const int functions = kFunctions + (GetParam().empty() ? 0 : 2);
    EXPECT_EQ(lines_of(run.err), joined({project.header(functions, "stage1, python"),
                                         progress("stage1", before),
                                         {"Error: write " + (project.out() / "functions/f120.ts").string(),
                                          "", "Caused by:", "    Is a directory (os error 21)"}}));
    EXPECT_EQ(files_under(project.out()), Lines{});
}

INSTANTIATE_TEST_SUITE_P(LaterTarget, FailedWrite, ::testing::Values("", kPythonCollision),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                             return info.param.empty() ? "Emitted" : "Refused";
                         });

struct Refusal {
    std::string name;
    std::string targets;
    std::string targets_line;
    Lines earlier;  // the lines of the targets before the refused one
};

// GoogleTest finds this function by argument-dependent lookup and prints the parameter with it;
// without it a failure would show the struct as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedLaterTarget : public ::testing::TestWithParam<Refusal> {};

// The earlier targets' files are logged as they are written to their temporary files; none is put in place.
TEST_P(RefusedLaterTarget, LogsTheEarlierTargetsButPutsNoneOfTheirFilesInPlace) {
    Project project(many_functions_ir(kPythonCollision));
    Outcome run = project.run(GetParam().targets);
    EXPECT_EQ(run.status, 1);
    const Lines expected =
        joined({project.header(kFunctions + 2, GetParam().targets_line),
                GetParam().earlier,
                {"Error: cannot generate target python", "", "Caused by:",
                 "    function \"getUser\" and function \"get_user\" both become \"call_get_user\" in "
                 "class ZolvaClient"}});
    EXPECT_EQ(lines_of(run.err), expected);
    EXPECT_EQ(files_under(project.dir), Lines{"ir.kdl"});
}

// The modules are named after the camel value, so get_user gives fetchUser.ts and the pair that
// collides in Python still has two distinct files here. That makes 204 lines: types.ts, 200
// modules, these two and index.ts.
const Lines kStage1Lines =
    progress("stage1", joined({{"types.ts"},
                               call_modules(kFunctions),
                               {"functions/getUser.ts", "functions/fetchUser.ts", "index.ts"}}));

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedLaterTarget,
    ::testing::Values(Refusal{"RightAfterALargeTarget", "stage1,python", "stage1, python", kStage1Lines},
                      Refusal{"AfterTwoTargets", "stage1,react,python", "stage1, react, python",
                              joined({kStage1Lines, {"[zolva] react -> react.tsx"}})},
                      Refusal{
                          "AfterATargetWithoutEmitter", "stage1,nope,python", "stage1, nope, python",
                          joined({kStage1Lines,
                                  {"[zolva] WARN: target 'nope' has no emitter yet (Phase 2 scaffold)"}})}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The files whose modification time is newer than an hour ago.
Lines rewritten_files(const fs::path& dir) {
    Lines rewritten;
    // The cutoff is 59 minutes so that a file set back by a full hour falls at least about a
    // minute before it, while one written during the test falls after it.
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::minutes(59);
    for (const std::string& file : files_under(dir))
        if (fs::last_write_time(dir / file) > hour_ago) rewritten.push_back(file);
    return rewritten;
}

// Changes at the first, a middle and the last file of a target: the check names exactly those, and the
// re-run rewrites exactly those, logging every file as the first run did.
TEST(Pipeline, ACheckAndAReRunFindExactlyTheFilesThatDifferOrAreMissing) {
    Project project(many_functions_ir());
    Outcome first = project.run("stage1,python");
    ASSERT_EQ(first.status, 0) << first.err;
    // Everything is aged by an hour so that a later write shows in the modification time.
    for (const std::string& file : files_under(project.out()))
        fs::last_write_time(project.out() / file,
                            fs::last_write_time(project.out() / file) - std::chrono::hours(1));
    const std::string types = read_text(project.out() / "types.ts");
    const std::string f150 = read_text(project.out() / "functions/f150.ts");
    std::string changed = types;
    // The last byte is swapped for one that surely differs, and the length stays the same, so a
    // comparison of sizes alone would miss this change.
    changed.back() = changed.back() == 'x' ? 'y' : 'x';
    write_text(project.out() / "types.ts", changed);
    fs::remove(project.out() / "functions/f100.ts");
    write_text(project.out() / "functions/f150.ts", f150 + "\n");
    write_text(project.out() / "index.ts", "");
    // The edits above gave these files a fresh time, so they are aged again; otherwise they would
    // count as rewritten even if the re-run left them alone. The removed f100.ts has no time to
    // set.
    for (const char* file : {"types.ts", "functions/f150.ts", "index.ts"})
        fs::last_write_time(project.out() / file,
                            fs::last_write_time(project.out() / file) - std::chrono::hours(1));

    Outcome check = project.run("stage1,python", {"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(lines_of(check.err), joined({project.header(kFunctions, "stage1, python"),
                                           {"[zolva] would update stage1 -> types.ts",
                                            "[zolva] would create stage1 -> functions/f100.ts",
                                            "[zolva] would update stage1 -> functions/f150.ts",
                                            "[zolva] would update stage1 -> index.ts",
                                            "[zolva] Out of date: 4 of 205 file(s) would change."}}));

    Outcome rerun = project.run("stage1,python");
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(rerun.err, first.err);
    EXPECT_EQ(rewritten_files(project.out()),
              (Lines{"functions/f100.ts", "functions/f150.ts", "index.ts", "types.ts"}));
    EXPECT_EQ(read_text(project.out() / "types.ts"), types);
    EXPECT_EQ(read_text(project.out() / "functions/f150.ts"), f150);
}

struct OnDiskCase {
    std::string name;
    std::optional<std::string> on_disk;  // none: nothing there; "/": a directory; "->": a link to a file
    std::string generated;
    OnDisk state;
};

// One byte more than the "exactly one piece" case of 16384, so the second piece holds a single
// byte. Dropping the first character and appending "b" keeps the length at 16385 and puts the
// difference in that byte alone. It is defined before the table because the table copies it during
// initialisation, which follows the order of definition.
const std::string kTwoPieces(16385, 'a');

const OnDiskCase kOnDiskCases[] = {
    {"same", "abc", "abc", OnDisk::Same},
    {"empty", "", "", OnDisk::Same},
    {"one byte differs", "abc", "abd", OnDisk::Different},
    {"shorter on disk", "ab", "abc", OnDisk::Different},
    {"longer on disk", "abcd", "abc", OnDisk::Different},
    {"missing", std::nullopt, "x", OnDisk::Missing},
    {"a directory there", "/", "x", OnDisk::Folder},
    {"a link to the same text", "->", "abc", OnDisk::Special},
    {"exactly one piece", std::string(16384, 'a'), std::string(16384, 'a'), OnDisk::Same},
    {"two pieces", kTwoPieces, kTwoPieces, OnDisk::Same},
    {"two pieces, last byte differs", kTwoPieces, kTwoPieces.substr(1) + "b", OnDisk::Different},
    {"two pieces, first byte differs", kTwoPieces, "b" + kTwoPieces.substr(1), OnDisk::Different},
};

// Each case many times over, in folders of their own, so that the threads take part; the states come in
// file order.
TEST(ComparePool, FindsEachFilesStateInOrder) {
    TempDir temp;
    std::vector<emit::EmittedFile> files;
    std::vector<const OnDiskCase*> cases;
    for (int copy = 0; copy < 20; ++copy)
        for (const OnDiskCase& one : kOnDiskCases) {
            const std::string path = std::to_string(copy) + "/" + std::to_string(files.size()) + ".ts";
            if (one.on_disk == "/")
                fs::create_directories(temp.path() / path);
            else if (one.on_disk == "->")
                fs::create_symlink(temp.path() / "0/0.ts", temp.path() / path);
            else if (one.on_disk)
                write_text(temp.path() / path, *one.on_disk);
            files.push_back({path, one.generated});
            cases.push_back(&one);
        }
    files.push_back({"missing/folder/x.ts", "x"});
    files.push_back({"0/0.ts/below.ts", "x"});
    files.push_back({"missing/folder/y.ts", "y"});
    files.push_back({"0/0.ts", "abc"});
    zolva_generate::OutputFolder folder(temp.path(), zolva_generate::FolderUse::Check, "");
    folder.open();
    std::vector<zolva_generate::FileSpot> spots;
    for (const emit::EmittedFile& file : files)
        spots.push_back(
            {folder.find(zolva_generate::parent_of(file.path)).fd.get(), zolva_generate::leaf_of(file.path)});
    ComparePool pool(files, spots);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(pool.state(i), cases[i]->state) << cases[i]->name;
    EXPECT_EQ(pool.state(cases.size()), OnDisk::Missing);
    // A file where a folder should be leaves the folder unopened: the writer reports it, not the pool.
    EXPECT_EQ(pool.state(cases.size() + 1), OnDisk::Missing);
    EXPECT_EQ(pool.state(cases.size() + 2), OnDisk::Missing);
    EXPECT_EQ(pool.state(cases.size() + 3), OnDisk::Same);
}

// The target is stage1 whatever name is passed; the name is what appears in the log, as in
// "[zolva] first -> a.ts". The text contains the path, so a file read back shows which output it
// came from.
TargetOutput output_of(std::string name, const fs::path& folder, const std::string& path) {
    return {std::move(name), emit::target_by_name("stage1"), {{path, "text of " + path}}, folder};
}

// Once a write fails, the targets queued after it are dropped unwritten, the failure is what the queue
// reports, and the text of every target pushed is released, written or not.
TEST(WriteQueue, WritesNothingAfterAFailedWrite) {
    TempDir temp;
    write_text(temp.path() / "blocker", "a file where a folder should be");
    OutputTree tree;
    std::ostringstream log;
    std::atomic<std::size_t> released = 0;  // by the writer's thread and by this one
    {
        WriteQueue writes(tree, log, [&released](std::size_t bytes) { released += bytes; });
        writes.push(output_of("first", temp.path() / "first", "a.ts"));
        writes.push(output_of("second", temp.path() / "blocker", "b.ts"));
        writes.push(output_of("third", temp.path() / "third", "c.ts"));
        auto finished = writes.finish();
        ASSERT_FALSE(finished);
        EXPECT_NE(finished.error().message.find("blocker"), std::string::npos) << finished.error().message;
        EXPECT_FALSE(writes.earlier_failure());
        writes.push(output_of("fourth", temp.path() / "fourth", "d.ts"));
    }
    EXPECT_EQ(released, 4 * std::string_view("text of a.ts").size());
    ASSERT_EQ(tree.pending.size(), 1u);
    EXPECT_EQ(tree.pending[0].path, "a.ts");
    ASSERT_TRUE(zolva_generate::commit(tree));
    EXPECT_EQ(read_text(temp.path() / "first" / "a.ts"), "text of a.ts");
    EXPECT_FALSE(fs::exists(temp.path() / "third"));
    EXPECT_FALSE(fs::exists(temp.path() / "fourth"));
    EXPECT_EQ(log.str(), "[zolva] first -> a.ts\n");
}

std::size_t text_bytes(const std::vector<emit::EmittedFile>& files) {
    std::size_t bytes = 0;
    for (const emit::EmittedFile& file : files) bytes += file.contents.size();
    return bytes;
}

struct PoolCase {
    std::size_t threads;
    std::size_t budget;  // bytes emitted and not yet written that the pool runs ahead by
};

class EmitPoolSizes : public ::testing::TestWithParam<PoolCase> {};

// However many threads emit and however little may wait unwritten, each target is handed over in list
// order with the files it emits alone, a refused target with its failure and an unknown name with no
// emitter.
TEST_P(EmitPoolSizes, HandsEachTargetOverInListOrderAsEmittedAlone) {
    const auto model = ir::parse_ir(many_functions_ir(kPythonCollision));
    ASSERT_TRUE(model);
    const config::Config config = config::builtin_default_config();
    const Lines names{"stage1", "react", "nosuch", "python", "svelte", "channels", "rust"};
    EmitPool pool(names, *model, config, GetParam().threads, GetParam().budget);
    for (std::size_t i = 0; i < names.size(); ++i) {
        Emission emitted = pool.take(i);
        auto alone = emit::target_by_name(names[i]);
        if (!alone) {
            EXPECT_EQ(emitted.target, nullptr);
            continue;
        }
        ASSERT_NE(emitted.target, nullptr) << names[i];
        EXPECT_EQ(emitted.target->name(), names[i]);
        auto expected = alone->emit(*model, config);
        ASSERT_EQ(emitted.files.has_value(), expected.has_value()) << names[i];
        if (!expected) {
            EXPECT_EQ(emitted.files.error().message, expected.error().message);
            continue;
        }
        ASSERT_EQ(emitted.files->size(), expected->size()) << names[i];
        for (std::size_t file = 0; file < expected->size(); ++file) {
            EXPECT_EQ((*emitted.files)[file].path, (*expected)[file].path);
            EXPECT_EQ((*emitted.files)[file].contents, (*expected)[file].contents);
        }
        pool.written(text_bytes(*emitted.files));
    }
}

INSTANTIATE_TEST_SUITE_P(Pool, EmitPoolSizes,
                         ::testing::Values(PoolCase{1, 0}, PoolCase{1, 1u << 30}, PoolCase{2, 0},
                                           PoolCase{3, 1u << 30}, PoolCase{7, 0}, PoolCase{7, 1u << 30}),
                         [](const auto& info) {
                             return std::to_string(info.param.threads) + "Threads" +
                                    (info.param.budget == 0 ? "OneAhead" : "AllAhead");
                         });

// A pool whose output is never written, as after a failed write, stops at the budget and ends without
// emitting the rest.
TEST(EmitPool, EndsWhenItsOutputIsNeverWritten) {
    const auto model = ir::parse_ir(many_functions_ir());
    ASSERT_TRUE(model);
    const config::Config config = config::builtin_default_config();
    const Lines names{"stage1", "python", "rust", "svelte"};
    EmitPool pool(names, *model, config, 1, 0);
    EXPECT_TRUE(pool.take(0).files);
}

}  // namespace
}  // namespace zolva::e2e
