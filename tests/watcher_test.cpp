// The watcher alone, built once with the system's change notification and once with the polling
// fallback: both report the same changes.
#include "watcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "e2e_support.hpp"
#include "file_descriptor.hpp"
#include "inotify_limit.hpp"

namespace zolva_generate {
namespace {

namespace fs = std::filesystem;
using zolva::e2e::TempDir;
using zolva::e2e::write_text;
using zolva::testing::InotifyLimit;
using zolva::testing::LoweredInotifyLimit;
using Paths = std::vector<fs::path>;
using Names = std::vector<std::string>;

#if defined(__linux__) && !defined(ZOLVA_WATCHER_POLLS)
// Tests that check how the watcher works, not just what it reports, branch on this: the overflow
// flag, the limit that was reached, the number of polled folders and the count of inotify watches.
// All other expectations are the same in both builds.
constexpr bool kNotifies = true;
#else
constexpr bool kNotifies = false;
#endif

// A wait gathers changes until this much time has passed without another one, so writes made back
// to back end up in one report.
constexpr std::chrono::milliseconds kQuiet{100};
constexpr int kLimitSeconds = 20;

// For waits whose report may contain more than the path of interest. Where nothing else may be
// reported, the tests compare the whole list.
bool holds(const Paths& paths, const fs::path& path) { return std::ranges::find(paths, path) != paths.end(); }

// Works on its own copy, so two lists can be compared whatever order the watcher reports them in.
Paths sorted(Paths paths) {
    std::ranges::sort(paths);
    return paths;
}

// The member order matters: dir is initialized from temp, and ignore from dir. The files are
// written in the constructor, before a watcher can be opened, so they are the starting state and
// not changes.
struct Fixture {
    TempDir temp;
    // Canonical, so that expected paths compare equal to reported ones even when the temporary
    // folder is reached through a symbolic link.
    fs::path dir = fs::canonical(temp.path());
    zolva::FileDescriptor stop_read, stop_write;
    IgnoreRules ignore{dir, {}, {}};
    Fixture() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        stop_read = zolva::FileDescriptor{ends[0]};
        stop_write = zolva::FileDescriptor{ends[1]};
        write_text(dir / "zolva.toml", "output = \"out\"\n");
        write_text(dir / "backend/app.py", "app = 1\n");
    }
    // Keeps the order of the names and does not require the paths to exist; some tests watch paths
    // that are still missing.
    Paths below(const Names& names) const {
        Paths paths;
        for (const std::string& name : names) paths.push_back(dir / name);
        return paths;
    }
    // Passes on the ignore rules as they stand at the time of the call, so a test that changes
    // them has to do so first.
    Watcher open(const Names& watched = {"zolva.toml", "backend"}) {
        return Watcher::open(below(watched), ignore);
    }
    // The next change; a failure when none comes within the limit.
    Change wait(Watcher& watcher) {
        // The timer takes the place of the stop descriptor: it becomes readable when it expires,
        // so a wait without changes ends as stopped and the test fails with a message instead of
        // hanging.
        zolva::FileDescriptor deadline{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)};
        // The zeroed it_interval makes the timer fire once. The seconds must then be set to
        // something other than zero, since an it_value of all zeros disarms the timer.
        itimerspec limit{};
        limit.it_value.tv_sec = kLimitSeconds;
        EXPECT_EQ(::timerfd_settime(deadline.get(), 0, &limit, nullptr), 0);
        auto change = watcher.wait(deadline.get(), kQuiet);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // has to return one. After an error the caller gets a default Change, so its own
        // comparison usually fails as well.
        EXPECT_TRUE(change.has_value()) << (change ? "" : change.error().message);
        EXPECT_FALSE(change && change->stopped) << "no change within " << kLimitSeconds << " s";
        return change ? *change : Change{};
    }
    void write(const std::string& name, std::string_view text = "x = 1\n") const {
        write_text(dir / name, text);
    }
};

