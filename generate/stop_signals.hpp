#pragma once

#include <csignal>

#include "error.hpp"
#include "file_descriptor.hpp"

namespace zolva_generate {

// While it lives, SIGINT and SIGTERM no longer end the process: each makes `fd()` readable instead, so
// that the process can end when it is ready. Children get the default handling back on exec.
class StopSignals {
public:
    static zolva::Result<StopSignals> install();
    StopSignals(StopSignals&& other) noexcept;
    StopSignals& operator=(StopSignals&&) = delete;
    ~StopSignals();  // the previous handling comes back

    int fd() const { return read_end_.get(); }
    // Whether a signal has come; `fd()` stays readable.
    bool requested() const;

private:
    StopSignals(zolva::FileDescriptor read_end, zolva::FileDescriptor write_end);
    zolva::FileDescriptor read_end_;
    zolva::FileDescriptor write_end_;
    struct sigaction previous_[2] = {};
    bool active_ = false;
};

}  // namespace zolva_generate
