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

// Lowers the number of change notification watches that this process, and every process it starts, may
// hold: in a user namespace of its own, so that the system's setting stays as it is. The namespace's
// limit is lifted again at the end.
class InotifyWatchLimit {
public:
    explicit InotifyWatchLimit(long watches) {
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
        if (!write_setting(watches) || read_setting() != watches)
            why_not_ = std::string("cannot set ") + kSetting + ": " + std::strerror(errno);
    }
    ~InotifyWatchLimit() {
        if (why_not_.empty()) write_setting(previous_);
    }
    InotifyWatchLimit(const InotifyWatchLimit&) = delete;
    InotifyWatchLimit& operator=(const InotifyWatchLimit&) = delete;

    // Empty when the limit is in place.
    const std::string& why_not() const { return why_not_; }

private:
    static constexpr const char* kSetting = "/proc/sys/user/max_inotify_watches";

    static long read_setting() {
        char text[32] = {};
        const int fd = ::open(kSetting, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        const ssize_t count = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        return count > 0 ? std::strtol(text, nullptr, 10) : -1;
    }
    static bool write_setting(long value) { return write_file(kSetting, std::to_string(value) + "\n"); }
    static bool write_file(const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && written;
    }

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
