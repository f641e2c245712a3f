#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::testing {

// Whole files as bytes; a file that cannot be read or written throws, failing the test that asked.
std::string read_text(const std::filesystem::path& path);
// Creates the parent directories first.
void write_text(const std::filesystem::path& path, std::string_view text);

// The lines of a text, each without its line break; a final line break ends the last line.
std::vector<std::string> lines_of(std::string_view text);

// The regular files below `dir`, as sorted relative paths with "/" between components.
std::vector<std::string> files_under(const std::filesystem::path& dir);

}  // namespace zolva::testing
