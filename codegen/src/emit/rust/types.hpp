#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "emit/claims.hpp"
#include "emit/rust/naming.hpp"
#include "emit/rust/uses.hpp"
#include "emit/selection.hpp"
#include "error.hpp"
#include "ir.hpp"

// The Rust declarations of the IR's named types: the plan and the text of the crate's `src/types.rs`.
namespace zolva::emit::rust {

// One member of a generated struct: a rename attribute line when the identifier is not the wire name, and
// one that leaves the member out of the JSON while it is `None` when the member may be absent.
struct RustField {
    std::string ident;
    std::string ty;
    std::optional<std::string> rename;  // the wire name's literal text
    std::string is_none;                // the path of `Option::is_none`, or empty: always sent
};

RustField make_rust_field(std::string_view wire_name, std::string ty);

// A member's identifier must be legal and unique within its struct, `struct_name`.
Result<void> claim_member(ScopeNames& names, std::string_view struct_name, const RustField& field,
                          const Item& item);
// The members' lines, each ending with a line feed.
void render_fields(std::string& out, const std::vector<RustField>& fields);

std::string_view primitive_text(ir::Primitive primitive, const StdNames& names);

// An enumeration written in place, declared on its own below the named types; `item` names where the IR
// writes it.
struct InlineEnum {
    const ir::shape::Enum* shape;
    std::string name;
    Item item;
};

// What the crate names after a named type: its identifier.
struct TypeNames {
    std::string ident;
};

using TypePlan = emit::TypePlan<TypeNames>;

// Per named type, in map order.
std::vector<TypePlan> type_records(const ir::ZolvaIR& ir);

// The enumerations written in place, in the order the declarations name them, each with its own name.
std::vector<InlineEnum> collect_inline_enums(const std::vector<TypePlan>& types);

// What the text of a type expression names: the std types, the inline enumerations and, when known, the
// identifiers of the declared types by their IR names, so that a reference is not formed again.
struct TypeTextNames {
    StdNames std;
    std::unordered_map<const ir::shape::Enum*, std::string_view> inline_enums = {};
    std::unordered_map<std::string_view, std::string_view> declared = {};
};

TypeTextNames type_text_names(const StdNames& std_names, const std::vector<InlineEnum>& inline_enums);
// An enumeration must be one of the names' inline enumerations.
std::string type_text(const ir::TypeShape& shape, const TypeTextNames& names);
void append_type_text(std::string& out, const ir::TypeShape& shape, const TypeTextNames& names);

// The fields of every struct that, held by value through optionals and aliases, would contain the struct
// itself: the first field, in declaration order, that closes each such cycle.
std::unordered_set<const ir::StructField*> fields_closing_cycles(const ir::ZolvaIR& ir);

struct StructDecl {
    std::string name;
    std::vector<RustField> fields;
};

struct EnumVariant {
    std::string ident;
    std::optional<std::string> rename;  // the value's literal text
};

struct EnumDecl {
    std::string name;
    std::vector<EnumVariant> variants;
};

struct AliasDecl {
    std::string name;
    std::string ty;
};

struct ListDecl {
    std::string name;
    std::string vec;
    std::string ty;
};

// An alias of an enumeration written in place declares that enumeration under the alias name.
using Decl = std::variant<StructDecl, EnumDecl, AliasDecl, ListDecl>;

// The file, every name and member decided: the named types in the model's order, then the inline
// enumerations.
struct TypesView {
    std::vector<UseLine> uses;
    std::vector<Decl> declarations;
    std::vector<EnumDecl> inline_enums;
};

// Fails when two types, members or variants share an identifier or a name gives no legal one.
Result<TypesView> plan_types(const ir::ZolvaIR& ir);
std::string render_types(const TypesView& view);

}  // namespace zolva::emit::rust
