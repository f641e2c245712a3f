/*
 * Checks the rules that turn names from the input into legal TypeScript: which texts are
 * identifiers, reserved names or module stems, how text is quoted and escaped, and which names the
 * generated declarations get. The tests go from the single predicates to the functions that rename
 * or refuse a name, and end with the names formed for context groups, calls and channels. The
 * functions are called directly and nothing is shared between tests; failing results are compared
 * by their full message, so a change of wording breaks them.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/typescript/naming.hpp"

namespace zolva::emit::typescript {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

// Only the shape of the name counts here: `class` passes, since reserved words are
// is_reserved_name's matter. The zero-width joiner U+200D may continue a name but not start one,
// so it stands in both lists.
TEST(IsIdentifierName, FollowsIdStartAndIdContinueWithDollarAndUnderscore) {
    for (std::string_view name :
         {"a", "_", "$", "userId", "$ref", "_2", "naïve", "日本語", "Ωmega", "class", "x\u200Dy"})
        EXPECT_TRUE(is_identifier_name(name)) << name;
    for (std::string_view name :
         {"", "2fa", "content-type", "a b", "a.b", "it's", "x\"", "\u200Dx", "a\tb", "Todo<T>"})
        EXPECT_FALSE(is_identifier_name(name)) << name;
}

// The match is on the whole name and on its case: `string` is reserved, `String` and `strings` are
// not. `type` and `of` are keywords only in some places and remain usable as names.
TEST(IsReservedName, HoldsReservedWordsAndTypeScriptsOwnTypeNames) {
    for (std::string_view name : {"class", "default", "null", "yield", "string", "number", "boolean", "never",
                                  "undefined", "keyof", "unique"})
        EXPECT_TRUE(is_reserved_name(name)) << name;
    for (std::string_view name : {"String", "Promise", "type", "of", "strings"})
        EXPECT_FALSE(is_reserved_name(name)) << name;
}

// A stem ending in `.d` would give a file such as types.d.ts, which TypeScript reads as a
// declaration file. The stem `d` alone has no dot before it and is accepted, as is one with other
// dots inside.
TEST(IsTsModuleStem, RefusesEmptyStemsAndDeclarationFiles) {
    for (std::string_view stem : {"todo", "listTodos", "d", "a.b", "x.ts", "user.data"})
        EXPECT_TRUE(is_ts_module_stem(stem)) << stem;
    for (std::string_view stem : {"", ".d", "types.d", "a.b.d"})
        EXPECT_FALSE(is_ts_module_stem(stem)) << stem;
}

// A reserved word needs no quotes as a property name, so `class` stays bare although it could not
// be declared. The empty name becomes a pair of quotes.
TEST(PropertyName, QuotesOnlyWhatIsNoIdentifier) {
    const std::vector<TextCase> cases{
        {"userId", "userId"}, {"class", "class"},   {"content-type", "'content-type'"},
        {"2fa", "'2fa'"},     {"it's", "'it\\'s'"}, {"", "''"},
    };
    for (const auto& c : cases) EXPECT_EQ(property_name(c.input), c.expected) << c.input;
    EXPECT_EQ(property_access("userId"), ".userId");
    EXPECT_EQ(property_access("x-trace-id"), ".['x-trace-id']");
}

// Only the last extension is taken off: user.v2.ts keeps its `.v2` and becomes user.v2.js. With Js
// a .tsx file is imported as .js too, the name it has once compiled. The result comes with its
// quotes, and a quote in the path is escaped.
TEST(ModuleSpecifier, WritesTheFileWithoutItsExtensionWithJsOrAsItIs) {
    struct Case {
        std::string_view file;
        config::ImportExtension extension;
        std::string_view expected;
    };
    const std::vector<Case> cases{
        {"../types.ts", config::ImportExtension::None, "'../types'"},
        {"../types.ts", config::ImportExtension::Js, "'../types.js'"},
        {"../types.ts", config::ImportExtension::Ts, "'../types.ts'"},
        {"./react.tsx", config::ImportExtension::None, "'./react'"},
        {"./react.tsx", config::ImportExtension::Js, "'./react.js'"},
        {"./react.tsx", config::ImportExtension::Ts, "'./react.tsx'"},
        {"./contexts/user.v2.ts", config::ImportExtension::Js, "'./contexts/user.v2.js'"},
        {"./contexts/it's.ts", config::ImportExtension::None, "'./contexts/it\\'s'"},
    };
    for (const auto& c : cases) EXPECT_EQ(module_specifier(c.file, c.extension), c.expected) << c.file;
}

// Only the quote that delimits the literal is escaped; the other kind stays as it is. U+2028 and
// U+2029 are line separators and are written as escapes, while other text outside ASCII passes
// unchanged.
TEST(StringLiterals, EscapeTheQuoteBackslashesAndControlCharacters) {
    // The length 10 keeps the NUL inside the text, where a plain C string would end. The dashes
    // U+2013 and U+2014 share their first two bytes, E2 80, with U+2028, so the third byte has to
    // decide; a text that ends after those two bytes is passed on as it is.
    const std::vector<TextCase> single{
        {"plain", "'plain'"},
        {"it's", "'it\\'s'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"back\\slash", "'back\\\\slash'"},
        {"tab\there\nand\r", "'tab\\there\\nand\\r'"},
        {std::string("nul\0bell\a\x7f", 10), "'nul\\x00bell\\x07\\x7F'"},
        {"line\u2028para\u2029", "'line\\u2028para\\u2029'"},
        {"naïve 日本語", "'naïve 日本語'"},
        {"en\u2013dash \u2014 a\u2028", "'en\u2013dash \u2014 a\\u2028'"},
        {"x\xE2\x80", "'x\xE2\x80'"},
    };
    for (const auto& c : single) EXPECT_EQ(single_quoted(c.input), c.expected) << c.input;
    EXPECT_EQ(double_quoted("say \"hi\" it's"), "\"say \\\"hi\\\" it's\"");
}

// A backslash goes between a star and the slash right after it, so the pair that closes a block
// comment no longer occurs. A star and a slash with a space between them need nothing.
TEST(CommentText, CannotEndTheComment) {
    EXPECT_EQ(comment_text("a */ b"), "a *\\/ b");
    EXPECT_EQ(comment_text("**/"), "**\\/");
    EXPECT_EQ(comment_text("a * / b"), "a * / b");
}

