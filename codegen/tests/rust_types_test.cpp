#include "emit/rust/types.hpp"

#include <gtest/gtest.h>

#include "golden_support.hpp"
#include "shapes.hpp"

namespace zolva::emit::rust {
namespace {

using testing::enumeration;
using testing::list;
using testing::optional;
using testing::primitive;
using testing::ref;
using testing::union_of;

ir::StructField field(std::string name, ir::TypeShape shape, bool required = true,
                      std::optional<ir::DefaultValue> default_value = std::nullopt) {
    return {std::move(name), std::move(shape), required, std::move(default_value)};
}

TEST(RustTypeFromShape, MapsEveryShape) {
    struct Case {
        const char* label;
        ir::TypeShape shape;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"integer", primitive(ir::Primitive::Integer), "i64"});
    cases.push_back({"number", primitive(ir::Primitive::Number), "f64"});
    cases.push_back({"boolean", primitive(ir::Primitive::Boolean), "bool"});
    cases.push_back({"string", primitive(ir::Primitive::String), "String"});
    cases.push_back({"ref", ref("user_profile"), "UserProfile"});
    cases.push_back({"ref to self", ref("self"), "Self_"});
    cases.push_back({"list of optional", list(optional(ref("todo"))), "Vec<Option<Todo>>"});
    cases.push_back(
        {"union", union_of({primitive(ir::Primitive::String), enumeration({"a"})}), "serde_json::Value"});
    cases.push_back({"optional union", optional(union_of({})), "Option<serde_json::Value>"});
    for (const auto& c : cases) {
        TypeMapState state;
        EXPECT_EQ(rust_type_from_shape(c.shape, state), c.expected) << c.label;
        EXPECT_TRUE(state.inline_enums.empty()) << c.label;
    }
}

TEST(RustTypeFromShape, NamesInlineEnumsFromTheHintUnlessNested) {
    TypeMapState state;
    state.name_hint = "Todo_Status";
    EXPECT_EQ(rust_type_from_shape(enumeration({"open", "done"}), state), "Todo_Status");
    state.name_hint = "Todo_Tags";
    EXPECT_EQ(rust_type_from_shape(list(enumeration({"red"})), state), "Vec<Enum_inline>");
    EXPECT_FALSE(state.name_hint.has_value());
    EXPECT_EQ(rust_type_from_shape(optional(enumeration({"x"})), state), "Option<Enum_inline_2>");
    ASSERT_EQ(state.inline_enums.size(), 3u);
    EXPECT_EQ(state.inline_enums[0].name, "Todo_Status");
    EXPECT_EQ(state.inline_enums[0].values, (std::vector<std::string>{"open", "done"}));
    EXPECT_EQ(state.inline_enums[1].name, "Enum_inline");
    EXPECT_EQ(state.inline_enums[2].name, "Enum_inline_2");
}

TEST(RustTypeFromShape, ClashingInlineNamesTakeTheNextFreeSuffix) {
    TypeMapState state;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(rust_type_from_shape(list(enumeration({"a"})), state));
    EXPECT_EQ(names, (std::vector<std::string>{"Vec<Enum_inline>", "Vec<Enum_inline_2>", "Vec<Enum_inline_3>",
                                               "Vec<Enum_inline_4>"}));
}

TEST(EmitStructDecl, FieldsByRequirednessDefaultAndName) {
    TypeMapState state;
    std::vector<ir::StructField> fields;
    fields.push_back(field("id", primitive(ir::Primitive::Integer)));
    fields.push_back(field("nickname", primitive(ir::Primitive::String), false));
    fields.push_back(
        field("count", primitive(ir::Primitive::Integer), false, ir::DefaultValue{std::int64_t{3}}));
    fields.push_back(field("note", optional(primitive(ir::Primitive::String)), false));
    fields.push_back(field("reply_to", optional(primitive(ir::Primitive::String))));
    fields.push_back(field("type", primitive(ir::Primitive::String)));
    fields.push_back(field("userId", ref("user")));
    fields.push_back(field("status", enumeration({"open", "done"})));
    std::string expected =
        "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
        "pub struct Todo {\n"
        "    pub id: i64,\n"
        "    #[serde(default, skip_serializing_if = \"Option::is_none\")]\n"
        "    pub nickname: Option<String>,\n"
        "    pub count: i64,\n"
        "    #[serde(default, skip_serializing_if = \"Option::is_none\")]\n"
        "    pub note: Option<String>,\n"
        "    pub reply_to: Option<String>,\n"
        "    #[serde(rename = \"type\")]\n"
        "    pub r#type: String,\n"
        "    #[serde(rename = \"userId\")]\n"
        "    pub user_id: User,\n"
        "    pub status: Todo_Status,\n"
        "}\n";
    testing::expect_same_text("struct Todo", expected, emit_struct_decl("Todo", fields, state).value());
    ASSERT_EQ(state.inline_enums.size(), 1u);
    EXPECT_EQ(state.inline_enums[0].name, "Todo_Status");
}

TEST(EmitStructDecl, FieldsWithOnePascalFormGetDistinctEnumNames) {
    TypeMapState state;
    state.item = "type \"todo\"";
    std::vector<ir::StructField> fields;
    fields.push_back(field("xValue", enumeration({"a"})));
    fields.push_back(field("XValue", enumeration({"b"})));
    std::string expected =
        "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
        "pub struct Todo {\n"
        "    #[serde(rename = \"xValue\")]\n"
        "    pub x_value: Todo_XValue,\n"
        "    #[serde(rename = \"XValue\")]\n"
        "    pub xvalue: Todo_XValue_2,\n"
        "}\n";
    EXPECT_EQ(emit_struct_decl("Todo", fields, state).value(), expected);
    ASSERT_EQ(state.inline_enums.size(), 2u);
    EXPECT_EQ(state.inline_enums[1].name, "Todo_XValue_2");
    EXPECT_EQ(state.inline_enums[1].item, "field \"XValue\" of type \"todo\"") << "named after the field";
}

TEST(EmitStructDecl, FailsOnFieldsWithOneIdentifierOrAnIllegalOne) {
    struct Case {
        const char* first;
        const char* second;
        std::string message;
    };
    const std::vector<Case> cases{
        {"status", "Status",
         "field \"status\" of type \"todo\" and field \"Status\" of type \"todo\" both become \"status\" in "
         "struct Todo"},
        {"content-type", "content.type",
         "field \"content-type\" of type \"todo\" and field \"content.type\" of type \"todo\" both become "
         "\"content_type\" in struct Todo"},
        {"id", "2fa", "field \"2fa\" of type \"todo\" becomes \"2fa\", which is not a legal name"},
        {"id", "say \"hi\"",
         "field \"say \\\"hi\\\"\" of type \"todo\" becomes \"say \\\"hi\\\"\", which is not a legal name"},
    };
    for (const auto& c : cases) {
        TypeMapState state;
        state.item = "type \"todo\"";
        auto declared = emit_struct_decl("Todo",
                                         {field(c.first, primitive(ir::Primitive::Integer)),
                                          field(c.second, primitive(ir::Primitive::Integer))},
                                         state);
        ASSERT_FALSE(declared) << c.second;
        EXPECT_EQ(declared.error().message, c.message);
    }
}

TEST(EmitStructDecl, NoFieldsGivesAnEmptyLine) {
    TypeMapState state;
    EXPECT_EQ(emit_struct_decl("Empty", {}, state).value(),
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
        "    SayHi,\n"
        "}\n";
    EXPECT_EQ(emit_string_enum("Status", {"Active", "in_review", "say \"hi\""}, "type \"status\"").value(),
              expected);
    EXPECT_EQ(emit_string_enum("Nothing", {}, "type \"nothing\"").value(),
              "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\npub enum Nothing {\n\n}\n");
}

TEST(EmitTypeAlias, DeclaresAnEnumTargetUnderTheAliasName) {
    TypeMapState state;
    EXPECT_EQ(emit_type_alias("Ids", list(primitive(ir::Primitive::Integer)), state).value(),
              "pub type Ids = Vec<i64>;\n");
    EXPECT_EQ(emit_type_alias("Tags", optional(enumeration({"a"})), state).value(),
              "pub type Tags = Option<Enum_inline>;\n");
    EXPECT_EQ(emit_type_alias("Mode", enumeration({"fast"}), state).value(),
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
    EXPECT_EQ(emit_transparent_array("Colors", enumeration({"red"}), state),
              "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
              "#[serde(transparent)]\n"
              "pub struct Colors(pub Vec<Enum_inline>);\n");
}

TEST(EmitStringEnum, FailsOnValuesWithOneVariant) {
    auto declared = emit_string_enum("Mode", {"dark-mode", "dark_mode"}, "type \"mode\"");
    ASSERT_FALSE(declared);
    EXPECT_EQ(
        declared.error().message,
        "enum value \"dark-mode\" of type \"mode\" and enum value \"dark_mode\" of type \"mode\" both become "
        "\"DarkMode\" in enum Mode");
}

ir::ZolvaIR model_of(std::vector<std::pair<std::string, ir::NamedType>> types) {
    ir::ZolvaIR model;
    for (auto& [name, named] : types) model.types[name] = std::move(named);
    return model;
}

ir::NamedType struct_of(std::vector<ir::StructField> fields) { return {ir::body::Struct{std::move(fields)}}; }

TEST(FieldsClosingCycles, BoxesTheFieldThatClosesEachCycleHeldByValue) {
    struct Case {
        const char* label;
        ir::ZolvaIR model;
        std::vector<std::string> closing;  // "type.field"
    };
    std::vector<Case> cases;
    cases.push_back(
        {"itself", model_of({{"node", struct_of({field("next", ref("node"), false)})}}), {"node.next"}});
    cases.push_back({"through an optional",
                     model_of({{"node", struct_of({field("id", primitive(ir::Primitive::Integer)),
                                                   field("parent", optional(ref("node")))})}}),
                     {"node.parent"}});
    cases.push_back({"through an alias",
                     model_of({{"maybe_node", {ir::body::Alias{optional(ref("node"))}}},
                               {"node", struct_of({field("parent", ref("maybe_node"))})}}),
                     {"node.parent"}});
    cases.push_back({"two structs",
                     model_of({{"a", struct_of({field("b", ref("b"))})},
                               {"b", struct_of({field("a", optional(ref("a")))})}}),
                     {"b.a"}});
    cases.push_back({"a list", model_of({{"tree", struct_of({field("children", list(ref("tree")))})}}), {}});
    cases.push_back({"a list type",
                     model_of({{"trees", {ir::body::List{ref("tree")}}},
                               {"tree", struct_of({field("children", ref("trees"))})}}),
                     {}});
    cases.push_back({"aliases in a ring",
                     model_of({{"a", {ir::body::Alias{ref("b")}}},
                               {"b", {ir::body::Alias{ref("a")}}},
                               {"s", struct_of({field("x", ref("a"))})}}),
                     {}});
    for (const auto& c : cases) {
        auto closing = fields_closing_cycles(c.model);
        std::vector<std::string> found;
        for (const auto& [type_name, named] : c.model.types)
            if (const auto* body = std::get_if<ir::body::Struct>(&named.value))
                for (const auto& f : body->fields)
                    if (closing.contains(&f)) found.push_back(type_name + "." + f.name);
        EXPECT_EQ(found, c.closing) << c.label;
    }
}

const std::string kTypesBanner =
    "// AUTO-GENERATED by zolva \xe2\x80\x94 do not edit\n"
    "\n"
    "#![allow(non_camel_case_types)]\n"
    "\n";
const std::string kTypesHeader = kTypesBanner + "use serde::{Deserialize, Serialize};\n\n";

TEST(EmitTypesFile, UsesSerdeOnlyWhereADeclarationDerivesIt) {
    EXPECT_EQ(emit_types_file({}).value(), kTypesBanner + "\n");
    auto aliases = model_of({{"todo_id", {ir::body::Alias{primitive(ir::Primitive::Integer)}}}});
    EXPECT_EQ(emit_types_file(aliases).value(), kTypesBanner + "pub type TodoId = i64;\n\n");
    auto lifted = model_of({{"mode", {ir::body::Alias{optional(enumeration({"On"}))}}}});
    EXPECT_EQ(emit_types_file(lifted).value(),
              kTypesHeader +
                  "pub type Mode = Option<Enum_inline>;\n"
                  "\n"
                  "#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]\n"
                  "pub enum Enum_inline {\n"
                  "    On,\n"
                  "}\n");
}

TEST(EmitTypesFile, LiftsInlineEnumsBelowTheNamedDeclarations) {
    ir::ZolvaIR model;
    model.types["todo"] = {ir::body::Struct{{field("state", enumeration({"Open"}))}}};
    model.types["mode"] = {ir::body::Alias{enumeration({"On"})}};
    model.types["todo_ids"] = {ir::body::Alias{list(primitive(ir::Primitive::Integer))}};
    std::string expected = kTypesHeader +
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
    testing::expect_same_text("types.rs", expected, emit_types_file(model).value());
}

TEST(EmitTypesFile, BoxesInsideOptionalsAndNamesStdTypesByPathBesideTypesCalledSo) {
    auto model = model_of({{"String", struct_of({field("text", primitive(ir::Primitive::String)),
                                                 field("next", ref("String"), false)})},
                           {"Box", struct_of({field("items", list(ref("Option")))})},
                           {"Option", struct_of({field("inner", ref("Option"))})}});
    std::string expected = kTypesHeader +
                           "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
                           "pub struct String {\n"
                           "    pub text: std::string::String,\n"
                           "    #[serde(default, skip_serializing_if = \"std::option::Option::is_none\")]\n"
                           "    pub next: std::option::Option<std::boxed::Box<String>>,\n"
                           "}\n"
                           "\n"
                           "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
                           "pub struct Box {\n"
                           "    pub items: Vec<Option>,\n"
                           "}\n"
                           "\n"
                           "#[derive(Debug, Clone, Serialize, Deserialize)]\n"
                           "pub struct Option {\n"
                           "    pub inner: std::boxed::Box<Option>,\n"
                           "}\n"
                           "\n";
    testing::expect_same_text("types.rs", expected, emit_types_file(model).value());
}

TEST(EmitTypesFile, FailsOnTypesWithOneIdentifier) {
    struct Case {
        const char* label;
        ir::ZolvaIR model;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"Pascal forms", model_of({{"user_profile", struct_of({})}, {"user-profile", struct_of({})}}),
         "type \"user_profile\" and type \"user-profile\" both become \"UserProfile\" in src/types.rs"});
    cases.push_back(
        {"serde's derive", model_of({{"serialize", struct_of({})}}),
         "serde's derive \"Serialize\" and type \"serialize\" both become \"Serialize\" in src/types.rs"});
    cases.push_back({"an illegal name", model_of({{"2fa", struct_of({})}}),
                     "type \"2fa\" becomes \"2fa\", which is not a legal name"});
    for (const auto& c : cases) {
        auto emitted = emit_types_file(c.model);
        ASSERT_FALSE(emitted) << c.label;
        EXPECT_EQ(emitted.error().message, c.message) << c.label;
    }
}

}  // namespace
}  // namespace zolva::emit::rust
