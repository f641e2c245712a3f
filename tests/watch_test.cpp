// The built zolva-generate with --watch: runs again on changes, keeps watching after a failed run,
// ends on SIGINT or SIGTERM with status 0 and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

#include "e2e_support.hpp"
#include "inotify_limit.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One function and one type, which match the counts in the "Loaded" line of stage1_run.
constexpr std::string_view kIr = R"kdl(
type Pong {
    struct {
        field ok { primitive boolean; }
    }
}
function ping {
    camel ping
    output Pong
}
)kdl";

// Replaces the 10 characters of "camel ping" and leaves the function's own name alone. The
// generated file is named after the camel name, so renamed("pong") moves the output from
// functions/ping.ts to functions/pong.ts. If kIr lost that text, find would give npos and replace
// would throw.
std::string renamed(std::string_view camel) {
    std::string ir(kIr);
    ir.replace(ir.find("camel ping"), 10, "camel " + std::string(camel));
    return ir;
}

// The last line of a successful run. The tests count its occurrences to know how many runs have
// ended.
constexpr std::string_view kComplete = "[zolva] Generation complete.";
constexpr std::string_view kConfig = "output = \"out\"\ntargets = [\"stage1\"]\n";
// The export command's stand-in prints the IR that the backend folder holds, slowly enough that a
// change can land while it runs.
constexpr std::string_view kExport = "cat backend/ir.kdl\nsleep 0.3\n";
// The watch line has to come before the [source.fastapi] header, because in TOML a key after a
// header belongs to that table.
std::string export_config(std::string_view watch = "") {
    return "output = \"out\"\ntargets = [\"stage1\"]\n" + std::string(watch) +
           "\n[source.fastapi]\nmodule = \"app\"\ncommand = [\"sh\", \"export.sh\"]\n";
}

