/*
 * Runs real shell and Python children through run_subprocess and compares what comes back in full:
 * the standard output when the child succeeds, or the message and causes of the error when it does
 * not. Shell cases mostly go through run_sh, and failure builds the report expected when a child
 * ran but ended badly. The child inherits process-wide state, so tests that change the environment
 * or standard input put it back before their first fatal assertion on the result, which would
 * otherwise leave the test early and let the change reach later ones.
 */
#include "process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "backend_support.hpp"

namespace zolva::process {
namespace {

namespace fs = std::filesystem;
using testing::backend_fixture;
using testing::report_excerpt;
using testing::TempDir;
using testing::write_executable;

// Passed as the label of each run, this text turns up inside the expected errors, as in "spawning
// Test export (sh)".
const std::string kLabel = "Test export";

// Runs a shell one-liner as the child, with `args` as its positional parameters.
Result<std::string> run_sh(const std::string& script, const std::vector<std::string>& args = {},
                           const fs::path& cwd = fs::current_path(),
                           const std::map<std::string, std::string>& env = {}) {
    // With -c, sh takes the first word after the script as $0. The extra "sh" fills that place so
    // that args start at $1; without it the first argument would be missing from "$@".
    std::vector<std::string> argv{"-c", script, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_subprocess("sh", argv, cwd, env, kLabel);
}

// Takes exit as "Some(3)" for an exit code or "None" for death by a signal. A newline goes before
// the stdout heading even when err already ends in one, so "boom\n" is followed by an empty line.
// Long streams must be passed in already shortened, since nothing is cut here.
std::string failure(const std::string& exit, const std::string& err, const std::string& out) {
    return kLabel + " failed (exit " + exit + ")\n--- stderr ---\n" + err + "\n--- stdout ---\n" + out;
}

TEST(RunSubprocess, PassesArgumentsVerbatimWithoutAShell) {
    // The brackets show where each argument starts and ends, so the empty one prints as [] and a
    // split at a space, an expanded $HOME or a globbed * would change the output.
    auto out = run_sh(R"(for a in "$@"; do printf '[%s]\n' "$a"; done)",
                      {"two words", "$HOME", "a;b|c", "'\"", "", "*", "\xC3\xA9"});
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "[two words]\n[$HOME]\n[a;b|c]\n['\"]\n[]\n[*]\n[\xC3\xA9]\n");
}

TEST(RunSubprocess, RunsInItsDirectoryWithoutMovingTheGenerator) {
    TempDir dir;
    fs::path before = fs::current_path();
    // The -P option prints the path with symbolic links resolved, so the comparison holds only if
    // TempDir gives a resolved path as well.
    auto out = run_sh("pwd -P", {}, dir.path());
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, dir.path().string() + "\n");
    EXPECT_EQ(fs::current_path(), before);
}

TEST(RunSubprocess, SetsConfiguredVariablesOverTheInheritedEnvironment) {
    ::setenv("ZOLVA_PT_INHERITED", "parent", 1);
    ::setenv("ZOLVA_PT_REPLACED", "parent", 1);
    // Sorting makes the result independent of the order of the environment. The value "new =
    // value" contains an equals sign itself and must still arrive whole.
    auto out = run_sh("env | grep '^ZOLVA_PT_' | sort", {}, fs::current_path(),
                      {{"ZOLVA_PT_REPLACED", "configured"}, {"ZOLVA_PT_ADDED", "new = value"}});
    ::unsetenv("ZOLVA_PT_INHERITED");
    ::unsetenv("ZOLVA_PT_REPLACED");
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "ZOLVA_PT_ADDED=new = value\nZOLVA_PT_INHERITED=parent\nZOLVA_PT_REPLACED=configured\n");
}