// The second wait must report app.py alone, which also shows that the first wait used up the
// change to zolva.toml.
TEST(Watcher, AWatchedFileOrAFileBelowAWatchedFolderChanges) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    fixture.write("zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
    fixture.write("backend/app.py", "app = 2\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/app.py"});
}

TEST(Watcher, OtherFilesBesideAWatchedFileDoNotCount) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // Written before the real change, so that if notes.md counted it would be in the same report
    // and the exact comparison would fail.
    fixture.write("notes.md", "mine\n");
    fixture.write("zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

// The rename puts a different file under the watched name, so the name has to be followed and not
// the file first found there. The second round replaces a file that itself arrived by rename. The
// temporary name lies beside the watched file and must not be reported.
TEST(Watcher, ASaveByRenameCounts) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    fixture.write("zolva.toml.tmp", "output = \"gen\"\n");
    fs::rename(fixture.dir / "zolva.toml.tmp", fixture.dir / "zolva.toml");
    fixture.write("zolva.toml.tmp", "output = \"gen2\"\n");
    fs::rename(fixture.dir / "zolva.toml.tmp", fixture.dir / "zolva.toml");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

TEST(Watcher, AFolderMadeLaterIsWatchedToo) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    fs::create_directory(fixture.dir / "backend/models");
    // This wait has to come before the file is written: it lets the watcher take in the new
    // folder, so that the next report is about a file inside a folder it already knows.
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/models"});
    fixture.write("backend/models/todo.py");
    EXPECT_TRUE(holds(fixture.wait(watcher).paths, fixture.dir / "backend/models/todo.py"));
}

