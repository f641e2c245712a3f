/*
 * Measures how fast the KDL parser reads two in-memory documents, once as a whole tree and once
 * node by node, and prints both speeds. The entry point passes each document to a reporting step,
 * which times both readers through one shared loop and takes the node count back through a
 * reference. A speed of 0 stands for a failed read all the way up and ends in exit status 1. The
 * generated document gets its variety from a single random state, so the order of the draws fixes
 * its text.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <utility>

#include "kdl/parse.hpp"
#include "workload.hpp"

namespace {

constexpr int kRuns = 10;

// A fixed pseudo-random sequence, so every run measures the same document.
struct Sequence {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint64_t next(std::uint64_t bound) {
        // Unsigned arithmetic wraps at 2^64, which serves as the modulus of this linear
        // congruential generator.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the result comes from
        // the upper 31. The bound must not be zero.
        return (state >> 33) % bound;
    }
};

constexpr const char* kPrimitives[] = {"integer", "number", "boolean", "string"};

void append_field(std::string& out, Sequence& random, std::size_t type_index, std::size_t field_index) {
    std::string name = "field_" + std::to_string(type_index) + "_" + std::to_string(field_index);
    // Drawn before the shape is known, so a field whose shape has no use for it still advances the
    // sequence.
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
        // Draws 3 and 4 both land here, so about two fields in five are plain.
        default:
            out += "        field \"" + name + "\" { primitive \"" + primitive + "\" }\n";
    }
}

void append_function(std::string& out, Sequence& random, std::size_t index) {
    std::string name = "call_" + std::to_string(index);
    out += "function " + name + " {\n    camel call" + std::to_string(index) + "\n";
    // One draw per statement keeps the order fixed; two draws joined by + could be evaluated in
    // either order and change the text between compilers.
    out += "    has-input #true\n    input \"Type" + std::to_string(random.next(1000)) + "\"\n";
    out += "    output \"Type" + std::to_string(random.next(1000)) + "\"\n";
    out += "    // refreshes the groups below after the call\n    affects todo_list \"group_" +
           std::to_string(random.next(50)) + "\"\n}\n";
}

std::string make_document(std::size_t target_bytes) {
    Sequence random;
    std::string out;
    // The size is tested between records, so the text ends after a complete type and function and
    // can pass the target by part of one such pair.
    for (std::size_t index = 0; out.size() < target_bytes; ++index) {
        out += "type \"Type" + std::to_string(index) + "\" description=\"Generated record number " +
               std::to_string(index) + "\" {\n    struct {\n";
        // Gives 3 to 10 fields.
        std::size_t fields = 3 + random.next(8);
        for (std::size_t field = 0; field < fields; ++field) append_field(out, random, index, field);
        out += "    }\n}\n";
        append_function(out, random, index);
    }
    return out;
}

// A way of reading the document that counts its top-level nodes.
using Reader = std::expected<std::size_t, kdl::ParseError> (*)(const std::string& document);

std::expected<std::size_t, kdl::ParseError> read_whole(const std::string& document) {
    // The tree is destroyed before this function returns, so the caller's time includes releasing
    // it.
    auto parsed = kdl::parse(document);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return parsed->nodes.size();
}

std::expected<std::size_t, kdl::ParseError> read_streaming(const std::string& document) {
    std::size_t nodes = 0;
    auto read = kdl::parse_each(document, [&nodes](const kdl::Node&) { ++nodes; });
    if (!read) return std::unexpected(std::move(read.error()));
    return nodes;
}

// The best of several runs, in MB/s (10^6 bytes a second), or 0 after printing the error.
double best_throughput(Reader reader, const std::string& document, std::size_t& nodes) {
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto read = reader(document);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!read) {
            std::fprintf(stderr, "kdl-bench: %zu:%zu: %s\n", read.error().line, read.error().column,
                         read.error().reason.c_str());
            return 0;
        }
        nodes = *read;
        // For example, 50,000,000 bytes read in 0.1 s give 50 / 0.1 = 500 MB/s.
        best = std::max(best, static_cast<double>(document.size()) / 1e6 / elapsed.count());
    }
    return best;
}

bool report(const char* label, const std::string& document) {
    std::size_t nodes = 0;
    double whole = best_throughput(read_whole, document, nodes);
    // A failed whole read skips the second reader, so its error is printed once.
    double streaming = whole == 0 ? 0 : best_throughput(read_streaming, document, nodes);
    if (streaming == 0) return false;
    std::printf("%s: %.1f MB, %zu top-level nodes, best of %d runs: parse %.0f MB/s, parse_each %.0f MB/s\n",
                label, static_cast<double>(document.size()) / 1e6, nodes, kRuns, whole, streaming);
    return true;
}

}  // namespace

int main() {
    bool ok = report("workload S=10", zolva::bench::make_workload(10));
    // The && builds the large document only after the first report succeeds. 48u << 20 is
    // 50,331,648 bytes, printed as about 50.3 MB.
    return ok && report("generated", make_document(48u << 20)) ? 0 : 1;
}
