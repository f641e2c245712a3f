/*
 * Checks how names and text from a model become Rust identifiers, module stems, enum variants, and
 * string literals for Rust and TOML. Identifiers are cased first and checked against keywords
 * afterwards, so the outcome depends on the cased form and not on the spelling that came in. The
 * tests are mostly tables of input and expected output, with no state shared between them. Two
 * predicates, for identifiers and for module stems, are tested apart from the functions that build
 * such names, since some built names can still be illegal.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "emit/casing.hpp"
#include "emit/rust/naming.hpp"

namespace zolva::emit::rust {
namespace {

struct IdentCase {
    std::string_view input;
    std::string_view expected;
};

// Takes a plain function pointer so that one loop serves both the snake case and the Pascal case
// function. The quotes in the failure message keep an empty input visible.
void expect_idents(std::string (*ident)(std::string_view), const std::vector<IdentCase>& cases) {
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ident(input), expected) << "input: '" << input << "'";
}

TEST(RustIdent, EscapesKeywordsAfterSnakeCasing) {
    // Casing runs before the keyword check: "Type" becomes "type" and then "r#type", while "Self"
    // becomes "self" and then "self_". Names already escaped, such as "r#type" and "self_", come
    // back unchanged, and only whole words count, so "types" stays plain.
    expect_idents(rust_ident, {
                                  {"type", "r#type"},
                                  {"matchScore", "match_score"},
                                  {"Self", "self_"},
                                  {"loop", "r#loop"},
                                  {"userId", "user_id"},
                                  {"", ""},
                                  {"super", "super_"},
                                  {"async", "r#async"},
                                  {"Union", "r#union"},
                                  {"types", "types"},
                                  {"r#type", "r#type"},
                                  {"self_", "self_"},
                                  {"Type", "r#type"},
                              });
}

TEST(RustTypeIdent, EscapesKeywordsAfterPascalCasing) {
    // Rust keywords are lower case except Self, so Pascal casing alone frees "type" and "crate",
    // and only "self" and "Self" still need the underscore.
    expect_idents(rust_type_ident, {
                                       {"self", "Self_"},
                                       {"Self", "Self_"},
                                       {"type", "Type"},
                                       {"union", "Union"},
                                       {"crate", "Crate"},
                                       {"user_profile", "UserProfile"},
                                       {"", ""},
                                   });
}

TEST(RustIdent, TakesNamesInNfkcWithEveryLetterInLowerCase) {
    // Normalizing comes before the keyword check, so full-width "type" is escaped like the ASCII
    // word. Some literals are split because a hex escape takes in every hex digit after it: the
    // "c" of "code" would otherwise join \xaf.
    expect_idents(rust_ident, {
                                  {"\xef\xbd\x95\xef\xbd\x93\xef\xbd\x85\xef\xbd\x92", "user"},  // full-width
                                  {"\xef\xbd\x94\xef\xbd\x99\xef\xbd\x90\xef\xbd\x85", "r#type"},
                                  {"\xc3\x9cn\xc3\xaf"
                                   "code",
                                   "\xc3\xbcn\xc3\xaf"
                                   "code"},                             // Ünïcode
                                  {"\xc7\x84", "d\xc5\xbe"},            // the letter DŽ
                                  {"\xef\xac\x81leName", "file_name"},  // the ligature fi
                                  {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
                                  {"a\xff"
                                   "B",
                                   "a\xff"
                                   "b"},  // ill-formed, kept for the identifier check
                              });
    expect_idents(rust_type_ident, {
                                       {"\xef\xac\x81le", "File"},
                                       {"\xef\xbd\x83lass", "Class"},
                                       {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
                                   });
    EXPECT_EQ(enum_variant_ident("\xef\xbd\x95ser", 0), "User");
}

TEST(RustIdent, SuffixesTheFivePathKeywordsAndPrefixesEveryReservedWord) {
    // Rust has no raw form of self, super or crate, so r# cannot rescue them; extern takes the
    // same suffix here.
    for (std::string_view word : {"self", "crate", "super", "extern"})
        EXPECT_EQ(rust_ident(word), std::string(word) + "_");
    const std::vector<std::string_view> reserved{
        "as",     "break",  "const",   "continue", "else",   "enum", "false",  "fn",    "for",   "if",
        "impl",   "in",     "let",     "loop",     "match",  "mod",  "move",   "mut",   "pub",   "ref",
        "return", "static", "struct",  "trait",    "true",   "type", "unsafe", "use",   "where", "while",
        "async",  "await",  "dyn",     "abstract", "become", "box",  "do",     "final", "macro", "override",
        "priv",   "typeof", "unsized", "virtual",  "yield",  "try",  "union"};
    for (std::string_view word : reserved) {
        EXPECT_EQ(rust_ident(word), "r#" + std::string(word));
        // The Pascal form of a reserved word needs no escape: "match" gives "Match".
        EXPECT_EQ(rust_type_ident(word), pascal_case(word)) << word;
    }
}

TEST(RustStringText, EscapesWhatALiteralCannotHold) {
    struct Case {
        std::string input;
        std::string literal;
        std::string in_format;
    };
    // The format variant differs only in doubling braces, because a Rust format string would read
    // {id} as an argument. The control character case passes its length, 4, since a string built
    // from the bare literal would stop at the leading NUL.
    const std::vector<Case> cases{
        {"todos", "todos", "todos"},
        {"say \"hi\"", "say \\\"hi\\\"", "say \\\"hi\\\""},
        {"C:\\dir", "C:\\\\dir", "C:\\\\dir"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\tb\\nc\\rd"},
        {std::string("\x00\x08\x0c\x1f", 4), "\\x00\\x08\\x0c\\x1f", "\\x00\\x08\\x0c\\x1f"},
        {"{id}", "{id}", "{{id}}"},
        {"caf\xc3\xa9 \x7f", "caf\xc3\xa9 \x7f", "caf\xc3\xa9 \x7f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rust_string_text(c.input), c.literal) << c.input;
        EXPECT_EQ(rust_format_text(c.input), c.in_format) << c.input;
    }
}

TEST(TomlString, UsesJsonEscapesAndEscapesDelete) {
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
        {"\x7f/", "\"\\u007f/\""},
        {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
    };
    for (const auto& c : cases) EXPECT_EQ(toml_string(c.input), c.expected) << c.input;
}

TEST(IsRustIdentifier, AcceptsXidIdentifiersAndRawKeywords) {
    for (const char* legal :
         {"user_id", "_x", "__", "r#type", "r#match", "Self_", "caf\xc3\xa9", "\xce\xbb", "a1"})
        EXPECT_TRUE(is_rust_identifier(legal)) << legal;
    // A lone underscore is a pattern in Rust and not an identifier, though "__" is one. The r#
    // prefix does not make self, crate, Self or _ legal.
    for (const char* illegal : {"", "_", "2fa", "a b", "a-b", "say\"hi\"", "r#self", "r#crate", "r#Self",
                                "r#", "r#_", "a#b", "\xe2\x80\x94x", "\xff"})
        EXPECT_FALSE(is_rust_identifier(illegal)) << illegal;
}

TEST(ModuleStem, KeywordsGetATrailingUnderscore) {
    struct Case {
        const char* name;
        const char* stem;
    };
    // Stems get an underscore where rust_ident would write r#, as is_module_stem rejects "r#type".
    // The word union is a keyword only in certain contexts, so it stays plain. Full-width self
    // keeps its own letters and still gains the underscore.
    const std::vector<Case> cases{
        {"createTodo", "create_todo"},
        {"type", "type_"},
        {"mod", "mod_"},
        {"self", "self_"},
        {"Super", "super_"},
        {"crate", "crate_"},
        {"async", "async_"},
        {"union", "union"},
        {"typed", "typed"},
        // Only letters A to Z are put in lower case; a name Rust reads as a keyword in NFKC is one.
        {"\xc3\x89"
         "crire",
         "\xc3\x89"
         "crire"},  // Écrire
        {"\xc3\x9c"
         "ber",
         "\xc3\x9c"
         "ber"},                         // Über
        {"TYP\xc3\x89", "typ\xc3\x89"},  // TYPÉ
        {"\xef\xbd\x93\xef\xbd\x85\xef\xbd\x8c\xef\xbd\x86",
         "\xef\xbd\x93\xef\xbd\x85\xef\xbd\x8c\xef\xbd\x86_"},  // full-width self
    };
    for (const auto& c : cases) EXPECT_EQ(module_stem(c.name), c.stem) << c.name;
}

TEST(IsModuleStem, OnlyAsciiIdentifiersNameModuleFiles) {
    for (const char* stem : {"create_todo", "type_", "a1"}) EXPECT_TRUE(is_module_stem(stem)) << stem;
    // An accented name is a legal Rust identifier, yet it is refused as a module stem.
    for (const char* stem : {"", "2fa", "caf\xc3\xa9", "a b", "r#type"})
        EXPECT_FALSE(is_module_stem(stem)) << stem;
}

TEST(EnumVariantIdent, MakesEveryValueALegalVariant) {
    struct Case {
        std::string value;
        std::string variant;
    };
    // Characters an identifier cannot hold are dropped and start a new word, so a tab between
    // "tab" and "here" gives "TabHere". A leading digit gets an underscore. When nothing usable
    // remains, the variant is an underscore and the number passed in, here 3, which keeps such
    // values apart if their numbers differ.
    const std::vector<Case> cases{
        {"in_progress", "InProgress"},
        {"Active", "Active"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
        {"say \"hi\"", "SayHi"},
        {"C:\\dir", "CDir"},
        {"tab\there", "TabHere"},
        {"2fa", "_2fa"},
        {"self", "Self_"},
        {"\"", "_3"},
        {"", "_3"},
    };
    for (const auto& c : cases) EXPECT_EQ(enum_variant_ident(c.value, 3), c.variant) << c.value;
}

TEST(StdNamesBeside, PathsOnlyForTheNamesDeclaredTypesTake) {
    const std::vector<std::string_view> plain_idents{"Todo", "Result", "Value"};
    StdNames plain = std_names_beside(plain_idents);
    EXPECT_EQ(plain.option, "Option");
    EXPECT_EQ(plain.vec, "Vec");
    EXPECT_EQ(plain.string, "String");
    EXPECT_EQ(plain.box, "Box");
    // A declared type called Option would hide the standard one wherever generated code says
    // Option, so the full path is needed to reach it.
    const std::vector<std::string_view> shadowing_idents{"Option", "Vec", "String", "Box"};
    StdNames shadowed = std_names_beside(shadowing_idents);
    EXPECT_EQ(shadowed.option, "std::option::Option");
    EXPECT_EQ(shadowed.vec, "std::vec::Vec");
    EXPECT_EQ(shadowed.string, "std::string::String");
    EXPECT_EQ(shadowed.box, "std::boxed::Box");
}

}  // namespace
}  // namespace zolva::emit::rust
