#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zolva {

// Owns one file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes now: 0, or the error number when the close failed (a written file may then be incomplete).
    int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_ = -1;
};

// A pipe whose ends are close-on-exec, and non-blocking when asked; 0 or -1 with errno set. Where there
// is no pipe2 (macOS) the flags are set one by one.
inline int open_pipe(int ends[2], bool nonblocking) {
#if defined(__linux__)
    return ::pipe2(ends, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0));
#else
    if (::pipe(ends) != 0) return -1;
    for (int i = 0; i < 2; ++i)
        if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0 ||
            (nonblocking && ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK) != 0)) {
            const int failure = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            errno = failure;
            return -1;
        }
    return 0;
#endif
}

}  // namespace zolva
