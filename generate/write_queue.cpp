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
    if (tree.prune) add_owned_paths(tree, output.folder, output.target->owned_paths());
    return write_emitted_files(tree, output.name, std::move(output.files), output.folder, log);
}

}  // namespace

WriteQueue::WriteQueue(OutputTree& tree, std::ostream& log)
    : tree_(tree), log_(log), thread_([this] { write_in_order(); }) {}

void WriteQueue::write_in_order() {
    for (;;) {
        TargetOutput output;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closing_ || !queued_.empty(); });
            if (queued_.empty() || failure_) return;
            output = std::move(queued_.front().output);
            queued_bytes_ -= queued_.front().bytes;
            queued_.pop_front();
            writing_ = true;
        }
        changed_.notify_all();
        Result<void> written = write_target(tree_, log_, std::move(output));
        {
            std::lock_guard lock(mutex_);
            writing_ = false;
            if (!written) {
                failure_ = std::move(written.error());
                queued_.clear();
                queued_bytes_ = 0;
            }
        }
        changed_.notify_all();
    }
}

zolva::Result<void> WriteQueue::wait_for_room() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || queued_bytes_ <= largest_output_; });
    return outcome();
}

void WriteQueue::push(TargetOutput output) {
    {
        std::lock_guard lock(mutex_);
        if (failure_) return;
        const std::size_t bytes = output_bytes(output);
        queued_bytes_ += bytes;
        largest_output_ = std::max(largest_output_, bytes);
        queued_.push_back({std::move(output), bytes});
    }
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
