#include "emit/rust_types.hpp"

#include <gtest/gtest.h>

#include "golden_support.hpp"

namespace zolva::emit {
namespace {

using ir::TypeShape;

TypeShape prim(ir::Primitive::Kind kind) { return {ir::shape::Primitive{{kind}}}; }
TypeShape ref(std::string name) { return {ir::shape::Ref{std::move(name)}}; }
TypeShape list_of(TypeShape element) { return {ir::shape::List{ir::Boxed(std::move(element))}}; }
TypeShape optional_of(TypeShape inner) { return {ir::shape::Optional{ir::Boxed(std::move(inner))}}; }
TypeShape enum_of(std::vector<std::string> values) { return {ir::shape::Enum{std::move(values)}}; }

TypeShape union_of(std::vector<TypeShape> members) { return {ir::shape::Union{std::move(members)}}; }

ir::StructField field(std::string name, TypeShape shape, bool required = true,
                      std::optional<ir::DefaultValue> default_value = std::nullopt) {
    return {std::move(name), std::move(shape), required, std::move(default_value)};
}

TEST(RustTypeFromShape, MapsEveryShape) {
    struct Case {
        const char* label;
        TypeShape shape;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"integer", prim(ir::Primitive::Integer), "i64"});
    cases.push_back({"number", prim(ir::Primitive::Number), "f64"});
    cases.push_back({"boolean", prim(ir::Primitive::Boolean), "bool"});
    cases.push_back({"string", prim(ir::Primitive::String), "String"});
    cases.push_back({"ref", ref("user_profile"), "UserProfile"});
    cases.push_back({"ref to self", ref("self"), "Self_"});
    cases.push_back({"list of optional", list_of(optional_of(ref("todo"))), "Vec<Option<Todo>>"});
    cases.push_back({"union", union_of({prim(ir::Primitive::String), enum_of({"a"})}), "serde_json::Value"});
    cases.push_back({"optional union", optional_of(union_of({})), "Option<serde_json::Value>"});
    for (const auto& c : cases) {
        TypeMapState state;
        EXPECT_EQ(rust_type_from_shape(c.shape, state), c.expected) << c.label;
        EXPECT_TRUE(state.inline_enums.empty()) << c.label;
    }
}

TEST(RustTypeFromShape, NamesInlineEnumsFromTheHintUnlessNested) {
    TypeMapState state;
    state.name_hint = "Todo_Status";
    EXPECT_EQ(rust_type_from_shape(enum_of({"open", "done"}), state), "Todo_Status");
    state.name_hint = "Todo_Tags";
    EXPECT_EQ(rust_type_from_shape(list_of(enum_of({"red"})), state), "Vec<Enum_inline>");
    EXPECT_FALSE(state.name_hint.has_value());
    EXPECT_EQ(rust_type_from_shape(optional_of(enum_of({"x"})), state), "Option<Enum_inline_2>");
    ASSERT_EQ(state.inline_enums.size(), 3u);
    EXPECT_EQ(state.inline_enums[0].name, "Todo_Status");
    EXPECT_EQ(state.inline_enums[0].values, (std::vector<std::string>{"open", "done"}));
    EXPECT_EQ(state.inline_enums[1].name, "Enum_inline");
    EXPECT_EQ(state.inline_enums[2].name, "Enum_inline_2");
}

TEST(RustTypeFromShape, ClashingInlineNamesTakeTheNextFreeSuffix) {
    TypeMapState state;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(rust_type_from_shape(list_of(enum_of({"a"})), state));
    EXPECT_EQ(names, (std::vector<std::string>{"Vec<Enum_inline>", "Vec<Enum_inline_2>", "Vec<Enum_inline_3>",
                                               "Vec<Enum_inline_4>"}));
}

TEST(EmitStructDecl, FieldsByRequirednessDefaultAndName) {
    TypeMapState state;
    std::vector<ir::StructField> fields;
    fields.push_back(field("id", prim(ir::Primitive::Integer)));
    fields.push_back(field("nickname", prim(ir::Primitive::String), false));
    fields.push_back(field("count", prim(ir::Primitive::Integer), false, ir::DefaultValue{std::int64_t{3}}));
    fields.push_back(field("note", optional_of(prim(ir::Primitive::String)), false));
    fields.push_back(field("type", prim(ir::Primitive::String)));
    fields.push_back(field("userId", ref("user")));
    fields.push_back(field("status", enum_of({"open", "done"})));
    std::string expected =
        "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
        "pub struct Todo {\n"
        "    pub id: i64,\n"
        "    pub nickname: Option<String>,\n"
        "    pub count: i64,\n"
        "    pub note: Option<String>,\n"
        "    #[serde(rename = \"type\")]\n"
        "    pub r#type: String,\n"
        "    #[serde(rename = \"userId\")]\n"
        "    pub user_id: User,\n"
        "    pub status: Todo_Status,\n"
        "}\n";
    testing::expect_same_text("struct Todo", expected, emit_struct_decl("Todo", fields, state));
    ASSERT_EQ(state.inline_enums.size(), 1u);
    EXPECT_EQ(state.inline_enums[0].name, "Todo_Status");
}

TEST(EmitStructDecl, FieldsWithOnePascalFormGetDistinctEnumNames) {
    TypeMapState state;
    std::vector<ir::StructField> fields;
    fields.push_back(field("status", enum_of({"a"})));
    fields.push_back(field("Status", enum_of({"b"})));
    std::string expected =
        "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
        "pub struct Todo {\n"
        "    pub status: Todo_Status,\n"
        "    #[serde(rename = \"Status\")]\n"
        "    pub status: Todo_Status_2,\n"
        "}\n";
    EXPECT_EQ(emit_struct_decl("Todo", fields, state), expected);
    ASSERT_EQ(state.inline_enums.size(), 2u);
    EXPECT_EQ(state.inline_enums[1].name, "Todo_Status_2");
}

TEST(EmitStructDecl, NoFieldsGivesAnEmptyLine) {
    TypeMapState state;
    EXPECT_EQ(emit_struct_decl("Empty", {}, state),
              "#[derive(Debug, Clone, Serialize, Deserialize)]\npub struct Empty {\n\n}\n");
}

TEST(EmitStringEnum, RenamesValuesThatAreNotTheirPascalForm) {
    std::string expected =
        "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\n"
        "pub enum Status {\n"
        "    Active,\n"
        "    #[serde(rename = \"in_review\")]\n"
        "    InReview,\n"
        "    #[serde(rename = \"say \\\"hi\\\"\")]\n"
        "    Say \"hi\",\n"
        "}\n";
    EXPECT_EQ(emit_string_enum("Status", {"Active", "in_review", "say \"hi\""}), expected);
    EXPECT_EQ(emit_string_enum("Nothing", {}),
              "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\npub enum Nothing {\n\n}\n");
}

TEST(EmitTypeAlias, DeclaresAnEnumTargetUnderTheAliasName) {
    TypeMapState state;
    EXPECT_EQ(emit_type_alias("Ids", list_of(prim(ir::Primitive::Integer)), state),
              "pub type Ids = Vec<i64>;\n");
    EXPECT_EQ(emit_type_alias("Tags", optional_of(enum_of({"a"})), state),
              "pub type Tags = Option<Enum_inline>;\n");
    EXPECT_EQ(emit_type_alias("Mode", enum_of({"fast"}), state),
              "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\n"
              "pub enum Mode {\n"
              "    #[serde(rename = \"fast\")]\n"
              "    Fast,\n"
              "}\n");
    ASSERT_EQ(state.inline_enums.size(), 1u);
    EXPECT_EQ(state.inline_enums[0].name, "Enum_inline");
}

TEST(EmitTransparentArray, ClearsTheHintForItsElement) {
    TypeMapState state;
    state.name_hint = "Left_Over";
    EXPECT_EQ(emit_transparent_array("Colors", enum_of({"red"}), state),
              "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
              "#[serde(transparent)]\n"
              "pub struct Colors(pub Vec<Enum_inline>);\n");
}

TEST(JsonStr, EscapesQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x7f/", "\"\x7f/\""},
        {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_str(c.input), c.expected) << c.input;
}

