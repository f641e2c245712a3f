/*
 * Writes executable shell launchers around the fixture scripts and shortens long streams for
 * failure reports; `write_launcher` is put together from the two helpers above it.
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
    // `exec` lets the fixture take over the launcher's process, so signals and the exit status are
    // the fixture's own, and the quoted `"$@"` keeps an argument with blanks in one piece.
    write_executable(path, "#!/bin/sh\nexec /bin/sh '" + backend_fixture(fixture).string() + "' \"$@\"\n");
}

std::string report_excerpt(std::string_view stream) {
    constexpr std::size_t kEnd = 8192;
    if (stream.size() <= 2 * kEnd) return std::string(stream);
    std::string text(stream.substr(0, kEnd));
    if (!text.ends_with('\n')) text += '\n';
    // A stream of 20000 bytes gives 20000 - 16384 = 3616 here.
    text += "[… " + std::to_string(stream.size() - 2 * kEnd) + " bytes left out …]\n";
    return text.append(stream.substr(stream.size() - kEnd));
}

}  // namespace zolva::testing
