/*
 * Feeds arbitrary bytes to the IR reader and ignores whether it accepts them.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ir_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zolva::ir::parse_ir(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
