/*
 * Locates backend fixture scripts and writes executable files that tests can run in their place.
 */
#include "backend_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace zolva::testing {

std::filesystem::path backend_fixture(std::string_view name) {
    return std::filesystem::path(ZOLVA_FIXTURES_DIR) / "backends" / name;
}

void write_executable(const std::filesystem::path& path, std::string_view text) {
    write_text(path, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void write_launcher(const std::filesystem::path& path, std::string_view fixture) {
    // The quoted "$@" keeps arguments with spaces whole, and exec makes the fixture's exit status
    // the launcher's own.
    write_executable(path, "#!/bin/sh\nexec /bin/sh '" + backend_fixture(fixture).string() + "' \"$@\"\n");
}

}  // namespace zolva::testing