constexpr const char* kTypesHeader =
    "// AUTO-GENERATED by zolva \xe2\x80\x94 do not edit\n"
    "\n"
    "#![allow(non_camel_case_types)]\n"
    "\n"
    "use serde::{Deserialize, Serialize};\n"
    "\n";

TEST(EmitTypesFile, EmptyModelEndsWithThreeLineFeeds) {
    EXPECT_EQ(emit_types_file({}), std::string(kTypesHeader) + "\n");
}

TEST(EmitTypesFile, LiftsInlineEnumsBelowTheNamedDeclarations) {
    ir::ZolvaIR model;
    model.types["todo"] = {ir::body::Struct{{field("state", enum_of({"Open"}))}}};
    model.types["mode"] = {ir::body::Alias{enum_of({"On"})}};
    model.types["todo_ids"] = {ir::body::Alias{list_of(prim(ir::Primitive::Integer))}};
    std::string expected = std::string(kTypesHeader) +
                           "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
                           "pub struct Todo {\n"
                           "    pub state: Todo_State,\n"
                           "}\n"
                           "\n"
                           "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\n"
                           "pub enum Mode {\n"
                           "    On,\n"
                           "}\n"
                           "\n"
                           "pub type TodoIds = Vec<i64>;\n"
                           "\n"
                           "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\n"
                           "pub enum Todo_State {\n"
                           "    Open,\n"
                           "}\n";
    testing::expect_same_text("types.rs", expected, emit_types_file(model));
}

}  // namespace
}  // namespace zolva::emit
