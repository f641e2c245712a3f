#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace zolva::testing {

// The two limits of the change notification, per user.
enum class InotifyLimit { Watches, Instances };

// Lowers a limit of the change notification for this process and every process it starts: in a user
// namespace of their own, so that the system's setting stays as it is. The namespace's limit is lifted
// again at the end.
class LoweredInotifyLimit {
public:
    LoweredInotifyLimit(InotifyLimit limit, long value)
        : setting_(limit == InotifyLimit::Watches ? "/proc/sys/user/max_inotify_watches"
                                                  : "/proc/sys/user/max_inotify_instances") {
        const std::string user = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1\n";
        const std::string group = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1\n";
        if (::unshare(CLONE_NEWUSER) != 0) {
            why_not_ = std::string("no user namespace: ") + std::strerror(errno);
            return;
        }
        // The same user and group inside, so that a later namespace can be made below this one.
        if (!write_file("/proc/self/uid_map", user) || !write_file("/proc/self/setgroups", "deny\n") ||
            !write_file("/proc/self/gid_map", group)) {
            why_not_ = std::string("cannot map the user: ") + std::strerror(errno);
            return;
        }
        previous_ = read_setting();
        if (!write_setting(value) || read_setting() != value)
            why_not_ = std::string("cannot set ") + setting_ + ": " + std::strerror(errno);
    }
    ~LoweredInotifyLimit() {
        if (why_not_.empty()) write_setting(previous_);
    }
    LoweredInotifyLimit(const LoweredInotifyLimit&) = delete;
    LoweredInotifyLimit& operator=(const LoweredInotifyLimit&) = delete;

    // Empty when the limit is in place.
    const std::string& why_not() const { return why_not_; }

private:
    long read_setting() const {
        char text[32] = {};
        const int fd = ::open(setting_, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        const ssize_t count = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        return count > 0 ? std::strtol(text, nullptr, 10) : -1;
    }
    bool write_setting(long value) const { return write_file(setting_, std::to_string(value) + "\n"); }
    static bool write_file(const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && written;
    }

    const char* setting_;
    std::string why_not_;
    long previous_ = -1;
};

// Makes more events than the system's queue of change notifications holds, by renaming a file in
// `folder` back and forth between `name` and `name`.ebb (two events each, which are not merged).
inline void flood_notification_queue(const std::filesystem::path& folder, const std::string& name) {
    long queued = 16384;
    if (std::FILE* setting = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(setting, "%ld", &queued) != 1) queued = 16384;
        std::fclose(setting);
    }
    std::FILE* file = std::fopen((folder / name).c_str(), "w");
    if (file) std::fclose(file);
    for (long i = 0; i <= queued / 2; ++i)
        std::filesystem::rename(folder / (i % 2 == 0 ? name : name + ".ebb"),
                                folder / (i % 2 == 0 ? name + ".ebb" : name));
}

}  // namespace zolva::testing
