#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "emit/target.hpp"
#include "error.hpp"
#include "output.hpp"

namespace zolva_generate {

// One target's files, to be written into its folder.
struct TargetOutput {
    std::string name;
    std::unique_ptr<zolva::emit::CodegenTarget> target;
    std::vector<zolva::emit::EmittedFile> files;
    std::filesystem::path folder;
};

// Writes a run's targets in the order given on a thread of its own, while the caller takes the next ones.
// After a failed write nothing more is written, and the tree and the log are the writer's until `finish`
// returns. `released` is told the size of each target's text once the queue is done with it, written or
// dropped, on the writer's thread or the caller's.
class WriteQueue {
public:
    WriteQueue(OutputTree& tree, std::ostream& log, std::function<void(std::size_t bytes)> released = {});
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;
    ~WriteQueue();  // finishes, then ends the thread

    // The failure of an earlier write, if there was one, without waiting.
    zolva::Result<void> earlier_failure();
    void push(TargetOutput output);
    // Waits until everything queued is written, or a write failed; that failure, if there was one.
    zolva::Result<void> finish();

private:
    void write_in_order();
    // The failure, if a write failed; the caller holds the lock.
    zolva::Result<void> outcome() const;
    void release(std::size_t bytes) const;

    OutputTree& tree_;
    std::ostream& log_;
    std::function<void(std::size_t)> released_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Queued {
        TargetOutput output;
        std::size_t bytes;  // of its files' text
    };
    std::deque<Queued> queued_;
    bool writing_ = false;
    bool closing_ = false;
    std::optional<zolva::Error> failure_;  // the first write that failed
    std::jthread thread_;                  // last, so that it starts once the rest is there
};

}  // namespace zolva_generate
