/*
 * Runs the react target through expect_golden once for each case name in the suite, the name
 * arriving by GetParam(), and checks that the registry hands out the adapter.
 */
#include <gtest/gtest.h>

#include "emit.hpp"
#include "golden_support.hpp"

namespace {

class ReactGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ReactGolden, WritesTheExpectedModule) { zolva::testing::expect_golden("react", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ReactGolden,
                         ::testing::Values("worked_example", "empty", "global_group_missing",
                                           "global_without_members", "forms_and_mutations",
                                           "wire_names_and_nullable", "colliding_hooks", "illegal_provider"));

TEST(ReactAdapter, IsRegisteredUnderItsName) {
    auto adapter = zolva::emit::target_by_name("react");
    // Ends the test on null, before name() is called through it.
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), "react");
}

}  // namespace
