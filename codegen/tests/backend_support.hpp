#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "temp_dir.hpp"
#include "text_files.hpp"

namespace zolva::testing {

// A script under codegen/tests/fixtures/backends/.
std::filesystem::path backend_fixture(std::string_view name);

// Writes an executable file, creating its parent directories.
void write_executable(const std::filesystem::path& path, std::string_view text);

// An executable shell script at `path` that runs the fixture `fixture` with its own arguments.
void write_launcher(const std::filesystem::path& path, std::string_view fixture);

}  // namespace zolva::testing
