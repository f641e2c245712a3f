// The built zolva-generate with export commands that misbehave: one that prints no IR, one that hangs,
// one that leaves a descendant holding its standard output, one that floods a stream. Each run ends
// promptly with a report that says why, and a failed export leaves the output as it was.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every case ends long before this; past it the program is killed and the case fails.
constexpr auto kLimit = 20s;
// "At once", with the grace between SIGTERM and SIGKILL and room for a loaded machine.
constexpr auto kPrompt = 10s;

const std::string kFetching = "[zolva] Fetching schema...";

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

const std::string kFastapi = "[source.fastapi]\nmodule = \"app\"\ncommand = [\"sh\", \"export.sh\"]\n";
const std::string kDjango =
    "[source.django]\nmanage_path = \"manage.py\"\ncommand = [\"sh\", \"export.sh\"]\n";

// The line of a script that records its process ids (the shell's own, then those named), so that the
// test can find them once the file is there.
std::string record(const std::string& more = "") {
    return "echo $$ " + more + " > export.pid.part && mv export.pid.part export.pid\n";
}

// The state letter of a process from /proc, then its parent and its process group; empty when it is gone.
std::string process_stat(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The command name in parentheses may itself hold ")".
    const std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos ? "" : line.substr(name_end + 2);
}

// Whether a process lives: it exists and is no zombie.
bool alive(pid_t pid) {
    const std::string stat = process_stat(pid);
    return !stat.empty() && stat[0] != 'Z' && stat[0] != 'X';
}

// The live processes of a process group.
std::vector<pid_t> live_members(pid_t group) {
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream fields(process_stat(std::stoi(name)));
        char state = 'X';
        pid_t parent = 0, process_group = 0;
        if (fields >> state >> parent >> process_group && process_group == group && state != 'Z' &&
            state != 'X')
            members.push_back(std::stoi(name));
    }
    return members;
}

// Waits until `done` holds, for at most `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = kPrompt) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether the processes and the process group of the first of them are all gone.
bool all_gone(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids)
        if (alive(pid)) return false;
    return !pids.empty() && live_members(pids.front()).empty();
}

// A project whose export command is `sh export.sh`, with an IR file beside it. What the script records
// in export.pid and still lives is killed at the end.
struct Project {
    TempDir temp;
    fs::path dir = temp.path();

    explicit Project(std::string_view script, const std::string& source = kFastapi) {
        write_text(dir / "zolva.toml", "output = \"out\"\ntargets = [\"stage1\"]\n\n" + source);
        write_text(dir / "export.sh", script);
        write_text(dir / "ir.kdl", kIr);
    }
    ~Project() {
        for (pid_t pid : recorded())
            if (alive(pid)) ::kill(pid, SIGKILL);
    }
    // The process ids export.sh recorded; none before it has.
    std::vector<pid_t> recorded() const {
        std::ifstream file(dir / "export.pid");
        std::vector<pid_t> pids;
        for (pid_t pid; file >> pid;) pids.push_back(pid);
        return pids;
    }
    std::vector<pid_t> wait_for_recorded() const {
        eventually([this] { return !recorded().empty(); }, kLimit);
        return recorded();
    }
    // Every file below the output folder with its contents.
    std::map<std::string, std::string> output() const {
        std::map<std::string, std::string> files;
        for (const std::string& file : files_under(dir / "out")) files[file] = read_text(dir / "out" / file);
        return files;
    }
};

const Lines kExportFiles{"export.pid", "export.sh", "ir.kdl", "zolva.toml"};

struct Hang {
    std::string name;
    std::string script;  // records its process ids, then hangs
    int signal;
    bool watch;
};

void PrintTo(const Hang& param, std::ostream* out) { *out << param.name; }

class Hangs : public ::testing::TestWithParam<Hang> {};

// SIGINT or SIGTERM ends a hanging export with its whole process group, and the run with it: a normal
// run with a report, a watching one quietly with status 0. Nothing is written.
TEST_P(Hangs, EndOnASignalWithTheExportsProcessGroup) {
    const Hang& hang = GetParam();
    Project project(hang.script);
    Started started(hang.watch ? Lines{"--watch"} : Lines{}, project.dir);
    ASSERT_TRUE(started.wait_for_line(kFetching));
    const std::vector<pid_t> pids = project.wait_for_recorded();
    ASSERT_FALSE(pids.empty());
    const auto signalled = Clock::now();
    started.signal(hang.signal);
    Outcome outcome = started.finish_within(kLimit);
    EXPECT_LT(Clock::now() - signalled, kPrompt);
    if (hang.watch) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, kFetching + "\n");
    } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, kFetching + "\nError: FastAPI IR export was interrupted\n");
    }
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(eventually([&] { return all_gone(pids); }));
    EXPECT_EQ(files_under(project.dir), kExportFiles);
}

