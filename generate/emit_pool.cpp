/*
 * Runs the emitters on a few threads and hands their results over by target index. Each thread
 * claims the next index under the lock, emits without it, then stores the result in that index's
 * slot and adds its size to held_. The caller takes a slot and later reports the bytes as written,
 * which makes room for further targets. One condition variable serves both directions, so each
 * change wakes all waiters.
 */
#include "emit_pool.hpp"

#include <algorithm>
#include <utility>

#include "cores.hpp"

namespace zolva_generate {

namespace {

// Each emitter at work holds its plans besides its output: past three at once the run's peak memory grows
// faster than its time falls.
constexpr std::size_t kMostEmitThreads = 3;

Emission emit_target(std::string_view name, const zolva::ir::ZolvaIR& ir,
                     const zolva::config::Config& config) {
    auto target = zolva::emit::target_by_name(name);
    if (!target) return {nullptr, std::vector<zolva::emit::EmittedFile>{}};
    auto files = target->emit(ir, config);
    return {std::move(target), std::move(files)};
}

// A failed emission counts as 0 bytes.
std::size_t output_bytes(const Emission& emission) {
    std::size_t bytes = 0;
    if (emission.files)
        for (const zolva::emit::EmittedFile& file : *emission.files) bytes += file.contents.size();
    return bytes;
}

}  // namespace

// The names, the IR and the config are referred to, not copied, and must outlive the pool.
EmitPool::EmitPool(std::span<const std::string> names, const zolva::ir::ZolvaIR& ir,
                   const zolva::config::Config& config, std::size_t threads, std::size_t budget)
    : names_(names), ir_(ir), config_(config), budget_(budget), slots_(names.size()) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { emit_in_turn(); });
}

EmitPool::~EmitPool() {
    {
        // The flag is set under the lock so that a thread between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::jthread& thread : threads_) thread.join();
}

void EmitPool::emit_in_turn() {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || next_ == names_.size() || has_room(); });
            if (stopping_ || next_ == names_.size()) return;
            index = next_++;
            ++in_flight_;
        }
        Emission emission = emit_target(names_[index], ir_, config_);
        const std::size_t bytes = output_bytes(emission);
        {
            // Slot and counters change under one lock, so has_room never sees an output counted
            // both as at work and as held, or as neither.
            std::lock_guard lock(mutex_);
            slots_[index] = std::move(emission);
            held_ += bytes;
            largest_ = std::max(largest_, bytes);
            --in_flight_;
        }
        changed_.notify_all();
    }
}

// Each emission at work is counted as large as the largest output so far.
bool EmitPool::has_room() const {
    // With a budget of 100, 40 held, one at work and a largest output of 30, 40 + 2 * 30 = 100
    // still fits; with 41 held the thread waits. The first condition lets a target start even when
    // the largest output exceeds the budget. Until a first output is in, largest_ is 0 and holds
    // no thread back.
    return (held_ == 0 && in_flight_ == 0) || held_ + (in_flight_ + 1) * largest_ <= budget_;
}

// The slot is empty again afterwards, so a second call for the same index would wait forever.
// Taking frees no budget; only written() does.
Emission EmitPool::take(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slots_[index].has_value(); });
    Emission emission = std::move(*slots_[index]);
    slots_[index].reset();
    return emission;
}

void EmitPool::written(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        // held_ is unsigned: the bytes reported must not exceed those counted by output_bytes, or
        // it wraps round and blocks further starts.
        held_ -= bytes;
    }
    changed_.notify_all();
}

// No targets still give one thread.
std::size_t emit_threads(std::size_t targets) {
    return std::min({usable_cores(), std::max<std::size_t>(targets, 1), kMostEmitThreads});
}

}  // namespace zolva_generate
