#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ir.hpp"

// How IR names become Rust text: string literals, identifiers, module stems and enumeration variants.
namespace zolva::emit::rust {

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

// The std names `src/types.rs` uses, each by its path when a declared type takes the short name; the
// other modules write the short names.
struct StdNames {
    std::string_view option = "Option";
    std::string_view vec = "Vec";
    std::string_view string = "String";
    std::string_view box = "Box";
};

// The names beside the identifiers of the declared types.
StdNames std_names_beside(std::span<const std::string_view> declared);

// `generic<…>`, the argument appended by `inner`.
template <typename Inner>
void append_generic(std::string& out, std::string_view generic, const Inner& inner) {
    out.append(generic).append(1, '<');
    inner(out);
    out.append(1, '>');
}

std::string option_of(const StdNames& names, std::string_view inner);
// What `skip_serializing_if` names for a member that may be absent.
std::string is_none_path(const StdNames& names);

// The composite names of the crate, formed here only: the templates, the claims and the import lists read
// these values.

constexpr std::string_view kTypesPath = "src/types.rs";

// A context group's module and what it declares.
struct GroupModuleNames {
    std::string stem;    // the module's name
    std::string path;    // src/contexts/<stem>.rs
    std::string data;    // <Group>ContextData
    std::string params;  // <Group>ContextParams
    std::string fetch;   // fetch_<group>_context
};
GroupModuleNames group_names(std::string_view group);

// A function's call module and its function.
struct CallNames {
    std::string_view folder;  // "mutations" or "functions"
    std::string stem;         // the module's name
    std::string path;         // src/<folder>/<stem>.rs
    std::string call;         // call_<function>
};
CallNames call_names(const ir::ZolvaFunction& function);

// The `mod.rs` of a folder of modules.
std::string mod_file_path(std::string_view folder);

// A model written by its path, where a name the module uses would hide it.
std::string model_path(std::string_view ident);

// An enumeration written in place as a struct's field is named after both; any other is "Enum_inline".
// A name already given out takes the next free "_<n>".
constexpr std::string_view kInlineEnumName = "Enum_inline";
std::string field_enum_name(std::string_view struct_ident, std::string_view field);
std::string numbered_name(std::string_view base, int number);

}  // namespace zolva::emit::rust
