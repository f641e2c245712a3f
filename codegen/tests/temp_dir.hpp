#pragma once

#include <filesystem>

namespace zolva::testing {

// A fresh directory under the system's temporary directory, removed with everything in it when the
// value goes out of scope. Its path is canonical, so it compares equal to what a program run in it
// sees as its working directory.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace zolva::testing
