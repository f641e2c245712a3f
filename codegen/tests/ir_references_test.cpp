/*
 * Checks that every name an IR uses for a type or context group is declared in it. Each case is a
 * KDL document that is read by `parse_ir` and then handed to `check_references`; the causes of the
 * resulting error are compared with the expected list. All cases run through one parameterised
 * test, so a new case needs only another entry in the table.
 */
#include "ir_references.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir_reader.hpp"

namespace zolva::ir {
namespace {

// What an IR's references give: nothing when all resolve, else the causes of the one error.
std::vector<std::string> unresolved(const std::string& document) {
    auto ir = parse_ir(document);
    if (!ir) {
        // Keeps a mistake in the test document apart from a reference error. The empty list
        // returned next would match a case that expects no causes, but the recorded failure still
        // fails the test.
        ADD_FAILURE() << "the document does not read: " << ir.error().message;
        return {};
    }
    auto checked = check_references(*ir);
    if (checked) return {};
    // Not fatal, so the causes are still returned and compared if only the headline differs.
    EXPECT_EQ(checked.error().message, "the IR refers to names it does not declare");
    return checked.error().causes;
}

// Spells out one cause. The arguments `type "Id"` and `refers to type "Key"` give `type "Id"
// refers to type "Key", which the IR does not declare`.
std::string undeclared(const std::string& referrer, const std::string& what) {
    return referrer + " " + what + ", which the IR does not declare";
}

// The `name` becomes the last part of the test's name, so it must be unique in the table and made
// of letters and digits.
struct ReferenceCase {
    const char* name;
    std::string document;
    std::vector<std::string> causes;
};

// Holds no state of its own; it only ties the parameter type to the test.
class References : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(References, FailNamingEachUndeclaredOne) {
    // Compares the whole list, so a missing, extra or reordered cause fails the case.
    EXPECT_EQ(unresolved(GetParam().document), GetParam().causes);
}

// Put in front of documents that need one type that does resolve.
const std::string kUser = "type User { struct { field id { primitive integer; }; }; }\n";

// Causes follow the order of use. For a function that is input, output, its own group, then each
// affected group. A name is reported once per use, so "shelf" appears twice in
// `FunctionInputOutputGroups`. A reference deep inside a shape is charged to the field or type
// that holds it: the `ref Tag` under list, optional and union is reported for field "tags". In
// `HostileName` the KDL escape `\n` stands for a real line break, which the message writes as an
// escape again.
INSTANTIATE_TEST_SUITE_P(
    Cases, References,
    ::testing::Values(
        ReferenceCase{"AllDeclared",
                      kUser + "type Users { list { ref User; }; }\n"
                              "context session\n"
                              "function me { camel me; has-input #true; input User; output Users; "
                              "context session; affects session; }\n"
                              "channel chat { pascal-name Chat; params User; react-message User; "
                              "django-message Users; }\n",
                      {}},
        ReferenceCase{"FieldAndNestedShapes",
                      "type Book { struct {\n"
                      "    field owner { ref Usr; }\n"
                      "    field tags { list { optional { union { primitive string; ref Tag; }; }; }; }\n"
                      "}; }\n",
                      {undeclared("field \"owner\" of type \"Book\"", "refers to type \"Usr\""),
                       undeclared("field \"tags\" of type \"Book\"", "refers to type \"Tag\"")}},
        ReferenceCase{"ListAndAliasBodies",
                      "type Books { list { ref Bok; }; }\ntype Id { alias { ref Key; }; }\n",
                      {undeclared("type \"Books\"", "refers to type \"Bok\""),
                       undeclared("type \"Id\"", "refers to type \"Key\"")}},
        ReferenceCase{"FunctionInputOutputGroups",
                      "function get { camel get; has-input #true; input Query; output Answer; context shelf; "
                      "affects shelf; affects basket; }\n",
                      {undeclared("input of function \"get\"", "refers to type \"Query\""),
                       undeclared("output of function \"get\"", "refers to type \"Answer\""),
                       undeclared("function \"get\"", "belongs to context group \"shelf\""),
                       undeclared("function \"get\"", "affects context group \"shelf\""),
                       undeclared("function \"get\"", "affects context group \"basket\"")}},
        // Without has-input no target writes the input's name.
        ReferenceCase{
            "InputWithoutHasInput", kUser + "function get { camel get; input Query; output User; }\n", {}},
        ReferenceCase{"ChannelTypes",
                      "channel chat { pascal-name Chat; params P; react-message R; django-message D; }\n",
                      {undeclared("params of channel \"chat\"", "refers to type \"P\""),
                       undeclared("react-message of channel \"chat\"", "refers to type \"R\""),
                       undeclared("django-message of channel \"chat\"", "refers to type \"D\"")}},
        // A name that would put a statement into types.ts is a reference like any other, quoted whole.
        ReferenceCase{
            "HostileName",
            "type Z { struct { field a { ref \"string }\\nexport const pwned = 1\\nexport "
            "interface Z { a: string\"; }; }; }\n",
            {undeclared("field \"a\" of type \"Z\"",
                        "refers to type \"string }\\nexport const pwned = 1\\nexport interface Z { a: "
                        "string\"")}},
        // Only declarations count: a type named like a group, or a primitive's word, declares nothing else.
        ReferenceCase{"KindsAreApart",
                      "type shelf { struct; }\ncontext Book\nfunction f { camel f; output string; "
                      "context shelf; }\n",
                      {undeclared("output of function \"f\"", "refers to type \"string\""),
                       undeclared("function \"f\"", "belongs to context group \"shelf\"")}}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zolva::ir
