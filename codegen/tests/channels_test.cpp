/*
 * Compares the output of the "channels" target with stored expectations, one named case per test,
 * and checks that the target can be looked up by name.
 */
#include <gtest/gtest.h>

#include "emit.hpp"
#include "golden_support.hpp"

namespace {

class ChannelsGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ChannelsGolden, WritesTheExpectedModules) { zolva::testing::expect_golden("channels", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ChannelsGolden,
                         ::testing::Values("chat_example", "no_channels", "no_type_names", "shared_types",
                                           "real_shapes", "hook_collision"));

TEST(ChannelsTarget, IsRegisteredUnderItsName) {
    auto adapter = zolva::emit::target_by_name("channels");
    // ASSERT ends the test here, before a null adapter would be dereferenced below.
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), "channels");
}

}  // namespace
