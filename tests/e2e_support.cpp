/*
 * Runs programs as child processes and collects their output, exit status and peak memory in an
 * Outcome. run_program and Started build the argument and environment arrays before forking, then
 * close the pipes' write ends in the parent, without which end of file would never come.
 * run_program goes straight on to drain and wait_for; Started leaves the child running until
 * finish takes the same two steps. Draining comes first because a child blocked on a full pipe
 * would not end.
 */
#include "e2e_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace zolva::e2e {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_setup(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Drops an inherited entry when extra has the same name, since a duplicate would leave it to the
// program which one counts. With PATH=/x in extra, an inherited PATH=/usr/bin is skipped and
// PATH=/x is added at the end.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!extra.contains(std::string(text.substr(0, text.find('='))))) entries.emplace_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers borrow from strings, which must stay alive and unchanged until exec; the null at
// the end is where exec stops reading.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const char* program, char** argv, char** envp, const char* cwd, int out,
                             int err) {
    int input = ::open("/dev/null", O_RDONLY);
    // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive exec while the original pipe
    // ends close. Status 126 tells a failed setup from 127, a failed exec.
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (cwd[0] != '\0' && ::chdir(cwd) != 0) ::_exit(126);
    ::execvpe(program, argv, envp);
    ::_exit(127);
}

// Reads both pipes until each reaches end of file, so that neither stream can stall the child.
void drain(int out, int err, Outcome& outcome) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_streams = 2;
    char buffer[65536];
    while (open_streams > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail_setup("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            ::close(fds[i].fd);
            // poll skips negative descriptors, so a finished stream no longer wakes the loop.
            fds[i].fd = -1;
            --open_streams;
        }
    }
}

void wait_for(pid_t pid, Outcome& outcome) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) fail_setup("wait4");
    // A child ended by SIGKILL, signal 9, gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peak_kib = usage.ru_maxrss;
}

}  // namespace

Outcome run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                    const std::map<std::string, std::string>& extra_env) {
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = environment_with(extra_env);
    std::vector<char*> argv = pointers_to(argv_strings);
    std::vector<char*> envp = pointers_to(env_strings);
    const std::string directory = cwd.string();
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) fail_setup("pipe");
    pid_t pid = ::fork();
    if (pid < 0) fail_setup("fork");
    if (pid == 0) exec_child(program.c_str(), argv.data(), envp.data(), directory.c_str(), out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    drain(out[0], err[0], outcome);
    wait_for(pid, outcome);
    return outcome;
}

Started::Started(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> argv_strings{ZOLVA_GENERATE_BIN};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = environment_with({});
    std::vector<char*> argv = pointers_to(argv_strings);
    std::vector<char*> envp = pointers_to(env_strings);
    const std::string directory = cwd.string();
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) fail_setup("pipe");
    pid_ = ::fork();
    if (pid_ < 0) fail_setup("fork");
    if (pid_ == 0) exec_child(argv[0], argv.data(), envp.data(), directory.c_str(), out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

// After finish pid_ is -1 and nothing is left to do; kill with -1 would address every process the
// user may signal.
Started::~Started() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

// Does one poll and at most one read per stream, and returns quietly on a timeout or an
// interrupted poll, so callers loop with their own deadline. Closing the descriptors is left to
// drain.
void Started::read_available(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[2] = {&outcome_.out, &outcome_.err};
    if (::poll(fds, 2, timeout_ms) <= 0) return;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) sinks[i]->append(buffer, static_cast<std::size_t>(count));
    }
}

std::size_t Started::count_lines(std::string_view line) const {
    return static_cast<std::size_t>(std::ranges::count(lines_of(outcome_.err), line));
}

// Lines are counted from the start of the run, so awaiting a second occurrence takes a count of 2,
// even if the first was already waited for.
bool Started::wait_for_line(std::string_view line, std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (count_lines(line) < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Must come before read_available: a negative timeout would make poll wait without limit.
        if (left.count() <= 0) return false;
        read_available(static_cast<int>(left.count()));
    }
    return true;
}

void Started::signal(int number) const { ::kill(pid_, number); }

Outcome Started::finish() {
    drain(out_, err_, outcome_);
    // pid_ is cleared before the wait, so the destructor cannot later kill an id that has been
    // reaped and may belong to another process.
    wait_for(std::exchange(pid_, -1), outcome_);
    return outcome_;
}

Outcome Started::finish_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child for finish to reap, which needs its status and memory
        // use. With WNOHANG the call returns at once, and si_pid stays 0 while the child runs.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
            errno != EINTR)
            fail_setup("waitid");
        if (info.si_pid == pid_) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid_, SIGKILL);
            break;
        }
        // Reading on keeps the program from stalling on a full pipe.
        read_available(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
    }
    // Both ways out of the loop leave the child unreaped, so finish can still collect the last
    // output and the status, 137 if the kill ended it.
    return finish();
}

Outcome run_generate(const std::vector<std::string>& args, const fs::path& cwd,
                     const std::map<std::string, std::string>& extra_env) {
    return run_program(ZOLVA_GENERATE_BIN, args, cwd, extra_env);
}

}  // namespace zolva::e2e
