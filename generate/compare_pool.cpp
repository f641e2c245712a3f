/*
 * Finds out for each file of a target whether the disk already holds its bytes, ahead of the
 * thread that writes. The pool's threads and the writer take indices from one shared counter, so a
 * file is compared once, by whoever took it. The result goes into that file's slot of `states_`,
 * where `state` picks it up or waits for it. Each thread keeps its own folder cache, which
 * therefore needs no lock.
 */
#include "compare_pool.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "file_descriptor.hpp"
#include "output.hpp"

namespace zolva_generate {

namespace {

constexpr std::size_t kPiece = 16384;
constexpr std::size_t kMaxThreads = 8;
// Fewer files than this a thread are compared by the writer alone: starting a thread costs more.
constexpr std::size_t kFilesPerThread = 32;
// Shares a byte with the OnDisk values 0 to 2, so it must stay different from them.
constexpr unsigned char kPending = 0xff;

// 100 files give 100 / 32 = 3 threads and 31 files give none. `hardware_concurrency` may also
// return 0; `state` then does all the comparing.
std::size_t thread_count(std::size_t files) {
    return std::min({static_cast<std::size_t>(std::thread::hardware_concurrency()), kMaxThreads,
                     files / kFilesPerThread});
}

}  // namespace

OnDisk compare_with_disk(const std::string& path, std::string_view contents) {
    if (path.find('\0') != std::string::npos) return OnDisk::Missing;
    zolva::FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    // Other failures, such as a lack of permission, count as a difference, so that the writer
    // tries the file and reports the error.
    if (file.get() < 0) return errno == ENOENT ? OnDisk::Missing : OnDisk::Different;
    struct stat metadata;
    if (::fstat(file.get(), &metadata) != 0 || !S_ISREG(metadata.st_mode) ||
        static_cast<std::size_t>(metadata.st_size) != contents.size())
        return OnDisk::Different;
    char piece[kPiece];
    while (!contents.empty()) {
        const std::size_t size = std::min(contents.size(), kPiece);
        // A read error or a file that has shrunk since `fstat` gives another count and so a
        // difference.
        if (read_up_to(file.get(), piece, size) != static_cast<ssize_t>(size) ||
            std::string_view(piece, size) != contents.substr(0, size))
            return OnDisk::Different;
        contents.remove_prefix(size);
    }
    return OnDisk::Same;
}

FolderCheck::State FolderCheck::state(std::string_view folder) {
    if (folder.empty()) return State::Present;
    if (auto known = known_.find(folder); known != known_.end()) return known->second;
    struct stat metadata;
    const std::string path(folder);
    const State state =
        ::stat(path.c_str(), &metadata) != 0 && errno == ENOENT ? State::Missing : State::Present;
    known_.emplace(path, state);
    return state;
}

ComparePool::ComparePool(std::span<const zolva::emit::EmittedFile> files, const std::string& output_dir)
    : files_(files), output_dir_(output_dir), states_(new std::atomic<unsigned char>[files.size()]) {
    // Has to come before the threads start: a slot left at zero would read as Missing.
    for (std::size_t i = 0; i < files.size(); ++i) states_[i].store(kPending, std::memory_order_relaxed);
    const std::size_t threads = thread_count(files.size());
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            FolderCheck folders;
            while (!stopping_.load(std::memory_order_relaxed) && compare_next(folders)) {
            }
        });
}

// `threads_` is the last member and so is destroyed first: the threads finish the file in hand and
// are joined while the other members still exist.
ComparePool::~ComparePool() { stopping_.store(true, std::memory_order_relaxed); }

bool ComparePool::compare_next(FolderCheck& folders) {
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= files_.size()) return false;
    const zolva::emit::EmittedFile& file = files_[index];
    // A refused path is never opened: the writer stops there.
    OnDisk state = OnDisk::Different;
    if (check_emitted_path(file.path)) {
        const std::string path = joined_path(output_dir_, file.path);
        state = folders.state(parent_of(path)) == FolderCheck::State::Missing
                    ? OnDisk::Missing
                    : compare_with_disk(path, file.contents);
    }
    // The release pairs with the acquire in `state`: once the writer sees the result, this thread
    // has finished reading the file's text, which the writer may then move or clear.
    states_[index].store(static_cast<unsigned char>(state), std::memory_order_release);
    states_[index].notify_one();
    return true;
}

OnDisk ComparePool::state(std::size_t index) {
    unsigned char state;
    while ((state = states_[index].load(std::memory_order_acquire)) == kPending) {
        // The file taken here may come before the one asked for, so the loop goes on until that
        // slot is filled.
        if (next_.load(std::memory_order_relaxed) <= index)
            compare_next(writer_folders_);
        else
            states_[index].wait(kPending, std::memory_order_acquire);
    }
    return static_cast<OnDisk>(state);
}

}  // namespace zolva_generate
