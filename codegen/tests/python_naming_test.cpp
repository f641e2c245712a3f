/*
 * Checks, through tables of input and expected text, how names and strings are turned into Python
 * source. The identifier functions mend a clash by adding an underscore, while python_class_name
 * can return a name that Python refuses, which check_legal_name then reports as an error naming
 * the item. The string cases cover the escaping of text for a double-quoted literal.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/python/naming.hpp"

namespace zolva {
namespace {

TEST(PythonIdent, KeepsRustSafeNamesAndMendsPythonKeywords) {
    // The check for reserved words follows the change of case: "True" becomes "true" and needs no
    // underscore, while "Self" becomes "self" and gets one. One r# prefix is removed, so "r#r#x"
    // keeps its second, and "r#self" stays "self" although plain "self" is mended. "self_" is not
    // given a second underscore.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"userId", "user_id"}, {"type", "type"},      {"for", "for_"},           {"async", "async_"},
        {"Union", "union"},    {"loop", "loop"},      {"class", "class_"},       {"from", "from_"},
        {"self", "self_"},     {"Self", "self_"},     {"crate", "crate_"},       {"super", "super_"},
        {"extern", "extern_"}, {"match", "match"},    {"True", "true"},          {"", ""},
        {"r#x", "x"},          {"r#self", "self"},    {"r#for", "for_"},         {"r#r#x", "r#x"},
        {"self_", "self_"},    {"lambda", "lambda_"}, {"nonlocal", "nonlocal_"},
    };
    for (const auto& [name, ident] : cases) EXPECT_EQ(emit::python::python_ident(name), ident) << name;
}

TEST(PythonFieldIdent, StepsAsideFromBaseModelAndFromBuiltinsItWouldHide) {
    using emit::python::python_field_ident;
    using emit::python::python_optional_field_ident;
    struct Case {
        std::string name;
        // Holding the function in the table lets one loop run both the plain and the optional
        // form.
        std::string (*form)(std::string_view);
        std::string ident;
    };
    // Names starting with model_ are moved aside whatever follows, even when, like "modelFields",
    // they gain that prefix through the change of case; "model" alone is kept. A builtin such as
    // "str" stays in the plain form but not in the optional one, and "Str", which has to be
    // changed to reach "str", gets the underscore in both the table's sense and the output.
    const std::vector<Case> cases{
        {"json", python_field_ident, "json_"},
        {"copy", python_field_ident, "copy_"},
        {"schema_json", python_field_ident, "schema_json_"},
        {"model_config", python_field_ident, "model_config_"},
        {"modelFields", python_field_ident, "model_fields_"},
        {"model_anything", python_field_ident, "model_anything_"},
        {"model", python_field_ident, "model"},
        {"jsonData", python_field_ident, "json_data"},
        {"str", python_field_ident, "str"},
        {"str", python_optional_field_ident, "str_"},
        {"Str", python_field_ident, "str_"},
        {"list", python_optional_field_ident, "list_"},
        {"class", python_field_ident, "class_"},
        {"userId", python_optional_field_ident, "user_id"},
        {"json", python_optional_field_ident, "json_"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.form(c.name), c.ident) << c.name;
}

TEST(PythonIdentifier, FollowsXidAndRejectsKeywords) {
    // The middle dot U+00B7 may continue an identifier but not start one, so "x·y" passes and "·y"
    // fails. The words match and type are keywords only in certain places and remain legal, and a
    // byte that is not UTF-8 is refused.
    const std::vector<std::pair<std::string, bool>> cases{
        {"user_id", true},  {"_x", true},    {"café", true},  {"名前", true},   {"x2", true},
        {"match", true},    {"type", true},  {"None", false}, {"class", false}, {"", false},
        {"2fa", false},     {"a b", false},  {"a\"b", false}, {"a-b", false},   {"x\u00b7y", true},
        {"\u00b7y", false}, {"\xff", false}, {"a\\b", false}, {"€", false},
    };
    for (const auto& [text, legal] : cases)
        EXPECT_EQ(emit::python::is_python_identifier(text), legal) << text;
}

TEST(PythonIdentifier, NamesTheItemWhenTheCandidateIsIllegal) {
    const emit::Item field{"field", "2fa"};
    // Only the candidate is judged: "x" passes although the item is called "2fa", which serves
    // just for the message.
    EXPECT_TRUE(emit::python::check_legal_name("x", field));
    auto illegal = emit::python::check_legal_name("2fa", field);
    ASSERT_FALSE(illegal);
    EXPECT_EQ(illegal.error().message, "field \"2fa\" becomes \"2fa\", which is not a legal name");
}

TEST(PythonClassName, IsThePascalFormWhenPythonAcceptsIt) {
    EXPECT_EQ(emit::python::python_class_name("user_profile"), "UserProfile");
    EXPECT_EQ(emit::python::python_class_name("for"), "For");
    // Python's keywords are case-sensitive, so "For" above is fine while "None" is reserved. The
    // space in "an item" survives the conversion and makes that name illegal.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"none", "type \"none\" becomes \"None\", which is not a legal name"},
        {"2fa", "type \"2fa\" becomes \"2fa\", which is not a legal name"},
        {"an item", "type \"an item\" becomes \"An item\", which is not a legal name"},
    };
    for (const auto& [name, message] : refused) {
        auto legal =
            emit::python::check_legal_name(emit::python::python_class_name(name), emit::Item{"type", name});
        ASSERT_FALSE(legal) << name;
        EXPECT_EQ(legal.error().message, message) << name;
    }
}

TEST(PythonString, EscapesQuotesBackslashesAndControlCharacters) {
    // The length 9 keeps the NUL inside the string, which would otherwise end at "nul". Control
    // characters without a short escape become \x and two hex digits, while single quotes and
    // accented letters pass unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"tab\there", "tab\\there"},
        {"line\nbreak\r", "line\\nbreak\\r"},
        {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"café ünï", "café ünï"},
        {"'single'", "'single'"},
    };
    for (const auto& [text, body] : cases) EXPECT_EQ(emit::python::python_string_body(text), body) << text;
}

}  // namespace
}  // namespace zolva