// The whole log of one successful run from an IR file, seven lines in the order they are printed.
// Tests compare it exactly, so an extra or missing line fails them.
Lines stage1_run(const fs::path& ir, std::string_view camel) {
    return {"[zolva] Reading IR from " + ir.string(),
            "[zolva] Loaded 1 function(s), 0 context group(s), 1 type(s)",
            "[zolva] Targets: stage1",
            "[zolva] stage1 -> types.ts",
            "[zolva] stage1 -> functions/" + std::string(camel) + ".ts",
            "[zolva] stage1 -> index.ts",
            std::string(kComplete)};
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines lines;
    for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

Lines export_run(std::string_view camel) {
    return {"[zolva] Fetching schema...",
            "[zolva] Loaded 1 function(s), 0 context group(s), 1 type(s)",
            "[zolva] Targets: stage1",
            "[zolva] stage1 -> types.ts",
            "[zolva] stage1 -> functions/" + std::string(camel) + ".ts",
            "[zolva] stage1 -> index.ts",
            std::string(kComplete)};
}

std::string changed(const fs::path& path) { return "[zolva] Changed: " + path.string() + "; running again"; }

// Saves as editors do: written beside the file (under a name the watch leaves out), then renamed over
// it, so that a busy machine cannot show a file half written, as two changes.
void save(const fs::path& path, std::string_view text) {
    const fs::path beside = path.string() + "~";
    write_text(beside, text);
    fs::rename(beside, path);
}
std::string waiting(const fs::path& path) { return "[zolva] Waiting for " + path.string() + " to appear"; }

// Whether `condition` holds within a generous limit, looked at now and then.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The index of the first line at or after `from` that starts with `start`, or the number of lines.
std::size_t find_line(const Lines& lines, std::string_view start, std::size_t from = 0) {
    for (std::size_t at = from; at < lines.size(); ++at)
        if (lines[at].starts_with(start)) return at;
    return lines.size();
}

// The project's folder in its canonical form, as the program shows paths below it.
struct Project {
    // Members are initialized in the order of their declaration, so temp has to stand before dir,
    // which is built from it. The configuration is written last, once both exist.
    TempDir temp;
    fs::path dir = fs::canonical(temp.path());
    explicit Project(std::string_view config) { write_text(dir / "zolva.toml", config); }
};

// Reads the descriptor list of the other process from /proc, so the handle that this loop opens in
// the test process is not counted.
std::size_t open_descriptors(pid_t pid) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The state letter of /proc/⟨pid⟩/stat: 'T' once stopped.
char process_state(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
}

// The path names the thread whose id equals the process id, so this lists the children started by
// the main thread. The text is empty when there are none.
std::string children_of(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    return read_text(task);
}

constexpr std::string_view kParseError = "Error: KDL parse error: Failed to parse KDL document";
// The two paths are the configuration file and either the IR file or the single watch entry.
const std::string kWatching2 = "[zolva] Watching 2 path(s) for changes (Ctrl-C to stop)";

TEST(Watch, AnIrChangeRegeneratesAndSigtermEndsWithStatusZero) {
    Project project(kConfig);
    const fs::path ir = project.dir / "ir.kdl";
    write_text(ir, kIr);
    Started watching({"--from-json", "ir.kdl", "--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    save(ir, renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/pong.ts"));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(lines_of(outcome.err),
              joined({stage1_run(ir, "ping"), {kWatching2, changed(ir)}, stage1_run(ir, "pong")}));
}

TEST(Watch, ABrokenIrIsReportedTheWatchGoesOnAndTheFixRegenerates) {
    Project project(kConfig);
    const fs::path ir = project.dir / "ir.kdl";
    write_text(ir, kIr);
    Started watching({"--from-json", "ir.kdl", "--watch", "--prune"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    save(ir, renamed("pong") + "function {\n");
    ASSERT_TRUE(watching.wait_for_line(kParseError));
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/ping.ts"));
    save(ir, renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    // The pruning run removed what the first one wrote for the old name, and only then.
    EXPECT_EQ(files_under(project.dir / "out"), (Lines{"functions/pong.ts", "index.ts", "types.ts"}));
    watching.signal(SIGINT);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    const Lines lines = lines_of(outcome.err);
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 10),
              joined({stage1_run(ir, "ping"),
                      {kWatching2, changed(ir), "[zolva] Reading IR from " + ir.string()}}));
    EXPECT_EQ(lines[10], kParseError);
    Lines fixed = stage1_run(ir, "pong");
    fixed.insert(fixed.end() - 1, "[zolva] removed functions/ping.ts");
    EXPECT_EQ(Lines(lines.begin() + 11, lines.end()), joined({{changed(ir)}, fixed}));
}

TEST(Watch, ManySavesInQuickSuccessionGiveOneRun) {
    Project project(kConfig);
    const fs::path ir = project.dir / "ir.kdl";
    write_text(ir, kIr);
    Started watching({"--from-json", "ir.kdl", "--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    // Saved while the watching process is held still, so that the saves wait in the queue together
    // however busy the machine is.
    watching.signal(SIGSTOP);
    ASSERT_TRUE(eventually([&] { return process_state(watching.pid()) == 'T'; }));
    for (int save = 0; save < 20; ++save) write_text(ir, renamed(save % 2 == 0 ? "pong" : "pang"));
    watching.signal(SIGCONT);
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    // A later change to another path shows whether the saves started more runs before it.
    save(project.dir / "zolva.toml", std::string(kConfig) + "\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "zolva.toml")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 3));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(std::ranges::count(lines_of(outcome.err), changed(ir)), 1);
}

TEST(Watch, AChangeBelowAWatchedFolderRunsTheExportAgainAndOneDuringARunRunsOnceMore) {
    Project project(export_config("watch = [\"backend\"]\n"));
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / "backend/ir.kdl", kIr);
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    const std::size_t descriptors = open_descriptors(watching.pid());
    // A folder made after the watch began is watched too.
    fs::create_directory(project.dir / "backend/models");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "backend/models")));
    ASSERT_TRUE(watching.wait_for_line("[zolva] Fetching schema...", 2));
    save(project.dir / "backend/models/todo.py", "# a model, written during the run\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "backend/models/todo.py")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 3));
    save(project.dir / "backend/ir.kdl", renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 4));
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/pong.ts"));
    // Once the run's own descriptors are closed again, the watch holds what it held before the runs.
    EXPECT_TRUE(eventually([&] { return open_descriptors(watching.pid()) == descriptors; }))
        << open_descriptors(watching.pid()) << " descriptors open, " << descriptors << " before the runs";
    EXPECT_EQ(children_of(watching.pid()), "");
    watching.signal(SIGINT);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    // The runs never overlap: each change line follows the end of the run before it.
    Lines changes;
    for (const std::string& line : lines_of(outcome.err))
        if (line.starts_with("[zolva] Changed: ") || line == kComplete) changes.push_back(line);
    EXPECT_EQ(changes,
              (Lines{std::string(kComplete), changed(project.dir / "backend/models"), std::string(kComplete),
                     changed(project.dir / "backend/models/todo.py"), std::string(kComplete),
                     changed(project.dir / "backend/ir.kdl"), std::string(kComplete)}));
}

TEST(Watch, SigtermDuringTheExportEndsTheWatchAtOnce) {
    Project project(export_config("watch = [\"backend/ir.kdl\"]\n"));
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / "backend/ir.kdl", kIr);
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    // The next export hangs until it is ended.
    write_text(project.dir / "export.sh", "cat backend/ir.kdl\nexec sleep 1000\n");
    save(project.dir / "backend/ir.kdl", renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line("[zolva] Fetching schema...", 2));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(lines_of(outcome.err).back(), "[zolva] Fetching schema...");
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/ping.ts"));
    EXPECT_FALSE(fs::exists(project.dir / "out/functions/pong.ts"));
}

