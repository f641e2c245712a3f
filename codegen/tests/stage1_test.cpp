/*
 * Checks how a type shape is spelled as a TypeScript type, then compares whole outputs of the
 * "stage1" target with golden cases. The builders below make shape trees, and the tables pass each
 * tree to ts_type_expression and compare the text. The last argument of that call maps type names
 * to local names; an empty map leaves references as they are. The golden suite hands only a case
 * name to expect_golden, so adding a case means adding its name to the list at the end.
 */
#include "emit/stage1.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "golden_support.hpp"

namespace zolva::emit {
namespace {

ir::TypeShape primitive(ir::Primitive::Kind kind) { return {ir::shape::Primitive{{kind}}}; }
ir::TypeShape ref(std::string name) { return {ir::shape::Ref{std::move(name)}}; }
ir::TypeShape list(ir::TypeShape element) { return {ir::shape::List{ir::Boxed(std::move(element))}}; }
ir::TypeShape optional(ir::TypeShape inner) { return {ir::shape::Optional{ir::Boxed(std::move(inner))}}; }
ir::TypeShape enumeration(std::vector<std::string> values) { return {ir::shape::Enum{std::move(values)}}; }
ir::TypeShape union_of(std::vector<ir::TypeShape> members) { return {ir::shape::Union{std::move(members)}}; }

// One table row: the label is printed when the comparison fails, since the shape itself says
// little in a failure message.
struct ShapeCase {
    std::string label;
    ir::TypeShape shape;
    std::string expected;
};

// Alternatives are joined as they come, without merging: optional(optional(T)) gives "T | null |
// null". An enum or union with no members has no possible value and becomes "never", while one
// with a single member is written without a bar.
TEST(TsTypeExpression, WritesEveryShape) {
    const std::vector<ShapeCase> cases{
        {"integer", primitive(ir::Primitive::Integer), "number"},
        {"number", primitive(ir::Primitive::Number), "number"},
        {"boolean", primitive(ir::Primitive::Boolean), "boolean"},
        {"string", primitive(ir::Primitive::String), "string"},
        {"ref verbatim", ref("My.Type"), "My.Type"},
        {"list", list(ref("Todo")), "Todo[]"},
        {"list of list", list(list(primitive(ir::Primitive::String))), "string[][]"},
        {"optional", optional(ref("User")), "User | null"},
        {"optional of list", optional(list(ref("T"))), "T[] | null"},
        {"optional of optional", optional(optional(ref("T"))), "T | null | null"},
        {"empty enum", enumeration({}), "never"},
        {"one-value enum", enumeration({"a"}), "\"a\""},
        {"enum", enumeration({"a", "it's", ""}), "\"a\" | \"it's\" | \"\""},
        {"empty union", union_of({}), "never"},
        {"one-member union", union_of({ref("A")}), "A"},
        {"union", union_of({ref("A"), list(primitive(ir::Primitive::Integer)), optional(ref("B"))}),
         "A | number[] | B | null"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(ts_type_expression(c.shape, {}), c.expected) << c.label;
}

// In TypeScript "[]" binds tighter than "|", so "A | B[]" would mean A or a list of B. An element
// that holds alternatives therefore needs parentheses, while "A" or "never" does not. The grouping
// repeats at each level: a list of lists of optional T is expected as "((T | null)[])[]".
TEST(TsTypeExpression, GroupsAListElementThatHoldsAlternatives) {
    const std::vector<ShapeCase> cases{
        {"list of optional", list(optional(primitive(ir::Primitive::String))), "(string | null)[]"},
        {"list of enum", list(enumeration({"a", "b"})), "(\"a\" | \"b\")[]"},
        {"list of union", list(union_of({ref("A"), ref("B")})), "(A | B)[]"},
        {"list of one-value enum", list(enumeration({"a"})), "\"a\"[]"},
        {"list of one-member union", list(union_of({ref("A")})), "A[]"},
        {"list of empty union", list(union_of({})), "never[]"},
        {"list of list of optional", list(list(optional(ref("T")))), "((T | null)[])[]"},
        {"optional list of union", optional(list(union_of({ref("A"), ref("B")}))), "(A | B)[] | null"},
        {"list inside a listed union", list(union_of({list(ref("A")), ref("B")})), "(A[] | B)[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ts_type_expression(c.shape, {}), c.expected) << c.label;
}

// A reference named "string" and the primitive string start from the same word but must stay
// apart: only the reference goes through the rename map, also inside a list.
TEST(TsTypeExpression, NamesARenamedTypeByItsLocalName) {
    const TypeRenames renames{{"string", "string_"}};
    EXPECT_EQ(ts_type_expression(
                  union_of({ref("string"), list(ref("string")), primitive(ir::Primitive::String)}), renames),
              "string_ | string_[] | string");
}

// The leading "::" is needed because an unqualified "testing" finds zolva::testing here, not
// GoogleTest's namespace.
class Stage1Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Stage1Golden, MatchesTheHandWrittenFiles) { testing::expect_golden("stage1", GetParam()); }

// The lambda uses the case name as the test's suffix in place of an index. GoogleTest accepts only
// letters, digits and underscores there and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, Stage1Golden,
                         ::testing::Values("worked_example", "empty", "empty_with_vue", "adapter_order",
                                           "context_members", "calls", "shapes", "nullable_outputs",
                                           "wire_names", "escaped_literals", "reserved_type_names",
                                           "colliding_files", "colliding_identifiers", "illegal_group_name",
                                           "illegal_type_name", "local_name_collision", "default_type",
                                           "empty_stem"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zolva::emit