// A name gets an underscore when it is reserved or among the names passed in: `Promise` changes
// with kModuleNames and stays as it is with an empty list. type_import keeps the exported name and
// adds `as` only when the local one differs.
TEST(LocalTypeName, RenamesReservedNamesAndTheModulesOwn) {
    constexpr std::array<std::string_view, 2> kModuleNames{"Promise", "Record"};
    EXPECT_EQ(local_type_name("User", kModuleNames), "User");
    EXPECT_EQ(local_type_name("string", kModuleNames), "string_");
    EXPECT_EQ(local_type_name("Promise", kModuleNames), "Promise_");
    EXPECT_EQ(local_type_name("Promise", {}), "Promise");
    EXPECT_EQ(type_import("User", kModuleNames), "User");
    EXPECT_EQ(type_import("Record", kModuleNames), "Record as Record_");
    EXPECT_EQ(type_import("default", {}), "default as default_");
}

// The result lists only the names that change, so `User` and `Promise` are absent from it.
TEST(DeclaredTypeRenames, GivesReservedNamesALocalName) {
    constexpr std::array<std::string_view, 4> kNames{"User", "string", "default", "Promise"};
    auto renames = declared_type_renames(kNames, "types.ts");
    ASSERT_TRUE(renames);
    EXPECT_EQ(*renames, (TypeRenames{{"string", "string_"}, {"default", "default_"}}));
}

