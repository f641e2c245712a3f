#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "emit/target.hpp"

namespace zolva_generate {

// How the file at a generated path compares with the text meant for it. A folder or a special file (a
// link, a FIFO, …) in its place is never opened.
enum class OnDisk : unsigned char { Missing, Different, Same, Folder, Special };

// Where a generated file goes: the descriptor of its folder, -1 while the folder is missing, and its name
// there, the end of its path (so it ends where the path's text does).
struct FileSpot {
    int folder = -1;
    std::string_view name;
};

// Reads the existing file only when its size matches, and then piece by piece.
OnDisk compare_with_disk(FileSpot spot, std::string_view contents);

// Compares one target's files with the disk on a few threads of its own, each file's state handed to
// `then` there before the writer sees it; the writer asks for the states in file order. Nothing the run
// writes lands at a generated path before every target is written, so every file can be compared before
// the first is written.
class ComparePool {
public:
    using Then = std::function<void(std::size_t index, OnDisk state)>;
    ComparePool(std::span<const zolva::emit::EmittedFile> files, std::span<const FileSpot> spots,
                Then then = {});
    ComparePool(const ComparePool&) = delete;
    ComparePool& operator=(const ComparePool&) = delete;
    ~ComparePool();  // stops taking files and joins the threads

    // Waits until file `index` is compared, comparing a file itself while none is taken yet. The file
    // must not change until its state is known.
    OnDisk state(std::size_t index);

private:
    bool compare_next();

    std::span<const zolva::emit::EmittedFile> files_;
    std::span<const FileSpot> spots_;
    Then then_;
    std::unique_ptr<std::atomic<unsigned char>[]> states_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::jthread> threads_;
};

}  // namespace zolva_generate
