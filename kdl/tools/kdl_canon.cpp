/*
 * Reads the one file named on the command line into memory, parses it as KDL and writes its
 * canonical form to standard output. Usage, read and parse errors go to standard error, with
 * status 2 for the first and 1 for the other two.
 */
#include <cstdio>
#include <string>

#include "kdl/canonical.hpp"
#include "kdl/parse.hpp"

namespace {

bool read_file(const char* path, std::string& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, count);
    // fread gives 0 at end of file and on an error alike, so ferror tells them apart.
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kdl-canon FILE\n");
        return 2;
    }
    std::string text;
    if (!read_file(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read the file\n", argv[1]);
        return 1;
    }
    auto document = kdl::parse(text);
    if (!document) {
        const kdl::ParseError& error = document.error();
        std::fprintf(stderr, "%s:%zu:%zu: %s\n", argv[1], error.line, error.column, error.reason.c_str());
        return 1;
    }
    std::string canonical = kdl::to_canonical(*document);
    std::fwrite(canonical.data(), 1, canonical.size(), stdout);
    return 0;
}