TEST(DeclaredTypeRenames, RefusesIllegalNamesAndSharedLocalNames) {
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
        {{"User", "Todo<T>"}, "type \"Todo<T>\" becomes \"Todo<T>\", which is not a legal name"},
        {{"string", "string_"},
         "type \"string\" and type \"string_\" both become \"string_\" in channels.ts"},
    };
    // The ASSERT leaves the test before error() is read from a result that holds a value.
    for (const auto& [names, expected] : cases) {
        auto renames = declared_type_renames(names, "channels.ts");
        ASSERT_FALSE(renames) << expected;
        EXPECT_EQ(renames.error().message, expected);
    }
}

// Unlike a declared type, a name checked here is never renamed: `class` and the module's own
// `useMutation` are refused where a type would get an underscore. The message quotes the item's
// kind and its source name, then the name formed from it.
TEST(CheckIdentifier, RefusesWhatCannotBeDeclaredNamingTheItem) {
    constexpr std::array<std::string_view, 1> kModuleNames{"useMutation"};
    EXPECT_TRUE(check_identifier("useTodo", Item{"function", "todo"}, kModuleNames));
    const std::vector<TextCase> refused{
        {"fetchSay'hiContext", "function \"x\" becomes \"fetchSay'hiContext\", which is not a legal name"},
        {"2faContext", "function \"x\" becomes \"2faContext\", which is not a legal name"},
        {"class", "function \"x\" becomes \"class\", which is not a legal name"},
        {"useMutation", "function \"x\" becomes \"useMutation\", which is not a legal name"},
    };
    for (const auto& c : refused) {
        auto checked = check_identifier(c.input, Item{"function", "x"}, kModuleNames);
        ASSERT_FALSE(checked) << c.input;
        EXPECT_EQ(checked.error().message, c.expected);
    }
}

TEST(AdapterGroupNames, FormsEveryNameFromTheGroupsPascalForm) {
    const AdapterGroupNames names = adapter_group_names("todo_list");
    EXPECT_EQ(names.pascal, "TodoList");
    EXPECT_EQ(names.fetch, "fetchTodoListContext");
    EXPECT_EQ(names.data, "TodoListContextData");
    EXPECT_EQ(names.params, "TodoListContextParams");
    EXPECT_EQ(names.state_hook, "useTodoListContext");
    EXPECT_EQ(names.context_object, "TodoListCtx");
    EXPECT_EQ(names.provider_component, "TodoListContext");
    EXPECT_EQ(names.store, "createTodoListContext");
}

// stage1_group_names takes the Pascal form itself, not the group's raw name. Its three names must
// equal those of adapter_group_names for the same group.
TEST(AdapterGroupNames, StageOnesNamesAreTheGroupsOwn) {
    const Stage1GroupNames names = stage1_group_names("TodoList");
    EXPECT_EQ(names.fetch, "fetchTodoListContext");
    EXPECT_EQ(names.data, "TodoListContextData");
    EXPECT_EQ(names.params, "TodoListContextParams");
}

// By the general pattern the provider would be `GlobalContext`; only this name departs from it,
// the hook and the context object follow the pattern.
TEST(AdapterGroupNames, GivesTheGlobalGroupsProviderItsOwnName) {
    const AdapterGroupNames names = adapter_group_names("global");
    EXPECT_EQ(names.provider_component, "GlobalContextProvider");
    EXPECT_EQ(names.state_hook, "useGlobalContext");
    EXPECT_EQ(names.context_object, "GlobalCtx");
}

// The first letter is raised behind the prefix: `createTodo` gives `callCreateTodo`.
TEST(CallNames, FormsTheCallFunctionAndItsHook) {
    const CallNames names = call_names("createTodo");
    EXPECT_EQ(names.call, "callCreateTodo");
    EXPECT_EQ(names.hook, "useCreateTodo");
    EXPECT_EQ(channel_hook_name("ChatRoom"), "useChatRoomChannel");
}

}  // namespace
}  // namespace zolva::emit::typescript
