#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "error.hpp"

namespace zolva_generate {

// What ended a wait: a stop request, or changes below these watched paths, in the order first seen.
struct Change {
    bool stopped = false;
    std::vector<std::filesystem::path> paths;
};

// Watches files and folders, a folder with everything below it (folders made later included): through
// the system's change notification where there is one, else by looking at the paths' metadata now and
// then. A file may be missing while its folder exists; saving by writing a new file and renaming it
// over the old one counts as a change.
class Watcher {
public:
    static zolva::Result<Watcher> open(const std::vector<std::filesystem::path>& paths);
    Watcher(Watcher&&) noexcept;
    Watcher& operator=(Watcher&&) noexcept;
    ~Watcher();

    // Blocks until a watched path changes and the paths then stay quiet for `quiet`, or until `stop_fd`
    // becomes readable. Changes made while no wait is running are reported by the next one.
    zolva::Result<Change> wait(int stop_fd, std::chrono::milliseconds quiet);

private:
    struct State;
    explicit Watcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zolva_generate
