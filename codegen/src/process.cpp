#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "excerpt.hpp"
#include "file_descriptor.hpp"
#include "utf8.hpp"

extern char** environ;

namespace zolva::process {

namespace {

namespace fs = std::filesystem;

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

using Clock = std::chrono::steady_clock;

// Once the child has ended, a descendant may still hold its streams: what is written to them is read
// until they have been quiet this long.
constexpr std::chrono::milliseconds kQuietAfterEnd{200};
// How long the export's process group has between SIGTERM and SIGKILL.
constexpr std::chrono::seconds kGrace{2};
// How often the child's end is looked for where the system gives no process descriptor (Linux before 5.3).
constexpr std::chrono::milliseconds kTick{50};

struct Captured {
    std::string out;
    Excerpt err;
};

// The started child, whose id is also its process group's, and the read ends of its two streams. The
// child is reaped only at the end, so that until then its id cannot name another process group.
struct Session {
    pid_t pid = -1;
    FileDescriptor ended;  // readable once the child has ended; none where the system has no pidfd
    FileDescriptor out;
    FileDescriptor err;
    Captured captured;
};

// Why following the child stopped.
enum class Ending { Exited, Stopped, TimedOut, TooMuchOutput };

struct Followed {
    Ending ending;
    int status;
    Captured captured;
};

// A pipe whose ends are close-on-exec and never take the standard descriptors 0 to 2, so that the
// child's redirections cannot collide with them.
Result<Pipe> make_pipe() {
    std::array<int, 2> raw{};
    if (open_pipe(raw.data(), false) != 0) return std::unexpected(os_error(errno));
    Pipe pipe{FileDescriptor(raw[0]), FileDescriptor(raw[1])};
    for (FileDescriptor* end : {&pipe.read, &pipe.write}) {
        if (end->get() > STDERR_FILENO) continue;
        int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) return std::unexpected(os_error(errno));
        *end = FileDescriptor(moved);
    }
    return pipe;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The generator's environment with the configured entries set on top, as "NAME=value" strings.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& env) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!env.contains(std::string(text.substr(0, text.find('='))))) entries.emplace_back(text);
    }
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    return entries;
}

std::optional<std::string> lookup(const std::vector<std::string>& environment, std::string_view name) {
    for (const auto& entry : environment) {
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

std::string default_search_path() {
    std::string value(::confstr(_CS_PATH, nullptr, 0), '\0');
    ::confstr(_CS_PATH, value.data(), value.size());
    value.pop_back();
    return value;
}

// Searches the child's PATH the way exec does: the first executable regular file wins; a candidate
// that exists but may not be executed makes the failure "permission denied" rather than "not found".
Result<fs::path> search_path(const std::string& program, const std::vector<std::string>& environment,
                             const fs::path& cwd) {
    std::string search = lookup(environment, "PATH").value_or(default_search_path());
    int failure = ENOENT;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = search.find(':', start);
        fs::path candidate = cwd / search.substr(start, end - start) / program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            failure = EACCES;
        }
        if (end == std::string::npos) return std::unexpected(os_error(failure));
        start = end + 1;
    }
}

// The program as an absolute path: a name with "/" is taken relative to the child's working directory,
// any other name is searched on the child's PATH.
Result<fs::path> locate_program(const std::string& program, const std::vector<std::string>& environment,
                                const fs::path& cwd) {
    if (program.find('/') != std::string::npos) return cwd / program;
    return search_path(program, environment, cwd);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Redirections and signal state of the child; returns 0 or an error number.
int prepare_child(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes, const Pipe& out,
                  const Pipe& err, const fs::path& cwd) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int failure = 0;
    auto step = [&](int result) {
        if (failure == 0) failure = result;
    };
    step(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    step(posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO));
    step(posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO));
#if defined(__APPLE__)
    // No descriptor but those the actions set up reaches the child.
    const short close_others = POSIX_SPAWN_CLOEXEC_DEFAULT;
#else
    const short close_others = 0;
    step(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1));
#endif
    step(posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()));
    step(posix_spawnattr_setsigmask(&attributes, &none));
    step(posix_spawnattr_setsigdefault(&attributes, &all));
    // A group of its own, so that the export can be ended with everything it started.
    step(posix_spawnattr_setpgroup(&attributes, 0));
    step(posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP | close_others));
    return failure;
}

struct Launch {
    fs::path executable;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    fs::path cwd;
};

