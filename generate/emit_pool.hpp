#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "config.hpp"
#include "emit/target.hpp"
#include "error.hpp"
#include "ir.hpp"

namespace zolva_generate {

// One target's emission: its emitter, and its files or the failure of emitting them. A name that no
// emitter has gets no emitter and no files.
struct Emission {
    std::unique_ptr<zolva::emit::CodegenTarget> target;
    zolva::Result<std::vector<zolva::emit::EmittedFile>> files;
};

// Emits a run's targets side by side on a few threads that start them in list order; the caller takes
// them in that order. A thread starts another target only while the output emitted and not yet written,
// with each emission at work counted as large as the largest output so far, stays within `budget` bytes
// (or nothing is held or at work), so that what the run holds at once stays bounded whatever the
// backend's size; the writer says what it has written.
class EmitPool {
public:
    EmitPool(std::span<const std::string> names, const zolva::ir::ZolvaIR& ir,
             const zolva::config::Config& config, std::size_t threads, std::size_t budget);
    EmitPool(const EmitPool&) = delete;
    EmitPool& operator=(const EmitPool&) = delete;
    ~EmitPool();  // starts no further target and joins the threads

    // Waits for target `index` and hands it over; each once.
    Emission take(std::size_t index);
    // `bytes` of the output handed over are written.
    void written(std::size_t bytes);

private:
    void emit_in_turn();
    // Whether a thread may start another target; the caller holds the lock.
    bool has_room() const;

    std::span<const std::string> names_;
    const zolva::ir::ZolvaIR& ir_;
    const zolva::config::Config& config_;
    const std::size_t budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Emission>> slots_;  // until taken
    std::size_t next_ = 0;                        // the first target no thread has started
    std::size_t held_ = 0;                        // bytes emitted and not yet written
    std::size_t in_flight_ = 0;                   // emissions at work
    std::size_t largest_ = 0;                     // the largest output so far
    bool stopping_ = false;
    std::vector<std::jthread> threads_;  // last, so that they start once the rest is there
};

// The threads a run's emission takes: one per target, at most one per core, and a few.
std::size_t emit_threads(std::size_t targets);

}  // namespace zolva_generate