const std::string kExecSleeps = record() + "exec sleep 1000\n";
const std::string kWaitsForSleep = record() + "sleep 1000\n";
// The shell and the descendant it waits for ignore SIGTERM: only SIGKILL ends them.
const std::string kIgnoresTerm = "trap '' TERM\nsleep 1000 &\n" + record("$!") + "wait\n";

INSTANTIATE_TEST_SUITE_P(Exports, Hangs,
                         ::testing::Values(Hang{"SleepingOnSigterm", kExecSleeps, SIGTERM, false},
                                           Hang{"SleepingOnSigint", kExecSleeps, SIGINT, false},
                                           Hang{"WaitingForAChildOnSigint", kWaitsForSleep, SIGINT, false},
                                           Hang{"IgnoringSigtermOnSigterm", kIgnoresTerm, SIGTERM, false},
                                           Hang{"WatchedSleepingOnSigterm", kExecSleeps, SIGTERM, true},
                                           Hang{"WatchedIgnoringSigtermOnSigint", kIgnoresTerm, SIGINT,
                                                true}),
                         [](const ::testing::TestParamInfo<Hang>& info) { return info.param.name; });

struct Timeout {
    std::string name;
    std::string source;
    std::string label;
};

void PrintTo(const Timeout& param, std::ostream* out) { *out << param.name; }

class Timeouts : public ::testing::TestWithParam<Timeout> {};

// A source's `timeout` ends an export that runs longer, with its process group, and the report shows
// what the export wrote until then.
TEST_P(Timeouts, EndAHangingExportWithWhatItWrote) {
    Project project(record() + "printf 'waiting for the database\\n' >&2\nprintf 'type \"Partial\" {\\n'\n" +
                        "exec sleep 1000\n",
                    GetParam().source + "timeout = 1\n");
    const auto start = Clock::now();
    Started started({}, project.dir);
    Outcome outcome = started.finish_within(kLimit);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, kPrompt);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, kFetching + "\nError: " + GetParam().label +
                               " timed out after 1 s\n--- stderr ---\nwaiting for the database\n\n"
                               "--- stdout ---\ntype \"Partial\" {\n\n");
    EXPECT_TRUE(eventually([&] { return all_gone(project.recorded()); }));
    EXPECT_EQ(files_under(project.dir), kExportFiles);
}

INSTANTIATE_TEST_SUITE_P(Sources, Timeouts,
                         ::testing::Values(Timeout{"Fastapi", kFastapi, "FastAPI IR export"},
                                           Timeout{"Django", kDjango, "Django IR export"}),
                         [](const ::testing::TestParamInfo<Timeout>& info) { return info.param.name; });

// The IR the export printed is used once its streams have been quiet for a moment after it exited; the
// descendant that still holds standard output is left alone.
TEST(ExportDescendants, HoldingStandardOutputDoNotHoldTheRun) {
    Project project("cat ir.kdl\nsleep 30 &\necho $! > export.pid\nexit 0\n");
    const auto start = Clock::now();
    Started started({}, project.dir);
    Outcome outcome = started.finish_within(kLimit);
    EXPECT_LT(Clock::now() - start, kPrompt);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(
        lines_of(outcome.err),
        (Lines{kFetching, "[zolva] Loaded 1 function(s), 0 context group(s), 1 type(s)",
               "[zolva] Targets: stage1", "[zolva] stage1 -> types.ts", "[zolva] stage1 -> functions/ping.ts",
               "[zolva] stage1 -> index.ts", "[zolva] Generation complete."}));
    const std::vector<pid_t> descendant = project.recorded();
    ASSERT_EQ(descendant.size(), 1u);
    EXPECT_TRUE(alive(descendant.front()));
}

struct Blank {
    std::string name;
    std::string printed;  // printf's format for standard output
    std::string report;   // the report from the line after "--- stdout ---" on
};

void PrintTo(const Blank& param, std::ostream* out) { *out << param.name; }

class BlankOutput : public ::testing::TestWithParam<Blank> {};

// An export that exits with status 0 having printed only white space has failed: the report shows its
// standard error, and --prune removes nothing.
TEST_P(BlankOutput, FailsTheExportAndLeavesTheOutput) {
    Project project(
        "printf 'Traceback (most recent call last):\\nImportError: no module named app\\n' >&2\n"
        "printf '" +
        GetParam().printed + "'\n");
    ASSERT_EQ(run_generate({"--from-json", "ir.kdl"}, project.dir).status, 0);
    const auto before = project.output();
    ASSERT_EQ(before.size(), 3u);
    Outcome run = run_generate({"--prune"}, project.dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kFetching +
                           "\nError: FastAPI IR export failed (exit Some(0))\n--- stderr ---\n"
                           "Traceback (most recent call last):\nImportError: no module named app\n\n"
                           "--- stdout ---\n" +
                           GetParam().report);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(project.output(), before);
}

