#include "check.hpp"

#include <gtest/gtest.h>

namespace zolva {
namespace {

// The check holds in this build too, which defines NDEBUG.
TEST(Check, ABrokenInvariantStopsTheProgramSayingWhereAndWhat) {
    const int sum = 1 + 1;
    EXPECT_DEATH(ZOLVA_CHECK(sum == 3), "^[^\n]*check_test\\.cpp:[0-9]+: check failed: sum == 3\n$");
}

TEST(Check, AKeptInvariantDoesNothing) {
    int evaluated = 0;
    ZOLVA_CHECK(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
}

}  // namespace
}  // namespace zolva
