/*
 * Finds out whether generated files on disk already hold the text meant for them. Threads and the
 * caller of state() draw file indexes from one counter, so each file is compared once. A result
 * passes through the atomic array states_, which starts as kPending; the callback runs before the
 * result is published there. The files and spots are only viewed and must outlive the pool.
 */
#include "compare_pool.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "file_descriptor.hpp"
#include "output.hpp"

namespace zolva_generate {

namespace {

constexpr std::size_t kPiece = 16384;
// Past six, threads that open files contend in the kernel for the process's descriptor table.
constexpr std::size_t kMaxThreads = 6;
// Fewer files than this a thread are compared by the writer alone: starting a thread costs more.
constexpr std::size_t kFilesPerThread = 32;
// Lies outside the values of OnDisk, which run from 0 to 4, so it cannot be mistaken for a result.
constexpr unsigned char kPending = 0xff;

// 100 files give at most 100 / 32 = 3 threads. Fewer than 32 files, or an unknown core count
// reported as 0, give none, and state() then does the comparing.
std::size_t thread_count(std::size_t files) {
    return std::min({static_cast<std::size_t>(std::thread::hardware_concurrency()), kMaxThreads,
                     files / kFilesPerThread});
}

}  // namespace

OnDisk compare_with_disk(FileSpot spot, std::string_view contents) {
    if (spot.folder < 0) return OnDisk::Missing;
    struct stat metadata;
    // Looks at the entry itself, not at what a link points to. An error other than a missing entry
    // counts as Different.
    if (::fstatat(spot.folder, spot.name.data(), &metadata, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? OnDisk::Missing : OnDisk::Different;
    if (S_ISDIR(metadata.st_mode)) return OnDisk::Folder;
    if (!S_ISREG(metadata.st_mode)) return OnDisk::Special;
    if (static_cast<std::size_t>(metadata.st_size) != contents.size()) return OnDisk::Different;
    // The entry may have changed since fstatat: O_NOFOLLOW refuses a link put there, and
    // O_NONBLOCK keeps the open from hanging on a FIFO.
    zolva::FileDescriptor file{
        ::openat(spot.folder, spot.name.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.get() < 0) return OnDisk::Different;
    char piece[kPiece];
    while (!contents.empty()) {
        const std::size_t size = std::min(contents.size(), kPiece);
        // A read that fails or comes up short, as when the file has shrunk, counts as Different.
        if (read_up_to(file.get(), piece, size) != static_cast<ssize_t>(size) ||
            std::string_view(piece, size) != contents.substr(0, size))
            return OnDisk::Different;
        contents.remove_prefix(size);
    }
    return OnDisk::Same;
}

ComparePool::ComparePool(std::span<const zolva::emit::EmittedFile> files, std::span<const FileSpot> spots,
                         Then then)
    : files_(files),
      spots_(spots),
      then_(std::move(then)),
      states_(new std::atomic<unsigned char>[files.size()]) {
    // Relaxed is enough, as starting the threads below makes these stores visible to them.
    for (std::size_t i = 0; i < files.size(); ++i) states_[i].store(kPending, std::memory_order_relaxed);
    const std::size_t threads = thread_count(files.size());
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            while (!stopping_.load(std::memory_order_relaxed) && compare_next()) {
            }
        });
}

// The threads read the states and the files: they end here, before any member is freed, whatever the order
// of the members.
ComparePool::~ComparePool() {
    stopping_.store(true, std::memory_order_relaxed);
    for (std::jthread& thread : threads_) thread.join();
}

// Returns false once the counter has run past the last file.
bool ComparePool::compare_next() {
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= files_.size()) return false;
    const OnDisk state = compare_with_disk(spots_[index], files_[index].contents);
    if (then_) then_(index, state);
    // The release pairs with the acquire in state(), so whoever sees the state also sees what the
    // callback wrote.
    states_[index].store(static_cast<unsigned char>(state), std::memory_order_release);
    states_[index].notify_one();
    return true;
}

OnDisk ComparePool::state(std::size_t index) {
    unsigned char state;
    while ((state = states_[index].load(std::memory_order_acquire)) == kPending) {
        // The file drawn may be an earlier one than `index`, hence the loop. With files 0 to 4
        // taken, a call for 6 may compare 5 first, then 6. Once another thread has `index`,
        // waiting is all that is left.
        if (next_.load(std::memory_order_relaxed) <= index)
            compare_next();
        else
            states_[index].wait(kPending, std::memory_order_acquire);
    }
    return static_cast<OnDisk>(state);
}

}  // namespace zolva_generate