TEST(RunSubprocess, SearchesTheSearchPathOfTheChildsEnvironment) {
    TempDir dir;
    write_executable(dir.path() / "first/tool", "#!/bin/sh\necho first\n");
    write_executable(dir.path() / "second/tool", "#!/bin/sh\necho second\n");
    write_executable(dir.path() / "first/skipped", "#!/bin/sh\necho not executable\n");
    // Without its execute bit this file must be passed over, so the search goes on to
    // second/skipped instead of failing at the first match.
    fs::permissions(dir.path() / "first/skipped", fs::perms::owner_read | fs::perms::owner_write);
    write_executable(dir.path() / "second/skipped", "#!/bin/sh\necho second\n");
    struct Case {
        std::string path, program, expected;
    };
    // The entries first and second exist only below the child's directory, so relative parts of
    // PATH have to be resolved there and not where the test runs. A directory that does not exist
    // is stepped over.
    const Case cases[] = {
        {"first:second", "tool", "first\n"},
        {(dir.path() / "second").string(), "tool", "second\n"},
        {"/nonexistent:second", "tool", "second\n"},
        {"first:second", "skipped", "second\n"},
    };
    for (const auto& c : cases) {
        auto out = run_subprocess(c.program, {}, dir.path(), {{"PATH", c.path}}, kLabel);
        ASSERT_TRUE(out) << c.path << ": " << out.error().message;
        EXPECT_EQ(*out, c.expected) << c.path << " " << c.program;
    }
}

TEST(RunSubprocess, TakesAProgramWithASlashFromTheChildsDirectory) {
    TempDir dir;
    write_executable(dir.path() / "tools/run.sh", "#!/bin/sh\necho relative\n");
    // If both directories were the same, a program looked up from the test's own directory would
    // be found too and the cases would prove nothing.
    ASSERT_NE(fs::current_path(), dir.path());
    for (const std::string program : {"./tools/run.sh", "tools/run.sh"}) {
        auto out = run_subprocess(program, {}, dir.path(), {}, kLabel);
        ASSERT_TRUE(out) << program << ": " << out.error().message;
        EXPECT_EQ(*out, "relative\n");
    }
}

TEST(RunSubprocess, GivesTheChildAnEmptyStandardInput) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // These bytes wait on the test's own standard input. The write end is closed next, so a child
    // that wrongly inherited the pipe would print "leaked" and reach end of file instead of
    // hanging.
    ASSERT_EQ(::write(fds[1], "leaked\n", 7), 7);
    ::close(fds[1]);
    int saved_stdin = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    // An export that prints nothing fails, hence the closing line.
    auto out = run_sh("cat; echo end");
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "end\n");
}

TEST(RunSubprocess, ReturnsStandardOutputAndDropsStandardError) {
    auto out = run_sh("printf 'out\\n'; printf 'warning: noise\\n' >&2");
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "out\n");
}

TEST(RunSubprocess, ReportsAnUnsuccessfulEndWithBothStreams) {
    struct Case {
        std::string script, message;
    };
    // Killing the shell by signal leaves no exit code, hence None. Octal 377 is a byte that UTF-8
    // never uses, and 342 202 is a three-byte character cut after two; each shows up in the report
    // as a single U+FFFD, written EF BF BD.
    const Case cases[] = {
        {"printf partial; printf 'boom\\n' >&2; exit 3", failure("Some(3)", "boom\n", "partial")},
        {"printf half; kill -KILL $$", failure("None", "", "half")},
        {"printf 'bad \\377\\n' >&2; printf '\\342\\202'; exit 1",
         failure("Some(1)", "bad \xEF\xBF\xBD\n", "\xEF\xBF\xBD")},
    };
    for (const auto& c : cases) {
        auto out = run_sh(c.script);
        ASSERT_FALSE(out) << c.script;
        EXPECT_EQ(out.error().message, c.message);
        EXPECT_TRUE(out.error().causes.empty());
    }
}