// Starts the child with its output streams on the two pipes; returns its process id or an error number.
std::expected<pid_t, int> start(Launch& launch, const Pipe& out, const Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    int failure = prepare_child(actions, attributes, out, err, launch.cwd);
    pid_t pid = -1;
    if (failure == 0) {
        std::vector<char*> argv = pointers(launch.argv);
        std::vector<char*> envp = pointers(launch.environment);
        failure =
            ::posix_spawn(&pid, launch.executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) return std::unexpected(failure);
    return pid;
}

// Reads what the pipe holds straight into the free room at the end of `sink`, making room first; room
// that cannot be had is the error ENOMEM.
ssize_t read_into(int fd, std::string& sink) {
    constexpr std::size_t kLeastRoom = 65536;
    const std::size_t used = sink.size();
    ssize_t count = 0;
    try {
        sink.resize_and_overwrite(std::max(sink.capacity(), used + kLeastRoom),
                                  [&](char* data, std::size_t size) {
                                      count = ::read(fd, data + used, size - used);
                                      return used + static_cast<std::size_t>(std::max<ssize_t>(count, 0));
                                  });
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
    return count;
}

ssize_t read_into(int fd, Excerpt& sink) {
    std::array<char, 65536> buffer;
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) sink.append({buffer.data(), static_cast<std::size_t>(count)});
    return count;
}

// One read from a stream that poll found ready; end of file closes it. The number of bytes read.
template <typename Sink>
Result<std::size_t> read_once(FileDescriptor& stream, short revents, Sink& sink) {
    if (stream.get() < 0 || revents == 0) return 0;
    const ssize_t count = read_into(stream.get(), sink);
    if (count == 0) stream.reset();
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR || errno == EAGAIN) return 0;
    return std::unexpected(os_error(errno));
}

enum class News { None, Some, TooMuch };

Result<News> read_ready(Session& session, const std::array<pollfd, 4>& polled, std::size_t max_output) {
    auto out = read_once(session.out, polled[0].revents, session.captured.out);
    if (!out) return pass_on(out);
    auto err = read_once(session.err, polled[1].revents, session.captured.err);
    if (!err) return pass_on(err);
    if (session.captured.out.size() > max_output) return News::TooMuch;
    return *out + *err > 0 ? News::Some : News::None;
}

// Whether the child has ended; it stays unreaped.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid == pid;
}

