#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// How IR names become Rust text: string literals, identifiers, module stems and enumeration variants.
namespace zolva::emit::rust {

// The words that no raw identifier may spell, which the crate writes with a trailing "_".
constexpr std::array<std::string_view, 5> kSuffixedWords{"self", "Self", "crate", "super", "extern"};
bool is_suffixed_word(std::string_view word);

// Names are taken in NFKC, as Rust wants its identifiers: `snake_case` with every letter in lower case, and
// the Pascal form.
std::string rust_snake_case(std::string_view name);
std::string rust_pascal_case(std::string_view name);

// `rust_snake_case` of the name made safe as a Rust identifier: self, Self, crate, super and extern get a
// trailing "_", every other keyword the prefix "r#".
std::string rust_ident(std::string_view name);
// The Pascal form, made safe the same way.
std::string rust_type_ident(std::string_view name);

// The text between the quotes of a Rust string literal.
std::string rust_string_text(std::string_view text);
// The same inside a format string, where braces are doubled.
std::string rust_format_text(std::string_view text);
// A TOML basic string, quotes included.
std::string toml_string(std::string_view text);

// An identifier Rust accepts: XID_Start or "_" first, then XID_Continue; "r#" only before a name that
// may be written raw.
bool is_rust_identifier(std::string_view text);

// The file and module name for an IR name: `snake_case`, with a trailing "_" for a keyword. Only ASCII
// identifiers can name module files.
std::string module_stem(std::string_view name);
bool is_module_stem(std::string_view stem);

// The variant for the value at `position` of an enumeration: its Pascal form when that is an identifier;
// otherwise characters that cannot be in an identifier separate words, and a form that still cannot start
// an identifier gets a leading "_" (the position when nothing is left).
std::string enum_variant_ident(std::string_view value, std::size_t position);

// What the modules of functions and of context groups name themselves, besides `Option`, `String`,
// `Value` and `Default` where they use them: a model called so is written by its path, never imported.
constexpr std::array<std::string_view, 3> kCallModuleNames{"Result", "ZolvaClient", "ZolvaError"};
constexpr std::array<std::string_view, 5> kContextModuleNames{"Deserialize", "Serialize", "Result",
                                                              "ZolvaClient", "ZolvaError"};
constexpr std::string_view kOptionName = "Option";
constexpr std::string_view kStringName = "String";
constexpr std::string_view kValueName = "Value";
constexpr std::string_view kDefaultName = "Default";

// The std names `src/types.rs` uses, each by its path when a declared type takes the short name.
struct StdNames {
    std::string option = "Option";
    std::string vec = "Vec";
    std::string string = "String";
    std::string box = "Box";
};

// The names beside the identifiers of the declared types.
StdNames std_names_beside(const std::vector<std::string>& declared);

}  // namespace zolva::emit::rust
