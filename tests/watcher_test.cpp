// The watcher alone, built once with the system's change notification and once with the polling
// fallback: both report the same changes.
#include "watcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e_support.hpp"
#include "file_descriptor.hpp"

namespace zolva_generate {
namespace {

namespace fs = std::filesystem;
using zolva::e2e::TempDir;
using zolva::e2e::write_text;
using Paths = std::vector<fs::path>;

// Handed to each wait. Changes that follow one another closely are expected to come back together
// as one.
constexpr std::chrono::milliseconds kQuiet{100};

// A project with one watched file and one watched folder, plus a pipe for the stop request: the
// watcher waits on the reading end and a test writes to the other. Both files exist before the
// watcher opens, so creating them is not reported as a change.
struct Fixture {
    TempDir temp;
    // Reported paths are compared with paths built from this one, so symbolic links in the
    // temporary path are resolved first.
    fs::path dir = fs::canonical(temp.path());
    zolva::FileDescriptor stop_read, stop_write;
    Fixture() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        stop_read = zolva::FileDescriptor{ends[0]};
        stop_write = zolva::FileDescriptor{ends[1]};
        write_text(dir / "zolva.toml", "output = \"out\"\n");
        write_text(dir / "backend/app.py", "app = 1\n");
    }
    // Uses EXPECT because the ASSERT macros return without a value, which a function with a result
    // does not allow.
    Watcher open() {
        auto watcher = Watcher::open({dir / "zolva.toml", dir / "backend"});
        EXPECT_TRUE(watcher.has_value()) << (watcher ? "" : watcher.error().message);
        return std::move(*watcher);
    }
    Change wait(Watcher& watcher) {
        auto change = watcher.wait(stop_read.get(), kQuiet);
        EXPECT_TRUE(change.has_value()) << (change ? "" : change.error().message);
        // After an error an empty change is returned, so the caller's comparison fails and no
        // missing value is read.
        return change ? *change : Change{};
    }
};

TEST(Watcher, AWatchedFileOrAFileBelowAWatchedFolderChanges) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // The write comes before the wait, so the watcher has to keep what happens between two waits.
    write_text(fixture.dir / "zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
    write_text(fixture.dir / "backend/app.py", "app = 2\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/app.py"});
}

TEST(Watcher, OtherFilesBesideAWatchedFileDoNotCount) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // Written first and in the same folder as zolva.toml, so it would show up in the list if
    // neighbours were not filtered out.
    write_text(fixture.dir / "notes.md", "mine\n");
    write_text(fixture.dir / "zolva.toml", "output = \"gen\"\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

TEST(Watcher, ASaveByRenameCounts) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    write_text(fixture.dir / "zolva.toml.tmp", "output = \"gen\"\n");
    // A rename puts a different file under the watched name. The second round shows that the watch
    // follows the name and not the file that was there at the start, and the temporary name itself
    // is not reported.
    fs::rename(fixture.dir / "zolva.toml.tmp", fixture.dir / "zolva.toml");
    write_text(fixture.dir / "zolva.toml.tmp", "output = \"gen2\"\n");
    fs::rename(fixture.dir / "zolva.toml.tmp", fixture.dir / "zolva.toml");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

TEST(Watcher, AFolderMadeLaterIsWatchedToo) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    fs::create_directory(fixture.dir / "backend/models");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/models"});
    write_text(fixture.dir / "backend/models/todo.py", "todo = 1\n");
    const Paths paths = fixture.wait(watcher).paths;
    // Asks only that the file is among the paths, so its folder may be reported along with it.
    EXPECT_NE(std::ranges::find(paths, fixture.dir / "backend/models/todo.py"), paths.end());
}

TEST(Watcher, ManyChangesInQuickSuccessionAreOneChange) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    for (int save = 0; save < 20; ++save)
        write_text(fixture.dir / "backend/app.py", "app = " + std::to_string(save) + "\n");
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "backend/app.py"});
    write_text(fixture.dir / "zolva.toml", "output = \"gen\"\n");
    // The list holds the configuration alone, so nothing of the 20 saves was left over for a
    // second change.
    EXPECT_EQ(fixture.wait(watcher).paths, Paths{fixture.dir / "zolva.toml"});
}

TEST(Watcher, AStopRequestEndsTheWait) {
    Fixture fixture;
    Watcher watcher = fixture.open();
    // The byte is already in the pipe when the wait begins, so the wait has to notice a request
    // made before it.
    ASSERT_EQ(::write(fixture.stop_write.get(), "x", 1), 1);
    Change change = fixture.wait(watcher);
    EXPECT_TRUE(change.stopped);
    EXPECT_TRUE(change.paths.empty());
}

TEST(Watcher, AFileInAMissingFolderCannotBeWatched) {
    Fixture fixture;
    auto watcher = Watcher::open({fixture.dir / "gone/ir.kdl"});
    ASSERT_FALSE(watcher.has_value());
    EXPECT_EQ(watcher.error().message, "watch " + (fixture.dir / "gone").string());
}

}  // namespace
}  // namespace zolva_generate
