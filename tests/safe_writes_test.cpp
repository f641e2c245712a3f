// Writes that cannot hurt: nothing below an output folder is followed, a run that fails or is killed leaves
// every file as it was, and two runs into one folder take turns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "disk_writes.hpp"
#include "e2e_support.hpp"
#include "error.hpp"
#include "file_descriptor.hpp"
#include "join.hpp"
#include "output.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using zolva::FileDescriptor;
using zolva_generate::leaf_of;
using Tree = std::map<std::string, std::string>;  // relative path -> contents, or "-> target" for a link

constexpr std::string_view kSmallIr =
    "type Ok { struct; }\nfunction f {\n    camel f\n    output Ok\n}\ncontext shelf\n";
const Lines kStage1Files = {"types.ts", "contexts/shelf.ts", "functions/f.ts", "index.ts"};

// Every file and link below `dir`, whatever its name.
Tree tree_under(const fs::path& dir) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string relative = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_symlink())
            tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            tree[relative] = read_text(entry.path());
    }
    return tree;
}

// A project folder with the small IR, and an output folder whose generated files hold old text.
struct Project {
    TempDir temp;
    fs::path dir = fs::canonical(temp.path());
    fs::path out = dir / "out";
    Project() {
        write_text(dir / "ir.kdl", kSmallIr);
        for (const std::string& file : kStage1Files) write_text(out / file, "old " + file + "\n");
    }
    Outcome run(Lines extra = {}) const {
        Lines args{"--from-json", "ir.kdl", "-t", "stage1", "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_generate(args, dir);
    }
    Lines opening() const {
        return {"[zolva] Reading IR from " + (dir / "ir.kdl").string(),
                "[zolva] Loaded 1 function(s), 1 context group(s), 1 type(s)", "[zolva] Targets: stage1"};
    }
};

struct Obstruction {
    std::string name;
    std::string at;                             // below the output folder
    std::function<void(const Project&)> place;  // puts it there
    std::string kind;                           // as the refusal names it
    Lines logged;                               // the files logged before the refusal, in a run
};

void PrintTo(const Obstruction& obstruction, std::ostream* out) { *out << obstruction.name; }

class Obstructions : public ::testing::TestWithParam<Obstruction> {};

// The run and the check both refuse, naming the path; nothing outside the output folder changes and
// nothing in it is replaced.
TEST_P(Obstructions, StopTheRunAndTheCheckBeforeAnythingIsWritten) {
    const Obstruction& obstruction = GetParam();
    Project project;
    write_text(project.dir / "victim.txt", "the victim's own text\n");
    fs::create_directories(project.dir / "elsewhere");
    obstruction.place(project);
    const Tree before = tree_under(project.dir);
    const Lines refusal{"Error: refusing to write through the " + obstruction.kind + " " +
                        (project.out / obstruction.at).string()};
    for (const bool check : {false, true}) {
        Outcome run = project.run(check ? Lines{"--check"} : Lines{});
        EXPECT_EQ(run.status, 1) << check;
        Lines expected = project.opening();
        if (!check)
            for (const std::string& file : obstruction.logged)
                expected.push_back("[zolva] stage1 -> " + file);
        else
            for (const std::string& file : obstruction.logged)
                expected.push_back("[zolva] would update stage1 -> " + file);
        expected.insert(expected.end(), refusal.begin(), refusal.end());
        EXPECT_EQ(lines_of(run.err), expected) << check;
        EXPECT_EQ(tree_under(project.dir), before) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BelowTheOutputFolder, Obstructions,
    ::testing::Values(Obstruction{"RelativeLinkAtAFile",
                                  "types.ts",
                                  [](const Project& p) {
                                      fs::remove(p.out / "types.ts");
                                      fs::create_symlink("../victim.txt", p.out / "types.ts");
                                  },
                                  "symbolic link",
                                  {}},
                      Obstruction{"AbsoluteLinkAtAFile",
                                  "index.ts",
                                  [](const Project& p) {
                                      fs::remove(p.out / "index.ts");
                                      fs::create_symlink(p.dir / "victim.txt", p.out / "index.ts");
                                  },
                                  "symbolic link",
                                  {"types.ts", "contexts/shelf.ts", "functions/f.ts"}},
                      Obstruction{"DanglingLinkAtAFile",
                                  "functions/f.ts",
                                  [](const Project& p) {
                                      fs::remove(p.out / "functions/f.ts");
                                      fs::create_symlink("../../created-by-the-run.ts",
                                                         p.out / "functions/f.ts");
                                  },
                                  "symbolic link",
                                  {"types.ts", "contexts/shelf.ts"}},
                      Obstruction{"LinkAtAFolder",
                                  "contexts",
                                  [](const Project& p) {
                                      fs::remove_all(p.out / "contexts");
                                      fs::create_directory_symlink("../elsewhere", p.out / "contexts");
                                  },
                                  "symbolic link",
                                  {"types.ts"}},
                      Obstruction{"FifoAtAFile",
                                  "index.ts",
                                  [](const Project& p) {
                                      fs::remove(p.out / "index.ts");
                                      ASSERT_EQ(::mkfifo((p.out / "index.ts").c_str(), 0644), 0);
                                  },
                                  "FIFO",
                                  {"types.ts", "contexts/shelf.ts", "functions/f.ts"}}),
    [](const ::testing::TestParamInfo<Obstruction>& info) { return info.param.name; });

// The output folder itself may be a link: the user named it. Checking and pruning treat it as the folder
// it leads to.
TEST(OutputFolderAsALink, IsCheckedAndPrunedAsTheFolderItself) {
    Project project;
    ASSERT_EQ(project.run().status, 0);
    const std::string stale = read_text(project.out / "functions/f.ts");
    write_text(project.out / "functions/old.ts", stale);
    fs::create_directory_symlink("out", project.dir / "linked");
    for (const std::string folder : {"out", "linked"}) {
        Outcome check = run_generate(
            {"--from-json", "ir.kdl", "-t", "stage1", "-o", folder, "--check", "--prune"}, project.dir);
        EXPECT_EQ(check.status, 1) << folder;
        const Lines lines = lines_of(check.err);
        ASSERT_GE(lines.size(), 2u);
        const Lines tail(lines.end() - 2, lines.end());
        EXPECT_EQ(tail, (Lines{"[zolva] would remove functions/old.ts",
                               "[zolva] Out of date: 1 of 5 file(s) would change."}))
            << folder;
    }
    Outcome pruned =
        run_generate({"--from-json", "ir.kdl", "-t", "stage1", "-o", "linked", "--prune"}, project.dir);
    EXPECT_EQ(pruned.status, 0);
    EXPECT_FALSE(fs::exists(project.out / "functions/old.ts"));
    EXPECT_TRUE(fs::is_symlink(project.dir / "linked"));
}

// Writes the system's way, but the write of the file numbered `failing` (counting from 0) writes half its
// text and then fails as a full disk does, or kills the process.
class FaultyDisk final : public zolva_generate::DiskWrites {
public:
    enum class Fault { NoSpace, Kill };
    FaultyDisk(std::size_t failing, Fault fault) : failing_(failing), fault_(fault) {}
    int write_new_file(int folder, const std::string& name, std::string_view contents,
                       const struct stat* replaced) override {
        if (written_++ != failing_) return real().write_new_file(folder, name, contents, replaced);
        (void)real().write_new_file(folder, name, contents.substr(0, contents.size() / 2), replaced);
        if (fault_ == Fault::Kill) ::raise(SIGKILL);
        return ENOSPC;
    }
    int rename(int folder, const std::string& from, const std::string& to) override {
        return real().rename(folder, from, to);
    }

private:
    static DiskWrites& real() { return zolva_generate::system_disk_writes(); }
    std::size_t failing_;
    Fault fault_;
    std::size_t written_ = 0;
};

std::vector<emit::EmittedFile> new_stage1_files() {
    std::vector<emit::EmittedFile> files;
    for (const std::string& file : kStage1Files) files.push_back({file, "new text of " + file + "\n"});
    return files;
}

Tree old_tree() {
    Tree tree;
    for (const std::string& file : kStage1Files) tree[file] = "old " + file + "\n";
    return tree;
}

// Writes the new files through `disk` and commits, as a run does.
Result<void> write_through(zolva_generate::DiskWrites& disk, const fs::path& out, std::ostream& log) {
    zolva_generate::OutputTree tree(false, false, disk);
    if (auto written = zolva_generate::write_emitted_files(tree, "stage1", new_stage1_files(), out, log);
        !written)
        return written;
    return zolva_generate::commit(tree);
}

// A full disk at any file leaves the old tree and no temporary file.
TEST(FullDisk, AtAnyFileLeavesTheOldTreeAndNoTemporaryFile) {
    for (std::size_t failing = 0; failing < kStage1Files.size(); ++failing) {
        Project project;
        FaultyDisk disk(failing, FaultyDisk::Fault::NoSpace);
        std::ostringstream log;
        auto written = write_through(disk, project.out, log);
        ASSERT_FALSE(written) << failing;
        EXPECT_EQ(written.error().message, "write " + (project.out / kStage1Files[failing]).string());
        EXPECT_EQ(written.error().causes, Lines{"No space left on device (os error 28)"});
        EXPECT_EQ(tree_under(project.out), old_tree()) << failing;
    }
}

// A kill in the middle of writing a file leaves the old tree; the next run removes what the killed one
// left and puts its own files in place.
TEST(KilledRun, AtTheFirstWriteLeavesTheOldTreeForTheNextRun) {
    Project project;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FaultyDisk disk(0, FaultyDisk::Fault::Kill);
        std::ostringstream log;
        (void)write_through(disk, project.out, log);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    Tree left = tree_under(project.out);
    ASSERT_EQ(left.size(), kStage1Files.size() + 1);
    const auto leftover = std::ranges::find_if(
        left, [](const auto& entry) { return entry.first.starts_with(zolva_generate::kTemporaryPrefix); });
    ASSERT_NE(leftover, left.end());
    left.erase(leftover);
    EXPECT_EQ(left, old_tree());
    std::ostringstream log;
    ASSERT_TRUE(write_through(zolva_generate::system_disk_writes(), project.out, log));
    Tree expected;
    for (const emit::EmittedFile& file : new_stage1_files()) expected[file.path] = file.contents;
    EXPECT_EQ(tree_under(project.out), expected);
}

bool has_program(const std::string& name) {
    return run_program("sh", {"-c", "command -v " + name}).status == 0;
}

// The project's stage 1 run under strace, which traces its renames and is also told `options`. A leak
// check cannot work under a tracer, so a sanitizer build's binary is told to skip it.
Outcome run_tracing_renames(const Project& project, const Lines& options) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    Lines args{"-f", "-qq",
               "-e", "trace=rename,renameat,renameat2",
               "-E", "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {ZOLVA_GENERATE_BIN, "--from-json", "ir.kdl", "-t", "stage1", "-o", "out"});
    return run_program("strace", args, project.dir);
}

const Lines kKillAtFirstRename{"-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:signal=KILL"};

// Killed when it renames its first file into place, the run has written every temporary file and
// replaced nothing; the next run removes the leftovers.
TEST(KilledRun, AtTheFirstRenameHasReplacedNothing) {
    if (!has_program("strace")) GTEST_SKIP() << "strace is not installed";
    Project project;
    Outcome killed = run_tracing_renames(project, kKillAtFirstRename);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    Tree left = tree_under(project.out);
    std::erase_if(left, [](const auto& entry) {
        return std::string(leaf_of(entry.first)).starts_with(zolva_generate::kTemporaryPrefix);
    });
    EXPECT_EQ(left, old_tree());
    EXPECT_EQ(tree_under(project.out).size(), 2 * kStage1Files.size());
    ASSERT_EQ(project.run().status, 0);
    EXPECT_EQ(files_under(project.out),
              (Lines{"contexts/shelf.ts", "functions/f.ts", "index.ts", "types.ts"}));
}

// The small IR with `count` functions in place of its one.
std::string many_functions_ir(int count) {
    std::string ir = "type Ok { struct; }\ncontext shelf\n";
    for (int i = 0; i < count; ++i)
        ir +=
            "function f" + std::to_string(i) + " {\n    camel f" + std::to_string(i) + "\n    output Ok\n}\n";
    return ir;
}

// A fresh tree is written into folders made under temporary names and renamed into place whole: one
// rename a folder and one a file of the output folder itself, however many files the folders hold.
TEST(FreshTree, IsPutInPlaceWithOneRenameAFolder) {
    if (!has_program("strace")) GTEST_SKIP() << "strace is not installed";
    Project project;
    fs::remove_all(project.out);
    fs::create_directories(project.out);
    write_text(project.dir / "ir.kdl", many_functions_ir(300));
    Outcome traced = run_tracing_renames(project, {"-o", "trace.txt"});
    ASSERT_EQ(traced.status, 0) << traced.err;
    Lines renames = lines_of(read_text(project.dir / "trace.txt"));
    std::erase_if(renames, [](const std::string& line) { return line.find("rename") == std::string::npos; });
    EXPECT_EQ(renames.size(), 4u);  // types.ts, index.ts, contexts/, functions/
    const Lines files = files_under(project.out);
    EXPECT_EQ(files.size(), 303u);
    EXPECT_TRUE(std::ranges::none_of(files, [](const std::string& file) {
        return file.find(zolva_generate::kTemporaryPrefix) != std::string::npos;
    }));
}

// Killed as it puts its folders in place, a run into a fresh tree leaves only hidden folders, which the
// next run removes, files and all, before writing its own; a folder that merely starts like them stays.
TEST(FreshTree, KilledAtTheFirstRenameLeavesHiddenFoldersTheNextRunRemoves) {
    if (!has_program("strace")) GTEST_SKIP() << "strace is not installed";
    Project project;
    fs::remove_all(project.out);
    write_text(project.out / ".zolva-tmp-notes/keep.txt", "kept\n");
    Outcome killed = run_tracing_renames(project, kKillAtFirstRename);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    const Lines left = files_under(project.out);
    EXPECT_TRUE(std::ranges::none_of(left, [](const std::string& file) {
        return !file.starts_with(zolva_generate::kTemporaryPrefix);
    })) << zolva::join(left, " ");
    EXPECT_GE(left.size(), 4u);
    ASSERT_EQ(project.run().status, 0);
    EXPECT_EQ(files_under(project.out), (Lines{".zolva-tmp-notes/keep.txt", "contexts/shelf.ts",
                                               "functions/f.ts", "index.ts", "types.ts"}));
}

// A later target's file replaces an earlier one's in a folder the run made, whether its text is the same
// or not; a failed run leaves no folder it made.
TEST(FreshTree, ALaterTargetsFileReplacesAnEarlierOnesInAFolderTheRunMade) {
    for (const std::string later : {"first\n", "second\n"}) {
        TempDir temp;
        const fs::path out = temp.path() / "out";
        std::ostringstream log;
        zolva_generate::OutputTree tree;
        ASSERT_TRUE(zolva_generate::write_emitted_files(tree, "a", {{"sub/file.ts", "first\n"}}, out, log));
        ASSERT_TRUE(zolva_generate::write_emitted_files(tree, "b", {{"sub/file.ts", later}}, out, log));
        ASSERT_TRUE(zolva_generate::commit(tree));
        EXPECT_EQ(tree_under(out), (Tree{{"sub/file.ts", later}})) << later;
    }
    TempDir temp;
    const fs::path out = temp.path() / "out";
    fs::create_directories(out);
    FaultyDisk disk(3, FaultyDisk::Fault::NoSpace);
    std::ostringstream log;
    EXPECT_FALSE(write_through(disk, out, log));
    EXPECT_TRUE(fs::is_empty(out));
}

// An IR whose types file is far larger than the small IR's.
std::string large_types_ir() {
    std::string ir(kSmallIr);
    ir += "type Big {\n    struct {\n";
    for (int i = 0; i < 4000; ++i)
        ir += "        field field_" + std::to_string(i) + " { primitive string; }\n";
    return ir + "    }\n}\n";
}

// The run on a disk that fills up half-way: a small file system of its own, mounted in a namespace of
// the test's. The tree is copied out before the namespace goes.
TEST(FullDisk, OfARealFileSystemLeavesTheOldTree) {
    if (!has_program("unshare") || run_program("unshare", {"-rm", "true"}).status != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    Project project;
    write_text(project.dir / "ir.kdl", large_types_ir());
    fs::rename(project.out, project.dir / "old");
    fs::create_directories(project.out);
    const std::string script =
        "mount -t tmpfs -o size=96k tmpfs out && cp -a old/. out/ && \"$0\" --from-json ir.kdl -t stage1 -o "
        "out "
        "2>err.txt; echo $? >status.txt; cp -a out/. after/";
    fs::create_directories(project.dir / "after");
    Outcome run = run_program("unshare", {"-rm", "sh", "-c", script, ZOLVA_GENERATE_BIN}, project.dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(project.dir / "status.txt"), "1\n");
    const Lines err = lines_of(read_text(project.dir / "err.txt"));
    ASSERT_GE(err.size(), 4u);
    EXPECT_EQ(Lines(err.end() - 4, err.end()),
              (Lines{"Error: write " + (project.out / "types.ts").string(), "",
                     "Caused by:", "    No space left on device (os error 28)"}));
    EXPECT_EQ(tree_under(project.dir / "after"), old_tree());
}

// Only files of the temporary prefix are removed, and only by a run that writes.
TEST(Leftovers, OnlyTemporaryFilesAreRemovedAndNotByACheck) {
    Project project;
    const Lines leftovers{".zolva-tmp-1-0", "contexts/.zolva-tmp-2-abc"};
    const Lines kept{".zolva-tmp", "zolva-tmp-1-0", "contexts/.zolva-tmp-notes/keep.txt"};
    for (const std::string& file : leftovers) write_text(project.out / file, "left\n");
    for (const std::string& file : kept) write_text(project.out / file, "kept\n");
    EXPECT_EQ(project.run({"--check"}).status, 1);
    for (const std::string& file : leftovers) EXPECT_TRUE(fs::exists(project.out / file)) << file;
    ASSERT_EQ(project.run().status, 0);
    for (const std::string& file : leftovers) EXPECT_FALSE(fs::exists(project.out / file)) << file;
    for (const std::string& file : kept) EXPECT_EQ(read_text(project.out / file), "kept\n") << file;
}

// A replaced file keeps its mode bits; an unchanged one is not touched at all.
TEST(ReplacedFiles, KeepTheirModeAndUnchangedOnesTheirInode) {
    Project project;
    ASSERT_EQ(project.run().status, 0);
    fs::permissions(project.out / "types.ts", fs::perms(0600));
    write_text(project.out / "index.ts", "changed by hand\n");
    fs::permissions(project.out / "index.ts", fs::perms(0640));
    struct stat before;
    ASSERT_EQ(::stat((project.out / "types.ts").c_str(), &before), 0);
    ASSERT_EQ(project.run().status, 0);
    struct stat types, index;
    ASSERT_EQ(::stat((project.out / "types.ts").c_str(), &types), 0);
    ASSERT_EQ(::stat((project.out / "index.ts").c_str(), &index), 0);
    EXPECT_EQ(types.st_ino, before.st_ino);
    EXPECT_EQ(types.st_mode & 07777, 0600u);
    EXPECT_EQ(index.st_mode & 07777, 0640u);
    EXPECT_NE(read_text(project.out / "index.ts"), "changed by hand\n");
}

// Holds the lock of a folder as another run would.
struct HeldLock {
    FileDescriptor folder;
    HeldLock(const fs::path& path, int mode)
        : folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(folder.get(), mode), 0);
    }
};

// A run waits for the run that holds its folder, saying so, and writes nothing meanwhile; a check waits
// for a writing run too.
TEST(OneRunAtATime, ARunWaitsForTheFolderSayingSo) {
    for (const bool check : {false, true}) {
        Project project;
        std::optional<HeldLock> held(std::in_place, project.out, LOCK_EX);
        Lines args{"--from-json", "ir.kdl", "-t", "stage1", "-o", "out"};
        if (check) args.push_back("--check");
        Started run(args, project.dir);
        const std::string waiting = "[zolva] Waiting for another run writing " + project.out.string();
        ASSERT_TRUE(run.wait_for_line(waiting)) << check;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(tree_under(project.out), old_tree()) << check;
        held.reset();
        Outcome finished = run.finish();
        EXPECT_EQ(finished.status, check ? 1 : 0) << finished.err;
        Lines expected = project.opening();
        expected.push_back(waiting);
        const Lines lines = lines_of(finished.err);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), expected);
    }
}

