/*
 * Counts the cores in the process's affinity mask on Linux, and asks hardware_concurrency
 * elsewhere or when the mask cannot be read; that may report zero, so the result is raised to one.
 */
#include "cores.hpp"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

namespace zolva_generate {

std::size_t usable_cores() {
#ifdef __linux__
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(static_cast<std::size_t>(CPU_COUNT(&allowed)), std::size_t{1});
#endif
    return std::max(static_cast<std::size_t>(std::thread::hardware_concurrency()), std::size_t{1});
}

}  // namespace zolva_generate
