/*
 * Hands finished targets from the caller's thread to one writer thread through a queue guarded by
 * a mutex. `push` measures and queues a target, and `write_in_order` takes them one at a time and
 * writes them outside the lock. The first failure is kept, empties the queue and makes later
 * pushes drop their output, so each size pushed is still released once.
 */
#include "write_queue.hpp"

#include <algorithm>
#include <utility>

namespace zolva_generate {

using zolva::Result;

namespace {

std::size_t output_bytes(const TargetOutput& output) {
    std::size_t bytes = 0;
    for (const zolva::emit::EmittedFile& file : output.files) bytes += file.contents.size();
    return bytes;
}

Result<void> write_target(OutputTree& tree, std::ostream& log, TargetOutput output) {
    // Reads the target and the folder while `output` is whole; the next line moves its files away.
    if (tree.prune) add_owned_paths(tree, output.folder, output.target->owned_paths());
    return write_emitted_files(tree, output.name, std::move(output.files), output.folder, log);
}

}  // namespace

WriteQueue::WriteQueue(OutputTree& tree, std::ostream& log, std::function<void(std::size_t)> released)
    : tree_(tree), log_(log), released_(std::move(released)), thread_([this] { write_in_order(); }) {}

void WriteQueue::release(std::size_t bytes) const {
    if (released_) released_(bytes);
}

void WriteQueue::write_in_order() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closing_ || !queued_.empty(); });
            // Closing alone does not end the thread while targets are queued: they are written
            // first.
            if (queued_.empty() || failure_) return;
            next = std::move(queued_.front());
            queued_.pop_front();
            // Set under the same lock as the pop, so `finish` never sees an empty queue while the
            // last target is still unwritten.
            writing_ = true;
        }
        Result<void> written = write_target(tree_, log_, std::move(next.output));
        release(next.bytes);
        std::deque<Queued> dropped;
        {
            std::lock_guard lock(mutex_);
            writing_ = false;
            if (!written) {
                failure_ = std::move(written.error());
                // Swapped out so that `released_` is called without the lock held.
                dropped.swap(queued_);
            }
        }
        for (const Queued& output : dropped) release(output.bytes);
        changed_.notify_all();
    }
}

zolva::Result<void> WriteQueue::earlier_failure() {
    std::lock_guard lock(mutex_);
    return outcome();
}

void WriteQueue::push(TargetOutput output) {
    const std::size_t bytes = output_bytes(output);
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        queued = !failure_;
        if (queued) queued_.push_back({std::move(output), bytes});
    }
    if (!queued) return release(bytes);
    changed_.notify_all();
}

zolva::Result<void> WriteQueue::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_.empty() && !writing_; });
    return outcome();
}

zolva::Result<void> WriteQueue::outcome() const {
    if (failure_) return std::unexpected(*failure_);
    return {};
}

// Whoever wanted the failure asked `finish` for it; the writing only has to end.
WriteQueue::~WriteQueue() {
    (void)finish();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
}

}  // namespace zolva_generate
