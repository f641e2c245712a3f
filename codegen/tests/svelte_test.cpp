/*
 * Compares the output of the "svelte" target with golden cases and checks that the target can be
 * looked up by name. With no name generator given, GoogleTest numbers the golden tests by
 * position, so reordering the list renumbers them.
 */
#include <gtest/gtest.h>

#include "emit.hpp"
#include "golden_support.hpp"

namespace {

class SvelteGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(SvelteGolden, WritesTheExpectedModule) { zolva::testing::expect_golden("svelte", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SvelteGolden,
                         ::testing::Values("worked_example", "empty", "groups_without_calls",
                                           "calls_without_groups", "dotted_group", "store_collision",
                                           "runtime_export_collision"));

TEST(SvelteAdapter, IsRegisteredUnderItsName) {
    auto adapter = zolva::emit::target_by_name("svelte");
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), "svelte");
}

}  // namespace
