#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "emit/claims.hpp"
#include "emit/rust/naming.hpp"
#include "error.hpp"
#include "ir.hpp"

// The Rust declarations of the IR's named types: the text of the crate's `src/types.rs`.
namespace zolva::emit::rust {

// An inline enumeration waiting to be declared under `name`; `item` names where the IR writes it.
struct EnumCtx {
    std::string name;
    std::vector<std::string> values;
    std::string item;
};

// Threaded through one production of `src/types.rs`.
struct TypeMapState {
    std::vector<EnumCtx> inline_enums;
    std::optional<std::string> name_hint;  // absent: "Enum_inline"
    // Inline enumeration names handed out so far, and the next suffix to try for each clashing name.
    std::unordered_set<std::string> enum_names;
    std::unordered_map<std::string, int> next_suffix;
    StdNames std_names;
    std::string item;  // the IR item whose shape is being mapped
    // The fields that close a cycle of structs held by value.
    std::unordered_set<const ir::StructField*> boxed_fields;
    Claims claims;
};

// One member of a generated struct: a rename attribute line when the identifier is not the wire name, and
// one that leaves the member out of the JSON while it is `None` when the member may be absent.
struct RustField {
    std::string wire_name;
    std::string ident;
    std::string ty;
    bool renamed = false;
    std::string is_none;  // the path of `Option::is_none`, or empty: always sent
};

RustField make_rust_field(std::string wire_name, std::string ty);
// Writes the member's lines, without a line feed after the last one.
void append_field_text(std::string& out, const RustField& field);
// A member's identifier must be legal and unique within its struct.
Result<void> claim_member(Claims& claims, const RustField& field, std::string_view struct_name,
                          std::string_view item);

std::string rust_primitive(ir::Primitive primitive);
std::string rust_type_from_shape(const ir::TypeShape& shape, TypeMapState& state);

// The fields of every struct that, held by value through optionals and aliases, would contain the struct
// itself: the first field, in declaration order, that closes each such cycle.
std::unordered_set<const ir::StructField*> fields_closing_cycles(const ir::ZolvaIR& ir);

Result<std::string> emit_struct_decl(std::string_view name, const std::vector<ir::StructField>& fields,
                                     TypeMapState& state);
// `owner` names the IR item that declares the values.
Result<std::string> emit_string_enum(std::string_view name, const std::vector<std::string>& values,
                                     std::string_view owner);
// An alias of an enumeration written in place declares that enumeration under the alias name.
Result<std::string> emit_type_alias(std::string_view name, const ir::TypeShape& target, TypeMapState& state);
std::string emit_transparent_array(std::string_view name, const ir::TypeShape& element, TypeMapState& state);

Result<std::string> emit_types_file(const ir::ZolvaIR& ir);

}  // namespace zolva::emit::rust