TEST(Watch, AnExportWithoutWatchPathsSaysSoAndWatchesTheConfiguration) {
    Project project(export_config());
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / "backend/ir.kdl", kIr);
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line("[zolva] Watching 1 path(s) for changes (Ctrl-C to stop)"));
    save(project.dir / "zolva.toml", export_config("watch = [\"backend\"]\n"));
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    const Lines lines = lines_of(outcome.err);
    EXPECT_EQ(std::ranges::count(lines,
                                 "[zolva] No `watch` paths in the configuration: watching the "
                                 "configuration file only"),
              1);
    EXPECT_EQ(std::ranges::count(lines, changed(project.dir / "zolva.toml")), 1);
}

// A `watch` path that does not exist (yet) is waited for, from the start or once the configuration
// names it, and its arrival starts a run.
class MissingPathWatch : public ::testing::TestWithParam<bool> {};

TEST_P(MissingPathWatch, IsWaitedForAndItsArrivalRuns) {
    const bool added_while_watching = GetParam();
    const std::string watch_both = "watch = [\"backend\", \"later/app.py\"]\n";
    Project project(export_config(added_while_watching ? "watch = [\"backend\"]\n" : watch_both));
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / "backend/ir.kdl", kIr);
    Started watching({"--watch"}, project.dir);
    const std::string watching3 = "[zolva] Watching 3 path(s) for changes (Ctrl-C to stop)";
    if (added_while_watching) {
        ASSERT_TRUE(watching.wait_for_line(kWatching2));
        save(project.dir / "zolva.toml", export_config(watch_both));
    }
    ASSERT_TRUE(watching.wait_for_line(waiting(project.dir / "later/app.py")));
    save(project.dir / "later/app.py", "app = 1\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "later/app.py")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, added_while_watching ? 3 : 2));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    const Lines lines = lines_of(outcome.err);
    const Lines first =
        added_while_watching
            ? joined({export_run("ping"),
                      {kWatching2, changed(project.dir / "zolva.toml")},
                      export_run("ping"),
                      {watching3, waiting(project.dir / "later/app.py")}})
            : joined({export_run("ping"), {watching3, waiting(project.dir / "later/app.py")}});
    ASSERT_GE(lines.size(), first.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(first.size()), lines.end()),
              joined({{changed(project.dir / "later/app.py")}, export_run("ping")}));
}

INSTANTIATE_TEST_SUITE_P(Watch, MissingPathWatch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AddedWhileWatching" : "AtTheStart";
                         });