// The tree of a run of its own into a fresh folder, and the same run against a folder shared with
// another run at the same moment.
TEST(OneRunAtATime, TwoRunsWithPruneEndWithOneRunsWholeOutput) {
    Project project;
    std::string first_ir, second_ir;
    for (int i = 0; i < 300; ++i) {
        first_ir +=
            "function f" + std::to_string(i) + " {\n    camel f" + std::to_string(i) + "\n    output Ok\n}\n";
        second_ir +=
            "function g" + std::to_string(i) + " {\n    camel g" + std::to_string(i) + "\n    output Ok\n}\n";
    }
    write_text(project.dir / "first.kdl", "type Ok { struct; }\n" + first_ir);
    write_text(project.dir / "second.kdl", "type Ok { struct; }\n" + second_ir);
    auto args = [](const std::string& ir, const std::string& out) {
        return Lines{"--from-json", ir, "-t", "stage1,python", "-o", out, "--prune"};
    };
    ASSERT_EQ(run_generate(args("first.kdl", "alone-first"), project.dir).status, 0);
    ASSERT_EQ(run_generate(args("second.kdl", "alone-second"), project.dir).status, 0);
    const Tree first = tree_under(project.dir / "alone-first");
    const Tree second = tree_under(project.dir / "alone-second");
    for (int round = 0; round < 5; ++round) {
        Started one(args("first.kdl", "shared"), project.dir);
        Started other(args("second.kdl", "shared"), project.dir);
        EXPECT_EQ(one.finish().status, 0);
        EXPECT_EQ(other.finish().status, 0);
        const Tree shared = tree_under(project.dir / "shared");
        EXPECT_TRUE(shared == first || shared == second)
            << "round " << round << ": " << shared.size() << " files";
    }
}

}  // namespace
}  // namespace zolva::e2e
