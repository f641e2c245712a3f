// Reads an IR file and nothing else, for a profiler to look at the reading alone: "kdl" parses it node
// by node with nothing done per node, "ir" builds the model.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "ir_reader.hpp"
#include "kdl/parse.hpp"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

bool read_kdl(const std::string& text) {
    std::size_t nodes = 0;
    auto read = kdl::parse_each(text, [&nodes](const kdl::Node&) { ++nodes; });
    if (read) std::printf("%zu top-level nodes\n", nodes);
    return read.has_value();
}

bool read_ir(const std::string& text) {
    auto ir = zolva::ir::parse_ir(text);
    if (!ir) {
        std::cerr << ir.error().message << "\n";
        return false;
    }
    std::printf("%zu types, %zu functions, %zu contexts, %zu channels\n", ir->types.size(),
                ir->functions.size(), ir->contexts.size(), ir->channels.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string_view(argv[1]) != "kdl" && std::string_view(argv[1]) != "ir")) {
        std::cerr << "usage: zolva-read kdl|ir FILE\n";
        return 2;
    }
    const std::string text = read_file(argv[2]);
    bool ok = std::string_view(argv[1]) == "kdl" ? read_kdl(text) : read_ir(text);
    return ok ? 0 : 1;
}
