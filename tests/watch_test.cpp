// The built zolva-generate with --watch: runs again on changes, keeps watching after a failed run,
// ends on SIGINT or SIGTERM with status 0 and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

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

std::string renamed(std::string_view camel) {
    std::string ir(kIr);
    ir.replace(ir.find("camel ping"), 10, "camel " + std::string(camel));
    return ir;
}

constexpr std::string_view kComplete = "[zolva] Generation complete.";
constexpr std::string_view kConfig = "output = \"out\"\ntargets = [\"stage1\"]\n";
// The export command's stand-in prints the IR that the backend folder holds, slowly enough that a
// change can land while it runs.
constexpr std::string_view kExport = "cat backend/ir.kdl\nsleep 0.3\n";
std::string export_config(std::string_view watch = "") {
    return "output = \"out\"\ntargets = [\"stage1\"]\n" + std::string(watch) +
           "\n[source.fastapi]\nmodule = \"app\"\ncommand = [\"sh\", \"export.sh\"]\n";
}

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

std::string changed(const fs::path& path) { return "[zolva] Changed: " + path.string() + "; running again"; }

// The project's folder in its canonical form, as the program shows paths below it.
struct Project {
    TempDir temp;
    fs::path dir = fs::canonical(temp.path());
    explicit Project(std::string_view config) { write_text(dir / "zolva.toml", config); }
};

std::size_t open_descriptors(pid_t pid) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

std::string children_of(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    return read_text(task);
}

constexpr std::string_view kParseError = "Error: KDL parse error: Failed to parse KDL document";
const std::string kWatching2 = "[zolva] Watching 2 path(s) for changes (Ctrl-C to stop)";

TEST(Watch, AnIrChangeRegeneratesAndSigtermEndsWithStatusZero) {
    Project project(kConfig);
    const fs::path ir = project.dir / "ir.kdl";
    write_text(ir, kIr);
    Started watching({"--from-json", "ir.kdl", "--watch"}, project.dir);
    ASSERT_TRUE(watching.wait_for_line(kWatching2));
    write_text(ir, renamed("pong"));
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
    write_text(ir, renamed("pong") + "function {\n");
    ASSERT_TRUE(watching.wait_for_line(kParseError));
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/ping.ts"));
    write_text(ir, renamed("pong"));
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
    for (int save = 0; save < 20; ++save) write_text(ir, renamed(save % 2 == 0 ? "pong" : "pang"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 2));
    // A later change to another path shows whether the saves started more runs before it.
    write_text(project.dir / "zolva.toml", std::string(kConfig) + "\n");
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
    write_text(project.dir / "backend/models/todo.py", "# a model, written during the run\n");
    ASSERT_TRUE(watching.wait_for_line(changed(project.dir / "backend/models/todo.py")));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 3));
    write_text(project.dir / "backend/ir.kdl", renamed("pong"));
    ASSERT_TRUE(watching.wait_for_line(kComplete, 4));
    EXPECT_TRUE(fs::exists(project.dir / "out/functions/pong.ts"));
    EXPECT_EQ(open_descriptors(watching.pid()), descriptors);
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
    write_text(project.dir / "backend/ir.kdl", renamed("pong"));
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
    write_text(project.dir / "zolva.toml", export_config("watch = [\"backend\"]\n"));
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

TEST(Watch, APathInAMissingFolderStopsTheCommandBeforeTheFirstRun) {
    Project project(export_config("watch = [\"gone/app.py\"]\n"));
    Outcome outcome = run_generate({"--watch"}, project.dir);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(lines_of(outcome.err), (Lines{"Error: watch " + (project.dir / "gone").string(), "",
                                            "Caused by:", "    No such file or directory (os error 2)"}));
}

}  // namespace
}  // namespace zolva::e2e
