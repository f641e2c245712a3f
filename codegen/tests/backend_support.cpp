#include "backend_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace zolva::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolva-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path backend_fixture(std::string_view name) {
    return std::filesystem::path(ZOLVA_FIXTURES_DIR) / "backends" / name;
}

void write_executable(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void write_launcher(const std::filesystem::path& path, std::string_view fixture) {
    write_executable(path, "#!/bin/sh\nexec /bin/sh '" + backend_fixture(fixture).string() + "' \"$@\"\n");
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace zolva::testing