TEST(RunSubprocess, RejectsStandardOutputThatIsNotUtf8) {
    struct Case {
        std::string script, cause;
    };
    // Both scripts exit with 0, so the encoding alone makes them fail. The index counts bytes from
    // zero: "ok" fills 0 and 1, and the fault starts at 2. A byte that can't belong to UTF-8 is
    // called invalid, a character cut off by the end of the output incomplete.
    const Case cases[] = {
        {"printf 'ok\\377ok'", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"printf 'ok\\342\\202'", "incomplete utf-8 byte sequence from index 2"},
    };
    for (const auto& c : cases) {
        auto out = run_sh(c.script);
        ASSERT_FALSE(out) << c.script;
        EXPECT_EQ(out.error().message, "Test export: non-UTF-8 stdout");
        EXPECT_EQ(out.error().causes, std::vector<std::string>{c.cause});
    }
}

TEST(RunSubprocess, ReportsWhyAChildCannotStart) {
    TempDir dir;
    write_executable(dir.path() / "bin/plain.txt", "not a program\n");
    fs::permissions(dir.path() / "bin/plain.txt", fs::perms::owner_read);
    const std::map<std::string, std::string> only_bin{{"PATH", (dir.path() / "bin").string()}};
    struct Case {
        std::string program;
        std::vector<std::string> args;
        fs::path cwd;
        std::map<std::string, std::string> env;
        std::string cause;
    };
    // A missing directory gives the same cause as a missing program. The second case finds no sh
    // because only the child's PATH counts, and plain.txt is found but lacks the execute bit,
    // hence error 13 instead of 2. The explicit length 8 keeps the NUL inside the script text;
    // arguments end at a NUL, so such a string can't be handed over.
    const Case cases[] = {
        {"zolva-no-such-program", {}, dir.path(), {}, "No such file or directory (os error 2)"},
        {"sh", {}, dir.path(), only_bin, "No such file or directory (os error 2)"},
        {"sh", {"-c", "true"}, dir.path() / "missing", {}, "No such file or directory (os error 2)"},
        {"./bin/plain.txt", {}, dir.path(), {}, "Permission denied (os error 13)"},
        {"plain.txt", {}, dir.path(), only_bin, "Permission denied (os error 13)"},
        {"sh", {"-c", std::string("echo a\0b", 8)}, dir.path(), {}, "Invalid argument (os error 22)"},
    };
    for (const auto& c : cases) {
        auto out = run_subprocess(c.program, c.args, c.cwd, c.env, kLabel);
        ASSERT_FALSE(out) << c.program;
        EXPECT_EQ(out.error().message, "spawning Test export (" + c.program + ")");
        EXPECT_EQ(out.error().causes, std::vector<std::string>{c.cause}) << c.program << " in " << c.cwd;
    }
}

// 64 KiB chunks as flood.py writes them.
std::string flood_stream(const std::string& name, int megabytes) {
    std::string text;
    // Sixteen chunks of 65536 bytes make one MiB, so 20 megabytes give 320 chunks.
    for (int number = 0; number < megabytes * 16; ++number) {
        char head[32];
        std::snprintf(head, sizeof head, "%s %09d\n", name.c_str(), number);
        std::string chunk(head);
        chunk.resize(65536, '.');
        text += chunk;
    }
    return text;
}

// The report quotes both ends of each stream and counts what lies between.
TEST(RunSubprocess, DrainsBothStreamsWhenTheChildFloodsThem) {
    // Far more than a pipe holds goes to each stream, so a reader that finished one before turning
    // to the other would leave the child blocked. The fixture's last argument is its exit status,
    // which selects the report or the plain output.
    const int megabytes = 20;
    std::string fixture = backend_fixture("flood.py").string();
    auto failed =
        run_subprocess("python3", {fixture, std::to_string(megabytes), "1"}, fs::current_path(), {}, kLabel);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, failure("Some(1)", report_excerpt(flood_stream("err", megabytes)),
                                              report_excerpt(flood_stream("out", megabytes))));

    auto succeeded =
        run_subprocess("python3", {fixture, std::to_string(megabytes), "0"}, fs::current_path(), {}, kLabel);
    ASSERT_TRUE(succeeded);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 20 MiB.
    EXPECT_TRUE(*succeeded == flood_stream("out", megabytes));
}

