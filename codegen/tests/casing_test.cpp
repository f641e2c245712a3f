/*
 * Checks the name-casing functions against tables of inputs and expected texts. The tables run
 * through one helper that takes the casing function as a pointer; malformed UTF-8 and very long
 * names are checked directly.
 */
#include "emit/casing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zolva::emit {
namespace {

struct Case {
    std::string_view input;
    std::string_view expected;
};

using Casing = std::string (*)(std::string_view);

// EXPECT_EQ lets the loop go on after a mismatch, so one run shows each wrong row together with
// its input.
void expect_cases(Casing casing, const std::vector<Case>& cases) {
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(casing(input), expected) << "input: '" << input << "'";
}

TEST(UppercaseFirst, UsesTheFullUpperCaseMappingOfTheFirstCharacterOnly) {
    // The full mapping may lengthen the text: "ß" becomes "SS" and "ŉ" becomes two code points.
    // "ǆ" must give the upper-case "Ǆ", not the title-case "ǅ".
    expect_cases(uppercase_first, {
                                      {"", ""},
                                      {"ßeta", "SSeta"},
                                      {"1abc", "1abc"},
                                      {"$x", "$x"},
                                      {"abc", "Abc"},
                                      {"aBC", "ABC"},
                                      {"éa", "Éa"},
                                      {"ǆx", "Ǆx"},
                                      {"ŉa", "ʼNa"},
                                      {"日本", "日本"},
                                  });
}

TEST(UppercaseFirst, KeepsTextThatDoesNotStartWithValidUtf8) {
    EXPECT_EQ(uppercase_first("\x80"
                              "abc"),
              "\x80"
              "abc");
    // C3 opens a two-byte sequence that never ends, so the text must come back unchanged.
    EXPECT_EQ(uppercase_first("\xC3"), "\xC3");
}

TEST(PascalCase, SplitsAtHyphenFullStopAndUnderscore) {
    // Only the first character of each piece changes, so "XML_parser" keeps its capitals. Empty
    // pieces vanish, which makes "_-." an empty name, and a space does not separate: "my name"
    // gives "My name".
    expect_cases(pascal_case, {
                                  {"user_profile", "UserProfile"},
                                  {"getUser", "GetUser"},
                                  {"user.profile-item2", "UserProfileItem2"},
                                  {"XML_parser", "XMLParser"},
                                  {"a--b", "AB"},
                                  {"__x__", "X"},
                                  {"", ""},
                                  {"_-.", ""},
                                  {"todo_list", "TodoList"},
                                  {"todo-list", "TodoList"},
                                  {"todo.list", "TodoList"},
                                  {"todoList", "TodoList"},
                                  {"ABC_list", "ABCList"},
                                  {"my name", "My name"},
                                  {"straße_ßeta", "StraßeSSeta"},
                                  {"2fa_code", "2faCode"},
                              });
}

TEST(SnakeCase, BreaksBeforeAnUpperCaseLetterAfterALowerCaseLetterOrDigit) {
    // A run of capitals gets no break, hence "get_xmlresponse". Only ASCII letters count: "Ä" is
    // not lowered, and "é" is no lower-case letter for the break rule, so "éB" gives "éb" while
    // "ÄbC" gives "Äb_c".
    expect_cases(snake_case, {
                                 {"createTodo", "create_todo"},
                                 {"getXMLResponse", "get_xmlresponse"},
                                 {"XMLParser", "xmlparser"},
                                 {"todo2List", "todo2_list"},
                                 {"user-profile.item2", "user_profile_item2"},
                                 {"__init__", "init"},
                                 {"My Name", "my name"},
                                 {"", ""},
                                 {"ABC", "abc"},
                                 {"aB", "a_b"},
                                 {"a1B", "a1_b"},
                                 {"a_B", "a_b"},
                                 {"a B", "a b"},
                                 {"a--b..c", "a_b_c"},
                                 {"ÄbC", "Äb_c"},
                                 {"éB", "éb"},
                             });
}

// A name as dense in word breaks as names come grows by half; short and long ones are written alike.
TEST(SnakeCase, WritesLongNamesWhole) {
    // Each pair turns two bytes into three, so 300 pairs grow from 600 bytes to 900. No underscore
    // stands between pairs, because a capital followed by a small letter is no break: "aBaB" gives
    // "a_ba_b".
    for (const std::size_t pairs : {1, 64, 65, 300}) {
        std::string name;
        std::string expected;
        for (std::size_t i = 0; i < pairs; ++i) {
            name += "aB";
            expected += "a_b";
        }
        EXPECT_EQ(snake_case(name), expected) << pairs << " pairs";
    }
}

}  // namespace
}  // namespace zolva::emit