// A watched folder, or the IR file's folder, that goes (deleted, or moved aside as a branch switch or a
// stash does) is waited for; when it comes back, it runs, and it is watched again.
struct Comeback {
    std::string name;
    std::vector<std::string> args;
    std::string watch;  // the configuration's `watch` line
    std::string path;   // the watched path that goes
    std::string ir;     // the IR file, in the folder that goes
    std::function<void(const fs::path& dir)> take_away;
};

void PrintTo(const Comeback& comeback, std::ostream* out) { *out << comeback.name; }

class ComebackWatch : public ::testing::TestWithParam<Comeback> {};

TEST_P(ComebackWatch, IsWaitedForAndRunsAgain) {
    const Comeback& comeback = GetParam();
    Project project(export_config(comeback.watch));
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / comeback.ir, kIr);
    Started watching(comeback.args, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    comeback.take_away(project.dir);
    ASSERT_TRUE(watching.wait_for_line(waiting(project.dir / comeback.path)));
    save(project.dir / comeback.ir, renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line("[zolva] stage1 -> functions/pong.ts"));
    // Watched again: the next edit runs too.
    save(project.dir / comeback.ir, renamed("pang"));
    ASSERT_TRUE(watching.wait_for_line("[zolva] stage1 -> functions/pang.ts"));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    const Lines lines = lines_of(outcome.err);
    EXPECT_EQ(lines.back(), kComplete);
    EXPECT_EQ(std::ranges::count(lines, waiting(project.dir / comeback.path)), 1);
    // The return is a change of the watched path, after the change that took it away.
    const std::size_t gone = find_line(lines, waiting(project.dir / comeback.path));
    ASSERT_LT(gone + 1, lines.size());
    EXPECT_TRUE(lines[gone + 1].starts_with("[zolva] Changed: ")) << lines[gone + 1];
    EXPECT_LT(find_line(lines, "[zolva] Changed: " + (project.dir / comeback.path).string(), gone + 2),
              lines.size());
}

INSTANTIATE_TEST_SUITE_P(
    Watch, ComebackWatch,
    ::testing::Values(Comeback{"WatchedFolderDeleted",
                               {"--watch"},
                               "watch = [\"backend\"]\n",
                               "backend",
                               "backend/ir.kdl",
                               [](const fs::path& dir) { fs::remove_all(dir / "backend"); }},
                      Comeback{"WatchedFolderMovedAside",
                               {"--watch"},
                               "watch = [\"backend\"]\n",
                               "backend",
                               "backend/ir.kdl",
                               [](const fs::path& dir) { fs::rename(dir / "backend", dir / "backend.old"); }},
                      Comeback{"IrFilesFolderDeleted",
                               {"--from-json", "schema/ir.kdl", "--watch"},
                               "",
                               "schema/ir.kdl",
                               "schema/ir.kdl",
                               [](const fs::path& dir) { fs::remove_all(dir / "schema"); }}),
    [](const ::testing::TestParamInfo<Comeback>& info) { return info.param.name; });

