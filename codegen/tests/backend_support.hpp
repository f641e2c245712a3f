#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zolva::testing {

// A fresh directory under the system's temporary directory, removed with its contents at the end.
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

// A script under codegen/tests/fixtures/backends/.
std::filesystem::path backend_fixture(std::string_view name);

// Writes an executable file, creating its parent directories.
void write_executable(const std::filesystem::path& path, std::string_view text);

// An executable shell script at `path` that runs the fixture `fixture` with its own arguments.
void write_launcher(const std::filesystem::path& path, std::string_view fixture);

std::string read_text(const std::filesystem::path& path);

}  // namespace zolva::testing
