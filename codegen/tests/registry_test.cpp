#include <gtest/gtest.h>

#include <string_view>

#include "emit.hpp"

namespace zolva::emit {
namespace {

TEST(TargetByName, EachOfTheSevenNamesYieldsAnEmitterOfThatName) {
    for (std::string_view name : {"stage1", "python", "react", "vue", "svelte", "rust", "channels"}) {
        auto target = target_by_name(name);
        if (!target) {
            ADD_FAILURE() << "no emitter for " << name;
            continue;
        }
        EXPECT_EQ(target->name(), name);
    }
}

TEST(TargetByName, OtherNamesYieldNothing) {
    for (std::string_view name : {"Stage1", "REACT", " react", "react ", "", "solid!", "angular", "stage"})
        EXPECT_EQ(target_by_name(name), nullptr) << "'" << name << "'";
    EXPECT_EQ(target_by_name(std::string_view("react\0", 6)), nullptr);
}

}  // namespace
}  // namespace zolva::emit
