/*
 * Turns SIGINT and SIGTERM into a byte on a pipe, so that code blocked in poll can wait for them
 * beside other descriptors. install() sets up the pipe and the handlers, and the destructor puts
 * back the actions saved there. Nothing here reads the pipe, so a stop once seen stays set.
 */
#include "stop_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "check.hpp"

namespace zolva_generate {

namespace {

constexpr int kSignals[2] = {SIGINT, SIGTERM};
volatile std::sig_atomic_t g_write_fd = -1;

void on_signal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already says enough.
    (void)!::write(g_write_fd, &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(zolva::FileDescriptor read_end, zolva::FileDescriptor write_end)
    : read_end_(std::move(read_end)), write_end_(std::move(write_end)), active_(true) {}

// Clearing `active_` in the source keeps its destructor from restoring the handlers too early.
StopSignals::StopSignals(StopSignals&& other) noexcept
    : read_end_(std::move(other.read_end_)),
      write_end_(std::move(other.write_end_)),
      active_(std::exchange(other.active_, false)) {
    for (int i = 0; i < 2; ++i) previous_[i] = other.previous_[i];
}

StopSignals::~StopSignals() {
    if (!active_) return;
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_write_fd = -1;
}

bool StopSignals::requested() const {
    pollfd polled{fd(), POLLIN, 0};
    return ::poll(&polled, 1, 0) > 0;
}

zolva::Result<StopSignals> StopSignals::install() {
    // One instance at a time: the handler writes to the one pipe.
    ZOLVA_CHECK(g_write_fd == -1);
    int ends[2];
    if (zolva::open_pipe(ends, true) != 0)
        return zolva::fail(zolva::os_error(errno), "prepare for stop signals");
    StopSignals signals{zolva::FileDescriptor{ends[0]}, zolva::FileDescriptor{ends[1]}};
    // Set before the handlers go in, so that a signal arriving at once finds the pipe.
    g_write_fd = ends[1];
    struct sigaction action = {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &signals.previous_[i]);
    return signals;
}

}  // namespace zolva_generate
