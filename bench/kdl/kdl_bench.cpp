#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kdl/parse.hpp"

namespace {

// A fixed pseudo-random sequence, so every run measures the same document.
struct Sequence {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint64_t next(std::uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    }
};

constexpr const char* kPrimitives[] = {"integer", "number", "boolean", "string"};

void append_field(std::string& out, Sequence& random, std::size_t type_index, std::size_t field_index) {
    std::string name = "field_" + std::to_string(type_index) + "_" + std::to_string(field_index);
    const char* primitive = kPrimitives[random.next(4)];
    switch (random.next(5)) {
        case 0:
            out += "        field \"" + name + "\" required=#false { optional { primitive \"" + primitive +
                   "\" } }\n";
            break;
        case 1:
            out += "        field \"" + name + "\" default=" + std::to_string(random.next(1000)) +
                   " { primitive \"integer\" }\n";
            break;
        case 2:
            out += "        field \"" + name + "\" { list { ref \"Type" + std::to_string(random.next(1000)) +
                   "\" } }\n";
            break;
        default:
            out += "        field \"" + name + "\" { primitive \"" + primitive + "\" }\n";
    }
}

void append_function(std::string& out, Sequence& random, std::size_t index) {
    std::string name = "call_" + std::to_string(index);
    out += "function " + name + " {\n    camel call" + std::to_string(index) + "\n";
    out += "    has-input #true\n    input \"Type" + std::to_string(random.next(1000)) + "\"\n";
    out += "    output \"Type" + std::to_string(random.next(1000)) + "\"\n";
    out += "    // refreshes the groups below after the call\n    affects todo_list \"group_" +
           std::to_string(random.next(50)) + "\"\n}\n";
}

std::string make_document(std::size_t target_bytes) {
    Sequence random;
    std::string out;
    for (std::size_t index = 0; out.size() < target_bytes; ++index) {
        out += "type \"Type" + std::to_string(index) + "\" description=\"Generated record number " +
               std::to_string(index) + "\" {\n    struct {\n";
        std::size_t fields = 3 + random.next(8);
        for (std::size_t field = 0; field < fields; ++field) append_field(out, random, index, field);
        out += "    }\n}\n";
        append_function(out, random, index);
    }
    return out;
}

}  // namespace

int main() {
    std::string document = make_document(48u << 20);
    double best = 0;
    std::size_t nodes = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto parsed = kdl::parse(document);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!parsed) {
            std::fprintf(stderr, "kdl-bench: %zu:%zu: %s\n", parsed.error().line, parsed.error().column,
                         parsed.error().reason.c_str());
            return 1;
        }
        nodes = parsed->nodes.size();
        best = std::max(best, static_cast<double>(document.size()) / (1024.0 * 1024.0) / elapsed.count());
    }
    std::printf("%.1f MB parsed into %zu top-level nodes: best of 5 runs %.0f MB/s\n",
                static_cast<double>(document.size()) / (1024.0 * 1024.0), nodes, best);
    return 0;
}
