/*
 * Runs the golden check for the "vue" target once per named case, and checks that the registry
 * finds an adapter under that name.
 */
#include <gtest/gtest.h>

#include "emit.hpp"
#include "golden_support.hpp"

namespace {

class VueGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(VueGolden, WritesTheExpectedModule) { zolva::testing::expect_golden("vue", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, VueGolden,
                         ::testing::Values("worked_example", "empty", "forms_and_mutations", "wire_names",
                                           "member_key_collision"));

TEST(VueAdapter, IsRegisteredUnderItsName) {
    auto adapter = zolva::emit::target_by_name("vue");
    // A fatal check, so a failed lookup ends the test before the pointer is used.
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), "vue");
}

}  // namespace