// Milliseconds until `wake`, rounded up, as poll takes them; -1 for never.
int milliseconds_until(Clock::time_point wake) {
    if (wake == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

// The moment the timeout runs out: never without one, or with one beyond what the clock can count.
Clock::time_point deadline_after(std::optional<std::chrono::seconds> timeout) {
    const Clock::time_point now = Clock::now();
    if (!timeout ||
        *timeout >= std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + *timeout;
}

// When to look again without news: at the deadline, at the end of the quiet interval, or at the next
// tick while the child's end is looked for without a process descriptor.
Clock::time_point next_wake(const Session& session, Clock::time_point deadline,
                            const std::optional<Clock::time_point>& quiet_since) {
    if (quiet_since) return std::min(deadline, *quiet_since + kQuietAfterEnd);
    if (session.ended.get() < 0) return std::min(deadline, Clock::now() + kTick);
    return deadline;
}

// Reads both streams together, so that neither can fill up and stall the child, until both end or,
// once the child has ended, stay quiet for a moment; or until something in `limits` ends the export.
Result<Ending> follow(Session& session, const ExportLimits& limits) {
    const Clock::time_point deadline = deadline_after(limits.timeout);
    std::optional<Clock::time_point> quiet_since;  // set once the child has ended, renewed by news
    for (;;) {
        const bool open = session.out.get() >= 0 || session.err.get() >= 0;
        if (quiet_since && (!open || Clock::now() - *quiet_since >= kQuietAfterEnd)) return Ending::Exited;
        const int ended = quiet_since ? -1 : session.ended.get();
        std::array<pollfd, 4> polled{{{session.out.get(), POLLIN, 0},
                                      {session.err.get(), POLLIN, 0},
                                      {limits.stop_fd, POLLIN, 0},
                                      {ended, POLLIN, 0}}};
        const int wait = milliseconds_until(next_wake(session, deadline, quiet_since));
        if (::poll(polled.data(), polled.size(), wait) < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error(errno));
        }
        if (polled[2].revents != 0) return Ending::Stopped;
        auto news = read_ready(session, polled, limits.max_output);
        if (!news) return pass_on(news);
        if (*news == News::TooMuch) return Ending::TooMuchOutput;
        if (Clock::now() >= deadline) return Ending::TimedOut;
        if (quiet_since ? *news == News::Some : has_ended(session.pid)) quiet_since = Clock::now();
    }
}

// Waits until the child has ended or `until` has come.
void wait_for_end(const Session& session, Clock::time_point until) {
    while (!has_ended(session.pid) && Clock::now() < until) {
        pollfd polled{session.ended.get(), POLLIN, 0};
        const bool ticks = session.ended.get() < 0;
        ::poll(&polled, 1, milliseconds_until(ticks ? std::min(until, Clock::now() + kTick) : until));
    }
}

// SIGTERM to the child's process group, and after a grace SIGKILL to what is left of it, and to the child
// itself should it have left the group.
void end_group(const Session& session) {
    ::kill(-session.pid, SIGTERM);
    wait_for_end(session, Clock::now() + kGrace);
    ::kill(-session.pid, SIGKILL);
    ::kill(session.pid, SIGKILL);
}

Result<int> reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
    return status;
}

std::string exit_text(int status) {
    if (WIFEXITED(status)) return "Some(" + std::to_string(WEXITSTATUS(status)) + ")";
    return "None";
}

std::string decoded(std::string text) {
    if (utf8::first_invalid(text)) return utf8::decode_lossy(text);
    return text;
}

// A first line, then both streams as a report quotes them.
std::string with_streams(const std::string& first_line, const Captured& captured) {
    return first_line + "\n--- stderr ---\n" + decoded(captured.err.text()) + "\n--- stdout ---\n" +
           decoded(excerpt_of(captured.out));
}

// Nothing but white space, after a byte order mark if there is one.
bool holds_no_ir(std::string_view out) {
    if (out.starts_with("\xEF\xBB\xBF")) out.remove_prefix(3);
    return utf8::only_white_space(out);
}

Result<std::string> exited_output(const std::string& label, int status, Captured captured) {
    const std::string failed = label + " failed (exit " + exit_text(status) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(with_streams(failed, captured));
    if (auto invalid = utf8::first_invalid(captured.out))
        return std::unexpected(Error{label + ": non-UTF-8 stdout", {utf8::describe(*invalid)}});
    // An empty IR would make every generated file look stale.
    if (holds_no_ir(captured.out)) {
        std::string message = with_streams(failed, captured);
        if (!message.ends_with('\n')) message += '\n';
        return fail(message + "the export printed no IR on standard output");
    }
    return std::move(captured.out);
}

Result<std::string> checked_output(const std::string& label, const ExportLimits& limits, Followed followed) {
    switch (followed.ending) {
        case Ending::Exited:
            return exited_output(label, followed.status, std::move(followed.captured));
        case Ending::Stopped:
            return fail(label + " was interrupted");
        case Ending::TimedOut:
            return fail(
                with_streams(label + " timed out after " + std::to_string(limits.timeout->count()) + " s",
                             followed.captured));
        case Ending::TooMuchOutput:
            return fail(label + " printed more than " + std::to_string(limits.max_output) +
                        " bytes on standard output");
    }
    std::unreachable();
}

// Everything the child needs, checked before anything is started.
Result<Launch> prepare_launch(const std::string& program, const std::vector<std::string>& args,
                              const fs::path& cwd, const std::map<std::string, std::string>& env) {
    bool malformed = has_nul(program) || has_nul(cwd.native());
    for (const auto& arg : args) malformed = malformed || has_nul(arg);
    for (const auto& [name, value] : env)
        malformed = malformed || name.empty() || name.find('=') != std::string::npos || has_nul(name) ||
                    has_nul(value);
    if (malformed) return std::unexpected(os_error(EINVAL));
    std::error_code code;
    fs::path absolute_cwd = fs::absolute(cwd, code);
    if (code) return std::unexpected(os_error(code));
    Launch launch{{}, {program}, child_environment(env), absolute_cwd};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    auto executable = locate_program(program, launch.environment, absolute_cwd);
    if (!executable) return pass_on(executable);
    launch.executable = std::move(*executable);
    return launch;
}

// A descriptor that becomes readable when the child ends, or none where the system has no pidfd (the C
// library's own wrapper is not declared for C++ here).
FileDescriptor process_descriptor(pid_t pid) {
#if defined(SYS_pidfd_open)
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return FileDescriptor();
#endif
}

// Starts the child on two fresh pipes; the error is the bare cause.
Result<Session> start_session(Launch& launch) {
    auto out = make_pipe();
    if (!out) return pass_on(out);
    auto err = make_pipe();
    if (!err) return pass_on(err);
    auto pid = start(launch, *out, *err);
    if (!pid) return std::unexpected(os_error(pid.error()));
    // The write ends close on return, so that the child's end is the streams' end.
    return Session{*pid, process_descriptor(*pid), std::move(out->read), std::move(err->read), {}};
}

// Starts the child, follows it until it ends or `limits` end it, and reaps it; fails only when it cannot
// be started or observed.
Result<Followed> run_child(Launch& launch, const std::string& label, const std::string& spawn_context,
                           const ExportLimits& limits) {
    auto session = start_session(launch);
    if (!session) return fail(session.error(), spawn_context);
    auto ending = follow(*session, limits);
    // A descendant that still holds a stream is left alone; its writes to it fail from now on.
    session->out.reset();
    session->err.reset();
    if (!ending || *ending != Ending::Exited) end_group(*session);
    auto status = reap(session->pid);
    if (!ending) return fail(ending.error(), "reading the output of " + label);
    if (!status) return fail(status.error(), "waiting for " + label);
    return Followed{*ending, *status, std::move(session->captured)};
}

}  // namespace

Result<std::string> run_subprocess(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::map<std::string, std::string>& env, const std::string& label,
                                   const ExportLimits& limits) {
    std::string spawn_context = "spawning " + label + " (" + program + ")";
    auto launch = prepare_launch(program, args, cwd, env);
    if (!launch) return fail(launch.error(), spawn_context);
    auto followed = run_child(*launch, label, spawn_context, limits);
    if (!followed) return pass_on(followed);
    return checked_output(label, limits, std::move(*followed));
}

}  // namespace zolva::process
