#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kdl {

// Storage for the parts of a document. Its blocks never move, so what it holds stays in place while
// the arena lives, also when the arena itself is moved.
class Arena {
public:
    Arena() = default;
    Arena(Arena&&) noexcept = default;
    Arena& operator=(Arena&&) noexcept = default;

    template <typename T>
    std::span<const T> copy(std::span<const T> items) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (items.empty()) return {};
        void* place = allocate(items.size_bytes(), alignof(T));
        std::memcpy(place, items.data(), items.size_bytes());
        return {static_cast<const T*>(place), items.size()};
    }
    std::string_view copy(std::string_view text);

    // Forgets everything it holds, keeping its largest block for what comes next.
    void reset();

private:
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
    };

    void* allocate(std::size_t size, std::size_t alignment) {
        std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
        if (start + size > capacity_) return allocate_in_new_block(size);
        used_ = start + size;
        return current_ + start;
    }
    void* allocate_in_new_block(std::size_t size);

    std::vector<Block> blocks_;
    std::byte* current_ = nullptr;  // the last block
    std::size_t capacity_ = 0;      // its size
    std::size_t used_ = 0;          // bytes taken from it
};

}  // namespace kdl
