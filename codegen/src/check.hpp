#pragma once

#include <cstdio>
#include <cstdlib>

namespace zolva {

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace zolva

// An invariant that only a bug of the program breaks. It is checked in every build, the release and the
// sanitizers' builds alike: a broken one prints where it is and what it says, then stops the program.
#define ZOLVA_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::zolva::check_failed(#condition, __FILE__, __LINE__))
