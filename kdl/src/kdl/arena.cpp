/*
 * Grows and recycles the blocks behind a bump allocator. Allocation takes from the last block
 * only, and a request that does not fit opens a new one, leaving the old block's remainder unused.
 */
#include "kdl/arena.hpp"

#include <algorithm>

namespace kdl {
namespace {

constexpr std::size_t kFirstBlock = 16 << 10;
constexpr std::size_t kLargestGrowth = 1 << 20;

}  // namespace

std::string_view Arena::copy(std::string_view text) {
    std::span<const char> bytes = copy(std::span<const char>(text.data(), text.size()));
    return {bytes.data(), bytes.size()};
}

void Arena::reset() {
    if (blocks_.empty()) return;
    auto largest = std::max_element(blocks_.begin(), blocks_.end(),
                                    [](const Block& a, const Block& b) { return a.size < b.size; });
    // Resizing keeps only the front block, so the largest must be moved there first. Views handed
    // out earlier become invalid.
    std::swap(*largest, blocks_.front());
    blocks_.resize(1);
    current_ = blocks_.front().bytes.get();
    capacity_ = blocks_.front().size;
    used_ = 0;
}

void* Arena::allocate_in_new_block(std::size_t size) {
    // Blocks double from 16 KiB up to 1 MiB; a larger request gets a block of exactly its own
    // size.
    std::size_t grown = blocks_.empty() ? kFirstBlock : std::min(2 * capacity_, kLargestGrowth);
    std::size_t block = std::max(size, grown);
    blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(block), block});
    current_ = blocks_.back().bytes.get();
    capacity_ = block;
    used_ = size;
    return current_;
}

}  // namespace kdl