// All twenty saves are made before the wait begins, and the path is still reported once. The
// second wait then shows that no leftover of those saves turns up in a later report.
TEST(Watcher, ManyChangesInQuickSuccessionAreOneChange) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    for (int save = 0; save < 20; ++save)
        fixture.write("backend/app.py", "app = " + std::to_string(save) + "\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/app.py"});
    fixture.write("zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

// Each save of the same file makes the quiet interval start again, so the wait ends after the last.
TEST(Watcher, SavesThatKeepComingPostponeTheEndOfTheWait) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // The saves go on for twice the quiet interval, each well within it of the one before.
    std::atomic<int> saves = 0;
    // Twenty saves 50 ms apart take about 1000 ms, against a quiet interval of 500 ms. A wait that
    // counted from the first save would end when only about ten of them were made.
    std::thread saving([&] {
        // The counter goes up after the sleep, so it reaches 20 about 50 ms after the last write.
        // The wait should end some 500 ms after that write, which leaves a margin of about 450 ms.
        for (; saves < 20; ++saves) {
            fixture.write("backend/app.py", "app = " + std::to_string(saves.load()) + "\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Set up by hand because the fixture's own wait uses the shorter kQuiet, and here the interval
    // has to be well above the 50 ms between saves.
    zolva::FileDescriptor deadline{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)};
    itimerspec limit{};
    limit.it_value.tv_sec = kLimitSeconds;
    ASSERT_EQ(::timerfd_settime(deadline.get(), 0, &limit, nullptr), 0);
    auto change = watcher.wait(deadline.get(), std::chrono::milliseconds(500));
    // Read before the join: once the thread has finished, the counter is 20 whatever the wait did.
    const int saved = saves;
    // Joined before the assertions below, since a failed ASSERT leaves the function and destroying
    // a std::thread that is still joinable terminates the process.
    saving.join();
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->paths, Paths{fixture.dir / "backend/app.py"});
    EXPECT_EQ(saved, 20);
}

TEST(Watcher, AStopRequestEndsTheWait) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // The byte stays in the pipe until someone reads it, so the descriptor is already readable
    // when the wait starts and the request cannot be missed.
    ASSERT_EQ(::write(fixture.stop_write.get(), "x", 1), 1);
    auto change = watcher.wait(fixture.stop_read.get(), kQuiet);
    ASSERT_TRUE(change.has_value());
    EXPECT_TRUE(change->stopped);
    EXPECT_TRUE(change->paths.empty());
}

// A watched path that goes (deleted, or moved aside as a branch switch or a stash does) is waited for;
// when it comes back, that is a change, and it is watched again.
struct Comeback {
    std::string name;
    // Given to open() in place of the default names, so each case chooses whether a file or a
    // folder is watched.
    Names watched;
    std::string path;  // the watched path that goes and comes back
    std::function<void(const fs::path& dir)> take_away;
    std::string edit;   // a file below it, edited once it is back
    Names left_behind;  // files where it was moved to, edited too, that no longer count
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in messages;
// without it, it would print the bytes of the struct.
void PrintTo(const Comeback& comeback, std::ostream* out) { *out << comeback.name; }

class ComebackWatcher : public ::testing::TestWithParam<Comeback> {};

TEST_P(ComebackWatcher, IsAChangeAndIsWatchedAgain) {
    const Comeback& comeback = GetParam();
    Fixture fixture;
    // Written before the watcher opens, so that the watched path exists at first; in the schema
    // and project cases nothing else creates it.
    fixture.write(comeback.edit);
    Watcher watcher = fixture.open(comeback.watched);
    comeback.take_away(fixture.dir);
    EXPECT_TRUE(holds(fixture.wait(watcher).paths, fixture.dir / comeback.path));
    // The path is still among those watched for, but listed as missing until it comes back.
    EXPECT_EQ(watcher.coverage().missing, Paths{fixture.dir / comeback.path});
    // Recreates the folders on the way as well as the file, so this one write brings the watched
    // path back.
    fixture.write(comeback.edit, "back = 1\n");
    EXPECT_TRUE(holds(fixture.wait(watcher).paths, fixture.dir / comeback.path));
    EXPECT_EQ(watcher.coverage().missing, Paths{});
    // An inotify watch follows the folder itself and not its name, so a folder moved to
    // backend.old could still send events as if it were backend. These files are edited before the
    // real edit so that a stale watch would add paths to the last, exact comparison.
    for (const std::string& name : comeback.left_behind) fixture.write(name, "old = 2\n");
    fixture.write(comeback.edit, "back = 2\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / comeback.edit});
}

// The cases differ in what goes: the watched folder itself, the folder holding a watched file, or
// the parent of a watched folder. In the last two the watched path vanishes without being touched
// directly, so the watcher has to notice a change further up.
INSTANTIATE_TEST_SUITE_P(
    Paths, ComebackWatcher,
    ::testing::Values(Comeback{"WatchedFolderDeleted",
                               {"zolva.toml", "backend"},
                               "backend",
                               [](const fs::path& dir) { fs::remove_all(dir / "backend"); },
                               "backend/models/todo.py",
                               {}},
                      Comeback{"WatchedFolderMovedAside",
                               {"zolva.toml", "backend"},
                               "backend",
                               [](const fs::path& dir) { fs::rename(dir / "backend", dir / "backend.old"); },
                               "backend/models/todo.py",
                               {"backend.old/models/todo.py", "backend.old/app.py"}},
                      Comeback{"IrFilesFolderDeleted",
                               {"zolva.toml", "schema/ir.kdl"},
                               "schema/ir.kdl",
                               [](const fs::path& dir) { fs::remove_all(dir / "schema"); },
                               "schema/ir.kdl",
                               {}},
                      Comeback{"IrFilesFolderMovedAside",
                               {"zolva.toml", "schema/ir.kdl"},
                               "schema/ir.kdl",
                               [](const fs::path& dir) { fs::rename(dir / "schema", dir / "schema.old"); },
                               "schema/ir.kdl",
                               {"schema.old/ir.kdl"}},
                      Comeback{"WatchedFoldersParentMovedAside",
                               {"zolva.toml", "project/backend"},
                               "project/backend",
                               [](const fs::path& dir) { fs::rename(dir / "project", dir / "project.old"); },
                               "project/backend/app.py",
                               {"project.old/backend/app.py"}}),
    [](const ::testing::TestParamInfo<Comeback>& info) { return info.param.name; });

// A path that does not exist yet is waited for, whatever is missing on the way to it.
class MissingPathWatcher : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingPathWatcher, IsWaitedForAndWatchedOnceItAppears) {
    Fixture fixture;
    // The parameter is relative to the temporary folder; the same string is given to open() below,
    // so this is the path the watcher should list as missing.
    const fs::path path = fixture.dir / GetParam();
    Watcher watcher = fixture.open({"zolva.toml", GetParam()});
    EXPECT_EQ(watcher.coverage().missing, Paths{path});
    // Made on its own first, so the path comes into being in steps. For later/deep/er/app.py, two
    // more folders and the file are still missing after this.
    fs::create_directory(fixture.dir / "later");
    // A parameter ending in .py is the file itself; otherwise it is a folder and gets a file
    // inside. So later/app.py is written as it is, while later/backend leads to
    // later/backend/app.py.
    fixture.write(GetParam() + (GetParam().ends_with(".py") ? "" : "/app.py"));
    // What is reported is the watched path, so in the folder case later/backend has to be in the
    // list, whether or not the file inside it is.
    EXPECT_TRUE(holds(fixture.wait(watcher).paths, path));
    EXPECT_EQ(watcher.coverage().missing, Paths{});
    const fs::path edited = path.extension() == ".py" ? path : path / "app.py";
    write_text(edited, "again = 1\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{edited});
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingPathWatcher,
                         ::testing::Values("later/app.py", "later/deep/er/app.py", "later/backend"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // slashes and dots are replaced: later/deep/er/app.py becomes
                             // later_deep_er_app_py.
                             std::string name = info.param;
                             std::ranges::replace_if(
                                 name, [](char c) { return c == '/' || c == '.'; }, '_');
                             return name;
                         });

// More events than the system's queue holds, while no wait reads them: what happened meanwhile is
// watched all the same (with the change notification, the queue overflows and everything is watched
// anew).
TEST(Watcher, AFolderMadeWhileTooManyEventsWereQueuedIsWatched) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    zolva::testing::flood_notification_queue(fixture.dir / "backend", "flood.py");
    // Made after the flood, when inotify drops new events because its queue is full. The watcher
    // therefore gets no event for these folders and can find them only by looking through the tree
    // again.
    fs::create_directories(fixture.dir / "backend/models");
    // Polling has no event queue to overflow, so the flag is expected only with notification.
    EXPECT_EQ(fixture.wait(watcher).overflowed, kNotifies);
    fixture.write("backend/models/todo.py");
    fixture.write("zolva.toml", "output = \"gen\"\n");
    // Both files were written before this single wait, so they belong in one report. The first
    // shows that the folder made during the flood is covered, the second that the older watches
    // still work.
    const Paths paths = fixture.wait(watcher).paths;
    EXPECT_TRUE(holds(paths, fixture.dir / "backend/models/todo.py"));
    EXPECT_TRUE(holds(paths, fixture.dir / "zolva.toml"));
}

// A limit of the system's reached: what cannot be watched is looked at now and then instead.
struct LimitCase {
    InotifyLimit limit;
    long value;
    // Folders left to polling. The tree has eight: the temporary folder, backend and its six
    // subfolders. With 3 watches allowed, 8 - 3 = 5 remain; with no instance, all 8 do.
    std::size_t polled;  // with the change notification
};

// Serves both as the test name and in messages, for example 3Watches or 0Instances. The value has
// to be part of it, since three cases share a kind of limit and test names must be unique.
std::string name_of(const LimitCase& limit) {
    return std::to_string(limit.value) + (limit.limit == InotifyLimit::Watches ? "Watches" : "Instances");
}

void PrintTo(const LimitCase& limit, std::ostream* out) { *out << name_of(limit); }

class LimitedWatcher : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitedWatcher, WhatCannotBeWatchedIsLookedAt) {
    Fixture fixture;
    const Names folders{"a", "b", "c", "d", "e", "f"};
    for (const std::string& folder : folders) fixture.write("backend/" + folder + "/app.py");
    // Lowered before the watcher opens, so that the limit is met while the watches are being set
    // up. The test is skipped where the limit cannot be lowered.
    LoweredInotifyLimit limit(GetParam().limit, GetParam().value);
    if (!limit.why_not().empty()) GTEST_SKIP() << limit.why_not();
    Watcher watcher = fixture.open();
    const Limit reached = GetParam().limit == InotifyLimit::Watches ? Limit::Watches : Limit::Instances;
    // The polling build needs neither watches nor instances, so it reaches no limit and counts no
    // folder as polled instead.
    EXPECT_EQ(watcher.coverage().limit, kNotifies ? reached : Limit::None);
    EXPECT_EQ(watcher.coverage().polled, kNotifies ? GetParam().polled : 0u);
    Paths edited{fixture.dir / "zolva.toml"};
    // One edit in every folder, so that with a partial limit some come from notifications and
    // others from polling. They still have to arrive together in one report, in any order.
    for (const std::string& folder : folders) {
        fixture.write("backend/" + folder + "/app.py", "app = 2\n");
        edited.push_back(fixture.dir / "backend" / folder / "app.py");
    }
    fixture.write("zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(sorted(fixture.wait(watcher).paths), sorted(edited));
    // A folder made while the limit is in force has to be picked up too, and then the files inside
    // it.
    fs::create_directory(fixture.dir / "backend/a/models");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/a/models"});
    fixture.write("backend/a/models/todo.py");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/a/models/todo.py"});
}

// The configuration's folder, backend, and the folders below it, one watch each, as far as they go;
// without an instance of the notification, everything is looked at.
INSTANTIATE_TEST_SUITE_P(Limits, LimitedWatcher,
                         ::testing::Values(LimitCase{InotifyLimit::Watches, 0, 8},
                                           LimitCase{InotifyLimit::Watches, 1, 7},
                                           LimitCase{InotifyLimit::Watches, 3, 5},
                                           LimitCase{InotifyLimit::Instances, 0, 8}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return name_of(info.param); });

// What is left out never counts; a real change written after it is the only one reported.
struct Noise {
    std::string name;
    Names before;  // files there before the watching starts
    Names after;   // files written while watching
};

void PrintTo(const Noise& noise, std::ostream* out) { *out << noise.name; }

class IgnoringWatcher : public ::testing::TestWithParam<Noise> {};

// Everything in the after list is written before the one real change, so noise that counted would
// appear in the same report. This covers folders made along with the noise, such as
// backend/__pycache__.
TEST_P(IgnoringWatcher, StartsNoRun) {
    Fixture fixture;
    // The rules are the base folder, then patterns relative to it, then whole folders given by
    // full path. They are replaced before open(), which passes them to the watcher.
    fixture.ignore = {
        fixture.dir, {"backend/generated", "*.log", "backend/**/*.tmp"}, {fixture.dir / "backend/api"}};
    for (const std::string& name : GetParam().before) fixture.write(name);
    Watcher watcher = fixture.open();
    for (const std::string& name : GetParam().after) fixture.write(name, "changed = 1\n");
    fixture.write("backend/app.py", "app = 2\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/app.py"});
}

// Most kinds of noise are tried both in folders that exist at the start and in folders made later.
// backend/env has a pyvenv.cfg, while .venv and venv are left out without one. In the last case
// the keep.py files match no pattern; they are there so that making deep/er and a/b is not itself
// a change.
INSTANTIATE_TEST_SUITE_P(
    Noise, IgnoringWatcher,
    ::testing::Values(
        Noise{"PythonByteCode", {}, {"backend/__pycache__/app.cpython-311.pyc", "backend/app.pyc"}},
        Noise{"PythonByteCodeFolderThere",
              {"backend/__pycache__/app.cpython-311.pyc"},
              {"backend/__pycache__/app.cpython-311.pyc", "backend/__pycache__/models.cpython-311.pyc"}},
        Noise{"NodeModules",
              {"backend/node_modules/pkg/index.js"},
              {"backend/node_modules/pkg/index.js", "backend/node_modules/other/index.js"}},
        Noise{"NodeModulesMadeLater", {}, {"backend/node_modules/pkg/index.js"}},
        Noise{"Git", {"backend/.git/HEAD"}, {"backend/.git/index", "backend/.git/objects/ab/cdef"}},
        Noise{"VirtualEnvironments",
              {"backend/.venv/lib/site.py", "backend/venv/lib/site.py", "backend/env/pyvenv.cfg",
               "backend/env/lib/site.py"},
              {"backend/.venv/lib/site.py", "backend/venv/bin/python", "backend/env/lib/site.py",
               "backend/env/lib/more/new.py"}},
        Noise{"EditorFiles",
              {},
              {"backend/.app.py.swp", "backend/.app.py.swx", "backend/app.py~", "backend/4913",
               "backend/.#app.py"}},
        Noise{"TheRunsTemporaryFiles", {}, {"backend/.zolva-tmp-types.ts.1a2b"}},
        Noise{"AnOutputFolder",
              {"backend/api/index.ts"},
              {"backend/api/index.ts", "backend/api/functions/ping.ts"}},
        Noise{"AnOutputFolderMadeLater", {}, {"backend/api/index.ts"}},
        Noise{"WatchIgnorePatterns",
              {"backend/deep/er/keep.py", "backend/a/b/keep.py"},
              {"backend/generated/client.py", "backend/deep/er/trace.log", "backend/trace.log",
               "backend/a/b/x.tmp", "backend/x.tmp"}}),
    [](const ::testing::TestParamInfo<Noise>& info) { return info.param.name; });

// The change notification's watches this process holds.
std::size_t inotify_watches() {
    std::size_t count = 0;
    // Covers the whole process, so the count is that of a single watcher only while no other
    // inotify user is alive.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code code;
        // The error_code overload returns an empty path for a descriptor that cannot be read,
        // which simply fails the comparison instead of throwing.
        if (fs::read_symlink(entry.path(), code) != "anon_inode:inotify") continue;
        const std::string info =
            zolva::e2e::read_text("/proc/self/fdinfo/" + entry.path().filename().string());
        // The kernel writes one such line per watch into fdinfo. Searching on from at + 1 moves
        // past the match just counted; starting at the same position would find it forever.
        for (std::size_t at = info.find("inotify wd:"); at != std::string::npos;
             at = info.find("inotify wd:", at + 1))
            ++count;
    }
    return count;
}

