#pragma once

#include <cstddef>

namespace zolva_generate {

// The processors this process may run on (a CPU set or `taskset` leaves fewer than the machine has);
// at least one.
std::size_t usable_cores();

}  // namespace zolva_generate