TEST(RunSubprocess, KeepsReadingStandardErrorAfterStandardOutputCloses) {
    auto out = run_subprocess("python3", {backend_fixture("early_close.py").string(), "4"},
                              fs::current_path(), {}, kLabel);
    ASSERT_FALSE(out);
    // Each line is 65536 bytes with its newline, so 4 * 16 of them make the 4 MiB asked for.
    std::string line(65535, 'e');
    line += '\n';
    std::string err;
    for (int i = 0; i < 4 * 16; ++i) err += line;
    EXPECT_EQ(out.error().message, failure("Some(1)", report_excerpt(err), ""));
}

// A stop request, a timeout or too much standard output ends the export at once, though what it started
// keeps its streams open.
TEST(RunSubprocess, EndsTheExportWhenALimitIsReached) {
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // The byte is written before any run starts, so the stop request is already pending when the
    // first case begins.
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    struct Case {
        std::string script;
        ExportLimits limits;
        std::string message;
    };
    // The background process holds both streams open, so waiting for end of file would take far
    // too long. The limits are, in order, the timeout, the descriptor to watch for a stop and the
    // most bytes of standard output; nullopt and -1 leave the first two unset. Only the timeout
    // message quotes what was printed so far.
    const Case cases[] = {
        {"sleep 1000 & exec sleep 1000", {std::nullopt, stop[0]}, "Test export was interrupted"},
        {"printf 'waiting\\n' >&2; printf partial; sleep 1000 & exec sleep 1000",
         {std::chrono::seconds(1)},
         "Test export timed out after 1 s\n--- stderr ---\nwaiting\n\n--- stdout ---\npartial"},
        {"yes & exec sleep 1000",
         {std::nullopt, -1, 1 << 20},
         "Test export printed more than 1048576 bytes on standard output"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto out = run_subprocess("sh", {"-c", c.script}, fs::current_path(), {}, kLabel, c.limits);
        // Ten seconds leaves room for the one-second timeout on a slow machine, yet is far below
        // the 1000 seconds the children would sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.script;
        ASSERT_FALSE(out) << c.script;
        EXPECT_EQ(out.error().message, c.message);
        EXPECT_TRUE(out.error().causes.empty());
    }
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST(RunSubprocess, TakesStandardOutputUpToTheLimit) {
    auto out = run_subprocess("sh", {"-c", "head -c 1048576 /dev/zero | tr '\\0' a"}, fs::current_path(), {},
                              kLabel, {std::nullopt, -1, 1 << 20});
    // The output is exactly 1 << 20 = 1048576 bytes, so the limit itself is still allowed and only
    // a byte beyond it would fail.
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_TRUE(*out == std::string(1 << 20, 'a'));
}

TEST(RunSubprocess, PassesNoDescriptorOfTheGeneratorToTheChild) {
    // Opened without O_CLOEXEC, this file and the pipe below would survive into the child unless
    // run_subprocess keeps them out.
    int inheritable_file = ::open("/dev/zero", O_RDONLY);
    int inheritable_pipe[2];
    ASSERT_GE(inheritable_file, 0);
    ASSERT_EQ(::pipe(inheritable_pipe), 0);
    auto out =
        run_subprocess("python3", {backend_fixture("list_fds.py").string()}, fs::current_path(), {}, kLabel);
    ::close(inheritable_file);
    ::close(inheritable_pipe[0]);
    ::close(inheritable_pipe[1]);
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "0 /dev/null\n1 pipe\n2 pipe\n");
}

}  // namespace
}  // namespace zolva::process