TEST(Watcher, LeftOutFoldersAreNotWatched) {
    if (!kNotifies) GTEST_SKIP() << "no change notification";
    Fixture fixture;
    fixture.ignore.folders = {fixture.dir / "backend/api"};
    // Fifty subfolders in five places, so watching even one of these trees would push the count
    // well above three. The loop variable is a std::string because the elements are string
    // literals, and two of those cannot be joined with +.
    for (const std::string folder : {"node_modules", ".git", ".venv", "api", "__pycache__"})
        for (int i = 0; i < 10; ++i)
            fixture.write("backend/" + folder + "/sub" + std::to_string(i) + "/x.js");
    fixture.write("backend/env/pyvenv.cfg");
    fixture.write("backend/env/lib/site.py");
    Watcher watcher = fixture.open();
    // The configuration's folder, backend and backend/models.
    fixture.write("backend/models/todo.py");
    // The file came with its new folder, and the folder alone is reported for both. The wait also
    // has to come before counting, because during it the new folder gets its watch.
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/models"});
    EXPECT_EQ(inotify_watches(), 3u);
}

struct Glob {
    std::string pattern;
    std::string path;
    bool matches;
};

void PrintTo(const Glob& glob, std::ostream* out) { *out << glob.pattern << " ~ " << glob.path; }

