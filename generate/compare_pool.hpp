#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "emit/target.hpp"
#include "text_hash.hpp"

namespace zolva_generate {

// How the file at a generated path compares with the text meant for it.
enum class OnDisk : unsigned char { Missing, Different, Same };

// Reads the existing file only when its size matches, and then piece by piece.
OnDisk compare_with_disk(const std::string& path, std::string_view contents);

// Whether the folder of a generated file is missing, remembered for each folder asked about: a file below
// a missing folder is missing too, found with one call for the folder instead of one per file. What it
// remembers holds for a target's whole comparing: the writer adds a file only once that file's state is
// known, and the folders it makes on the way hold no other file of the target yet.
class FolderCheck {
public:
    enum class State : unsigned char { Missing, Present };
    State state(std::string_view folder);

private:
    std::unordered_map<std::string, State, zolva::TextHash, std::equal_to<>> known_;
};

// Compares one target's files, joined to its output folder, with the disk on a few threads of its own
// that only read; the writer asks for the states in file order. A target's paths are distinct (its claims
// refuse two items that share a file), so every file can be compared before the first is written.
class ComparePool {
public:
    ComparePool(std::span<const zolva::emit::EmittedFile> files, const std::string& output_dir);
    ComparePool(const ComparePool&) = delete;
    ComparePool& operator=(const ComparePool&) = delete;
    ~ComparePool();  // stops taking files and joins the threads

    // Waits until file `index` is compared, comparing a file itself while none is taken yet. The file
    // must not change until its state is known.
    OnDisk state(std::size_t index);

private:
    bool compare_next(FolderCheck& folders);

    std::span<const zolva::emit::EmittedFile> files_;
    const std::string& output_dir_;
    std::unique_ptr<std::atomic<unsigned char>[]> states_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    FolderCheck writer_folders_;  // for the files the writer compares itself
    std::vector<std::jthread> threads_;
};

}  // namespace zolva_generate
