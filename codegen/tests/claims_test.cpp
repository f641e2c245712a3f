/*
 * Checks the register that keeps two generated items from taking the same file or the same
 * identifier. Each test fills a fresh Claims with claims that must succeed, then makes one that
 * must fail and compares the whole error message, so the order of the claims matters: the message
 * names the earlier holder first. The last tests cover how an item is worded in such messages.
 */
#include "emit/claims.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zolva::emit {
namespace {

TEST(Claims, TheSecondItemForOneFileFailsNamingBoth) {
    Claims claims;
    ASSERT_TRUE(claim_file(claims, "src/functions/get_user.rs", Item{"function", "getUser"}));
    ASSERT_TRUE(claim_file(claims, "src/functions/list.rs", Item{"function", "list"}));
    auto again = claim_file(claims, "src/functions/get_user.rs", Item{"function", "get_user"});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "function \"getUser\" and function \"get_user\" both write \"src/functions/get_user.rs\"");
}

// The pair differs in a letter outside ASCII, so folding only A to Z would let it through. The
// message differs from the one for equal paths: it quotes both spellings, the earlier one first.
TEST(Claims, PathsThatDifferOnlyInLetterCaseCollide) {
    Claims claims;
    ASSERT_TRUE(claim_file(claims, "contexts/Über.ts", Item{"context group", "Über"}));
    auto again = claim_file(claims, "contexts/über.ts", Item{"context group", "über"});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "context group \"Über\" and context group \"über\" write \"contexts/Über.ts\" and "
              "\"contexts/über.ts\", which differ only in letter case");
}

// Any component counts, the folder's as well as the file's; 255 bytes is the most a file system takes.
TEST(Claims, ANameLongerThanAFileSystemTakesIsRefused) {
    Claims claims;
    // With ".ts" the file name is 252 + 3 = 255 bytes, and the folder is 255 bytes by itself, so
    // both sit exactly on the limit. The loop below adds one byte to each.
    const std::string file(252, 'g'), folder(255, 'f');
    EXPECT_TRUE(claim_file(claims, "contexts/" + file + ".ts", Item{"context group", file}));
    EXPECT_TRUE(claim_file(claims, folder + "/x.ts", Item{"context group", "x"}));
    for (const std::string& path : {"contexts/" + file + "g.ts", folder + "f/x.ts"}) {
        auto refused = claim_file(claims, path, Item{"context group", "y"});
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error().message, "context group \"y\" would write \"" + path +
                                               "\", whose name is longer than the 255 bytes that file "
                                               "systems allow");
    }
}

TEST(Claims, IdentifiersCollideWithinOneScopeOnly) {
    Claims claims;
    ASSERT_TRUE(claim_identifier(claims, "types.py", "UserProfile", Item{"type", "user_profile"}));
    ASSERT_TRUE(
        claim_identifier(claims, "class ZolvaClient", "UserProfile", Item{"function", "UserProfile"}));
    // Unlike paths, identifiers are compared with their letter case, so this one stands beside
    // "UserProfile" in the same scope.
    ASSERT_TRUE(claim_identifier(claims, "types.py", "userProfile", Item{"type", "userProfile"}));
    auto again = claim_identifier(claims, "types.py", "UserProfile", Item{"type", "UserProfile"});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message,
              "type \"user_profile\" and type \"UserProfile\" both become \"UserProfile\" in types.py");
}

TEST(Claims, AnItemIsDescribedWithItsOwner) {
    // An empty name is still a name and is printed as `""`, while an item made of a kind alone,
    // the last case, is printed without quotes.
    const std::string empty;
    const std::vector<std::pair<Item, std::string>> cases{
        {{"function", "getUser"}, "function \"getUser\""},
        {{"field", "id", "type", "User"}, "field \"id\" of type \"User\""},
        {{"parameter", "a", "context group", "g"}, "parameter \"a\" of context group \"g\""},
        {{"serde's derive", "Serialize"}, "serde's derive \"Serialize\""},
        {{"enum value", empty, "field \"f\" of type \"T\""}, "enum value \"\" of field \"f\" of type \"T\""},
        {{"react.tsx"}, "react.tsx"},
    };
    for (const auto& [item, text] : cases) EXPECT_EQ(describe(item), text);
}

TEST(Claims, AnIllegalNameIsQuotedWithItsItem) {
    // The quote inside the name is escaped in both places, so the reader can tell where each name
    // ends.
    EXPECT_EQ(illegal_name(Item{"context group", "a\"b"}, "A\"b").message,
              "context group \"a\\\"b\" becomes \"A\\\"b\", which is not a legal name");
}

}  // namespace
}  // namespace zolva::emit