class PatternsOfTheWatcher : public ::testing::TestWithParam<Glob> {};

TEST_P(PatternsOfTheWatcher, AsDocumented) {
    EXPECT_EQ(glob_matches(GetParam().pattern, GetParam().path), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternsOfTheWatcher,
    ::testing::Values(
        Glob{"*.log", "trace.log", true}, Glob{"*.log", "a/b/trace.log", true},
        Glob{"*.log", "a/trace.log.txt", false}, Glob{"backend/generated", "backend/generated", true},
        Glob{"backend/generated", "x/backend/generated", false}, Glob{"backend/*.py", "backend/app.py", true},
        Glob{"backend/*.py", "backend/sub/app.py", false}, Glob{"backend/**/*.py", "backend/app.py", true},
        Glob{"backend/**/*.py", "backend/a/b/app.py", true}, Glob{"backend/**/*.py", "web/a/app.py", false},
        Glob{"**/tmp", "a/b/tmp", true}, Glob{"docs/**", "docs", true}, Glob{"docs/**", "docs/a/b", true},
        Glob{"app.p?", "app.py", true}, Glob{"app.p?", "app.pyc", false}, Glob{"[ab]*", "x/alpha", true},
        Glob{"[ab]*", "gamma", false}, Glob{"build/", "x/build", true},
        Glob{"../shared/*.py", "../shared/types.py", true}));

// Idle on a tree of 22,500 files, the watcher costs a few percent of a core at most.
TEST(Watcher, IdleOnALargeTreeItCostsLittle) {
    Fixture fixture;
    // 150 folders of 150 files, spread over ten packages of fifteen folders each: mod149 lands in
    // pkg9, as 149 / 15 is 9.
    for (int folder = 0; folder < 150; ++folder)
        for (int file = 0; file < 150; ++file)
            fixture.write("backend/pkg" + std::to_string(folder / 15) + "/mod" + std::to_string(folder) +
                          "/file_" + std::to_string(file) + ".py");
    // A tree left alone for a while: a folder that changed a moment ago is read again until its time
    // is surely past.
    for (const auto& entry : fs::recursive_directory_iterator(fixture.dir / "backend"))
        if (entry.is_directory())
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    // User and system time of all threads in the process, in seconds. Both parts count, since
    // looking through a tree spends much of its time in system calls.
    auto cpu = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    Watcher watcher = fixture.open();
    zolva::FileDescriptor deadline{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)};
    itimerspec limit{};
    limit.it_value.tv_sec = 2;
    ASSERT_EQ(::timerfd_settime(deadline.get(), 0, &limit, nullptr), 0);
    const auto started = std::chrono::steady_clock::now();
    // Taken after open(), so the first pass over the tree is not part of the measurement.
    const double cpu_before = cpu();
    auto change = watcher.wait(deadline.get(), kQuiet);
    const double used = cpu() - cpu_before;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // The wait must have ended by the timer. A reported change would mean the tree was not idle,
    // and it would cut the measured time short.
    ASSERT_TRUE(change && change->stopped);
    // Over the two seconds this allows about 0.1 s of CPU time. Dividing by the elapsed time keeps
    // the bound meaningful when the wait ends late on a busy machine.
    EXPECT_LT(used / elapsed.count(), 0.05) << used << " s of CPU in " << elapsed.count() << " s";
}

}  // namespace
}  // namespace zolva_generate