TEST(Watch, TheExportsOwnWritesTheOutputAndWatchIgnoreMatchesStartNoRun) {
    Project project(
        "output = \"backend/api\"\ntargets = [\"stage1\"]\nwatch = [\"backend\"]\n"
        "watch_ignore = [\"*.log\"]\n\n[source.fastapi]\nmodule = \"app\"\n"
        "command = [\"sh\", \"export.sh\"]\n");
    // As the interpreter does on each import, and a log of the export's own.
    write_text(project.dir / "export.sh",
               "mkdir -p backend/__pycache__\necho $$ > backend/__pycache__/app.cpython-311.pyc\n"
               "echo $$ > backend/models.pyc\necho $$ >> backend/export.log\ncat backend/ir.kdl\n");
    write_text(project.dir / "backend/ir.kdl", kIr);
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    save(project.dir / "backend/ir.kdl", renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    // A later change shows whether the run's writes started more runs before it.
    save(project.dir / "zolva.toml", read_text(project.dir / "zolva.toml") + "\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "zolva.toml")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 3));
    EXPECT_TRUE(fs::exists(project.dir / "backend/api/functions/pong.ts"));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    Lines changes;
    for (const std::string& line : lines_of(outcome.err))
        if (line.starts_with("[zolva] Changed: ")) changes.push_back(line);
    EXPECT_EQ(changes, (Lines{changed(project.dir / "backend/ir.kdl"), changed(project.dir / "zolva.toml")}));
}

// Past a limit of the system's, it says so, naming the setting to raise, and looks at what it cannot
// watch every 250 ms instead.
struct LimitCase {
    zolva::testing::InotifyLimit limit;
    long value;
    std::string line;
};

void PrintTo(const LimitCase& limit, std::ostream* out) { *out << limit.value; }

class LimitedWatch : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitedWatch, SaysSoAndLooksAtTheRest) {
    Project project(export_config("watch = [\"backend\"]\n"));
    write_text(project.dir / "export.sh", kExport);
    write_text(project.dir / "backend/ir.kdl", kIr);
    write_text(project.dir / "backend/models/todo.py", "todo = 1\n");
    write_text(project.dir / "backend/views/todo.py", "todo = 1\n");
    zolva::testing::LoweredInotifyLimit limit(GetParam().limit, GetParam().value);
    if (!limit.why_not().empty()) GTEST_SKIP() << limit.why_not();
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(GetParam().line));
    save(project.dir / "backend/views/todo.py", "todo = 2\n");
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(lines_of(outcome.err),
              joined({export_run("ping"),
                      {kWatching2, GetParam().line, changed(project.dir / "backend/views/todo.py")},
                      export_run("ping")}));
}

INSTANTIATE_TEST_SUITE_P(
    Watch, LimitedWatch,
    ::testing::Values(
        // The configuration's folder and backend are watched; models and views are not.
        LimitCase{zolva::testing::InotifyLimit::Watches, 2,
                  "[zolva] The system's limit of watched folders (fs.inotify.max_user_watches) is reached: "
                  "looking at 2 "
                  "folder(s) every 250 ms instead"},
        // The configuration file, backend, models and views.
        LimitCase{
            zolva::testing::InotifyLimit::Instances, 0,
            "[zolva] The system's limit of change notification instances (fs.inotify.max_user_instances) is "
            "reached: looking at 4 folder(s) every 250 ms instead"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        return info.param.limit == zolva::testing::InotifyLimit::Watches ? "Watches" : "Instances";
    });

// More changes than the system's queue of notifications holds, made while a run is busy: everything is
// watched anew, and once more run.
TEST(Watch, AfterTheQueueOfNotificationsOverflowsEverythingIsWatchedAnew) {
    Project project(export_config("watch = [\"backend\"]\n"));
    // The export ends only once `release` exists, so that the changes below land while it runs.
    write_text(project.dir / "export.sh",
               "cat backend/ir.kdl\nwhile [ ! -e release ]; do sleep 0.02; done\n");
    write_text(project.dir / "backend/ir.kdl", kIr);
    write_text(project.dir / "release", "");
    Started watching({"--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    fs::remove(project.dir / "release");
    save(project.dir / "backend/ir.kdl", renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line("[zolva] Fetching schema...", 2));
    zolva::testing::flood_notification_queue(project.dir / "backend", "flood.py");
    fs::create_directory(project.dir / "backend/models");
    write_text(project.dir / "release", "");
    const std::string overflowed =
        "[zolva] The system's queue of change notifications overflowed: watching every path anew; running "
        "again";
    ASSERT_TRUE(watching.wait_for_line(overflowed));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 3));
    save(project.dir / "backend/models/todo.py", "todo = 1\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "backend/models/todo.py")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 4));
    watching.signal(SIGTERM);
    Outcome outcome = watching.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(lines_of(outcome.err), joined({export_run("ping"),
                                             {kWatching2, changed(project.dir / "backend/ir.kdl")},
                                             export_run("pong"),
                                             {overflowed},
                                             export_run("pong"),
                                             {changed(project.dir / "backend/models/todo.py")},
                                             export_run("pong")}));
}

}  // namespace
}  // namespace zolva::e2e
