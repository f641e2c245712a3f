/*
 * Tests two views of the same type shape: the TypeScript text that append_type_expression writes,
 * and the answer of writes_alternatives on whether that text holds alternatives joined by a bar.
 * The shapes come from the shared builders, and tables pair each one with its expected result. The
 * two must agree, because a list element that holds alternatives is expected in parentheses.
 */
#include "emit/typescript/type_expression.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shapes.hpp"

namespace zolva::emit::typescript {
namespace {

using testing::enumeration;
using testing::list;
using testing::optional;
using testing::primitive;
using testing::ref;
using testing::union_of;

// Adapts the appending function to one that returns its text, starting from an empty string so
// that a row can be compared whole.
std::string ts_type_expression(const ir::TypeShape& shape, const TypeRenames& renames) {
    std::string out;
    append_type_expression(out, shape, renames);
    return out;
}

struct ShapeCase {
    std::string label;
    ir::TypeShape shape;
    std::string expected;
};

// Integer and number both become "number", as TypeScript has a single type for them. Enum values
// are written as double-quoted literals, so the apostrophe in "it's" needs no escape and an empty
// value still appears as a pair of quotes.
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
    for (const auto& c : cases) EXPECT_EQ(ts_type_expression(c.shape, {}), c.expected) << c.label;
}

// Parentheses depend on the content, not on the kind of the element: a union with one plain member
// needs none, but a union whose one member is optional gives "(A | null)[]". A bar inside a quoted
// enum value is only text, so "a | b" as a sole value stays ungrouped.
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
        {"list of one-member union of optional", list(union_of({optional(ref("A"))})), "(A | null)[]"},
        {"list of one value that holds a bar", list(enumeration({"a | b"})), "\"a | b\"[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ts_type_expression(c.shape, {}), c.expected) << c.label;
}

// The answer comes from the shape's structure, so searching the written text for a bar would not
// do: the one-value enum "a | b" must give false. It also looks through single-member unions and
// list elements. A list of optional gives true although its own parentheses already enclose the
// bar, which matches the outer pair in "((T | null)[])[]".
TEST(WritesAlternatives, FollowsTheShapeNotTheText) {
    struct Case {
        std::string label;
        ir::TypeShape shape;
        bool expected;
    };
    const std::vector<Case> cases{
        {"primitive", primitive(ir::Primitive::String), false},
        {"ref", ref("A"), false},
        {"optional", optional(ref("A")), true},
        {"two-value enum", enumeration({"a", "b"}), true},
        {"one-value enum holding a bar", enumeration({"a | b"}), false},
        {"empty enum", enumeration({}), false},
        {"two-member union", union_of({ref("A"), ref("B")}), true},
        {"one-member union of a union", union_of({union_of({ref("A"), ref("B")})}), true},
        {"one-member union", union_of({ref("A")}), false},
        {"list of optional", list(optional(ref("A"))), true},
        {"list", list(ref("A")), false},
    };
    for (const auto& c : cases) EXPECT_EQ(writes_alternatives(c.shape), c.expected) << c.label;
}

// Only references are renamed. With "string" mapped to "string_", the two references follow the
// map and the primitive keeps TypeScript's own word.
TEST(TsTypeExpression, NamesARenamedTypeByItsLocalName) {
    const TypeRenames renames{{"string", "string_"}};
    EXPECT_EQ(ts_type_expression(
                  union_of({ref("string"), list(ref("string")), primitive(ir::Primitive::String)}), renames),
              "string_ | string_[] | string");
}

}  // namespace
}  // namespace zolva::emit::typescript
