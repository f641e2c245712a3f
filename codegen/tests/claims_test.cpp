#include "emit/claims.hpp"

#include <gtest/gtest.h>

namespace zolva::emit {
namespace {

TEST(Claims, TheSecondItemForOneFileFailsNamingBoth) {
    Claims claims;
    ASSERT_TRUE(claim_file(claims, "src/functions/get_user.rs", item("function", "getUser")));
    ASSERT_TRUE(claim_file(claims, "src/functions/list.rs", item("function", "list")));
    auto again = claim_file(claims, "src/functions/get_user.rs", item("function", "get_user"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "function \"getUser\" and function \"get_user\" both write \"src/functions/get_user.rs\"");
}

TEST(Claims, PathsThatDifferOnlyInLetterCaseCollide) {
    Claims claims;
    ASSERT_TRUE(claim_file(claims, "contexts/Über.ts", item("context group", "Über")));
    auto again = claim_file(claims, "contexts/über.ts", item("context group", "über"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "context group \"Über\" and context group \"über\" write \"contexts/Über.ts\" and "
              "\"contexts/über.ts\", which differ only in letter case");
}

TEST(Claims, IdentifiersCollideWithinOneScopeOnly) {
    Claims claims;
    ASSERT_TRUE(claim_identifier(claims, "types.py", "UserProfile", item("type", "user_profile")));
    ASSERT_TRUE(
        claim_identifier(claims, "class ZolvaClient", "UserProfile", item("function", "UserProfile")));
    ASSERT_TRUE(claim_identifier(claims, "types.py", "userProfile", item("type", "userProfile")));
    auto again = claim_identifier(claims, "types.py", "UserProfile", item("type", "UserProfile"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "type \"user_profile\" and type \"UserProfile\" both become \"UserProfile\" in types.py");
}

TEST(Claims, AnIllegalNameIsQuotedWithItsItem) {
    EXPECT_EQ(illegal_name(item("context group", "a\"b"), "A\"b").message,
              "context group \"a\\\"b\" becomes \"A\\\"b\", which is not a legal name");
}

}  // namespace
}  // namespace zolva::emit
