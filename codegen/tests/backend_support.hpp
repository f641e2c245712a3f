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

// What a failure report quotes of a stream of ASCII text: all of it up to 16 KiB, else its first and
// last 8 KiB around a line that counts the bytes between them.
std::string report_excerpt(std::string_view stream);

}  // namespace zolva::testing
