/*
 * Feeds arbitrary bytes to the KDL parser and turns each accepted document into its canonical
 * form.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kdl/canonical.hpp"
#include "kdl/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document = kdl::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (document) (void)kdl::to_canonical(*document);
    return 0;
}
