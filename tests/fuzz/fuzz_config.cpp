/*
 * Feeds arbitrary bytes to the configuration parser; accepting and refusing them are both fine.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zolva::config::parse_config(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