const std::string kNoIr = "the export printed no IR on standard output\n";

INSTANTIATE_TEST_SUITE_P(Exports, BlankOutput,
                         ::testing::Values(Blank{"Nothing", "", kNoIr},
                                           Blank{"AsciiWhiteSpace", " \\n\\t\\r\\n", " \n\t\r\n" + kNoIr},
                                           Blank{"UnicodeWhiteSpace",
                                                 "\\343\\200\\200\\302\\240 \\342\\200\\250",
                                                 "\u3000\u00a0 \u2028\n" + kNoIr},
                                           Blank{"ByteOrderMark", "\\357\\273\\277\\n", "\uFEFF\n" + kNoIr}),
                         [](const ::testing::TestParamInfo<Blank>& info) { return info.param.name; });

// The report's text of a stream of `size` bytes whose first and last 8 KiB are `head` and `tail`.
std::string excerpt(const std::string& head, std::size_t size, const std::string& tail) {
    return head + "\n[… " + std::to_string(size - head.size() - tail.size()) + " bytes left out …]\n" + tail;
}

constexpr std::size_t kFlood = 500'000'000;
const std::string kTraceback = "Traceback (most recent call last):\n";
const std::string kImportError = "\nImportError: no module named app\n";
const std::string kPartial = "type \"Partial\" {\n";

struct Flood {
    std::string name;
    std::string script;
    std::string err;  // the report's text of each stream
    std::string out;
    long peak_kib;
};

void PrintTo(const Flood& param, std::ostream* out) { *out << param.name; }

class Floods : public ::testing::TestWithParam<Flood> {};

// A failed export's report quotes the first and last 8 KiB of each stream and counts the bytes between
// them; standard error is never held whole.
TEST_P(Floods, AreQuotedByTheirEnds) {
    Project project(GetParam().script);
    Outcome run = run_generate({}, project.dir);
    EXPECT_EQ(run.status, 1);
    ASSERT_LT(run.err.size(), 100'000u) << "the report holds a whole stream";
    EXPECT_EQ(run.err, kFetching + "\nError: FastAPI IR export failed (exit Some(1))\n--- stderr ---\n" +
                           GetParam().err + "\n--- stdout ---\n" + GetParam().out + "\n");
    EXPECT_EQ(files_under(project.dir), (Lines{"export.sh", "ir.kdl", "zolva.toml"}));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(run.peak_kib, GetParam().peak_kib);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Floods,
    ::testing::Values(Flood{"StandardError",
                            "printf 'Traceback (most recent call last):\\n' >&2\nhead -c " +
                                std::to_string(kFlood) + " /dev/zero | tr '\\0' e >&2\n" +
                                "printf '\\nImportError: no module named app\\n' >&2\nexit 1\n",
                            excerpt(kTraceback + std::string(8192 - kTraceback.size(), 'e'),
                                    kTraceback.size() + kFlood + kImportError.size(),
                                    std::string(8192 - kImportError.size(), 'e') + kImportError),
                            "", 100'000},
                      Flood{"StandardOutput",
                            "printf 'type \"Partial\" {\\n'\nhead -c " + std::to_string(kFlood) +
                                " /dev/zero | tr '\\0' o\nprintf 'Traceback\\n' >&2\nexit 1\n",
                            "Traceback\n",
                            excerpt(kPartial + std::string(8192 - kPartial.size(), 'o'),
                                    kPartial.size() + kFlood, std::string(8192, 'o')),
                            800'000}),
    [](const ::testing::TestParamInfo<Flood>& info) { return info.param.name; });

// Standard output that outgrows the memory the generator may take ends the export with a report, not a
// crash.
TEST(ExportFloods, BeyondTheMemoryAtHandFailTheExport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    Project project("exec head -c 2000000000 /dev/zero\n");
    Outcome run = run_program("sh", {"-c", "ulimit -v 600000; exec \"$0\"", ZOLVA_GENERATE_BIN}, project.dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kFetching +
                           "\nError: reading the output of FastAPI IR export\n\nCaused by:\n"
                           "    Cannot allocate memory (os error 12)\n");
    EXPECT_EQ(files_under(project.dir), (Lines{"export.sh", "ir.kdl", "zolva.toml"}));
}

}  // namespace
}  // namespace zolva::e2e
