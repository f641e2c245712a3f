#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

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

struct Captured {
    std::string out;
    std::string err;
};

// A pipe whose ends are close-on-exec and never take the standard descriptors 0 to 2, so that the
// child's redirections cannot collide with them.
Result<Pipe> make_pipe() {
    std::array<int, 2> raw{};
    if (::pipe2(raw.data(), O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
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
    step(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1));
    step(posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()));
    step(posix_spawnattr_setsigmask(&attributes, &none));
    step(posix_spawnattr_setsigdefault(&attributes, &all));
    step(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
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

// Reads what the pipe holds straight into the free room at the end of `sink`, making room first.
ssize_t read_into(int fd, std::string& sink) {
    constexpr std::size_t kLeastRoom = 65536;
    const std::size_t used = sink.size();
    ssize_t count = 0;
    sink.resize_and_overwrite(std::max(sink.capacity(), used + kLeastRoom),
                              [&](char* data, std::size_t size) {
                                  count = ::read(fd, data + used, size - used);
                                  return used + static_cast<std::size_t>(std::max<ssize_t>(count, 0));
                              });
    return count;
}

// Reads both streams together until each reaches end of file, so that neither can fill up and stall
// the child.
Result<Captured> drain(FileDescriptor out, FileDescriptor err) {
    Captured captured;
    std::array<FileDescriptor*, 2> fds{&out, &err};
    std::array<std::string*, 2> sinks{&captured.out, &captured.err};
    while (out.get() >= 0 || err.get() >= 0) {
        std::array<pollfd, 2> polled{{{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}}};
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error(errno));
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i]->get() < 0 || polled[i].revents == 0) continue;
            const ssize_t n = read_into(fds[i]->get(), *sinks[i]);
            if (n == 0) fds[i]->reset();
            if (n < 0 && errno != EINTR && errno != EAGAIN) return std::unexpected(os_error(errno));
        }
    }
    return captured;
}

Result<int> wait_for(pid_t pid) {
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

// The text itself when it is valid UTF-8, so that a flood of output is not copied once more.
std::string decoded(std::string&& bytes) {
    if (utf8::first_invalid(bytes)) return utf8::decode_lossy(bytes);
    return std::move(bytes);
}

// Each captured stream is released as soon as it is part of the message.
Error failure_message(const std::string& label, int status, Captured captured) {
    const std::string head = label + " failed (exit " + exit_text(status) + ")\n--- stderr ---\n";
    const std::string_view middle = "\n--- stdout ---\n";
    std::string err = decoded(std::move(captured.err));
    std::string message;
    message.reserve(head.size() + err.size() + middle.size() + captured.out.size());
    message.append(head).append(err);
    err = std::string();
    message.append(middle).append(decoded(std::move(captured.out)));
    return make_error(std::move(message));
}

Result<std::string> checked_output(const std::string& label, int status, Captured captured) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::unexpected(failure_message(label, status, std::move(captured)));
    if (auto invalid = utf8::first_invalid(captured.out))
        return std::unexpected(Error{label + ": non-UTF-8 stdout", {utf8::describe(*invalid)}});
    return std::move(captured.out);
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

// Starts the child and collects its streams and status; fails only when it cannot be started or
// observed.
Result<std::pair<int, Captured>> run_child(Launch& launch, const std::string& label,
                                           const std::string& spawn_context) {
    auto out = make_pipe();
    if (!out) return fail(out.error(), spawn_context);
    auto err = make_pipe();
    if (!err) return fail(err.error(), spawn_context);
    auto pid = start(launch, *out, *err);
    if (!pid) return fail(os_error(pid.error()), spawn_context);
    out->write.reset();
    err->write.reset();
    auto captured = drain(std::move(out->read), std::move(err->read));
    auto status = wait_for(*pid);
    if (!captured) return fail(captured.error(), "reading the output of " + label);
    if (!status) return fail(status.error(), "waiting for " + label);
    return std::pair{*status, std::move(*captured)};
}

}  // namespace

Result<std::string> run_subprocess(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::map<std::string, std::string>& env, const std::string& label) {
    std::string spawn_context = "spawning " + label + " (" + program + ")";
    auto launch = prepare_launch(program, args, cwd, env);
    if (!launch) return fail(launch.error(), spawn_context);
    auto ended = run_child(*launch, label, spawn_context);
    if (!ended) return pass_on(ended);
    return checked_output(label, ended->first, std::move(ended->second));
}

}  // namespace zolva::process
