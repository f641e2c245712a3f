#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ir.hpp"

// The Rust declarations of the IR's named types: the text of the crate's `src/types.rs`.
namespace zolva::emit {

// An inline enumeration waiting to be declared under `name`.
struct EnumCtx {
    std::string name;
    std::vector<std::string> values;
};

// Threaded through one production of `src/types.rs`.
struct TypeMapState {
    std::vector<EnumCtx> inline_enums;
    std::optional<std::string> name_hint;  // absent: "Enum_inline"
    // Inline enumeration names handed out so far, and the next suffix to try for each clashing name.
    std::unordered_set<std::string> enum_names;
    std::unordered_map<std::string, int> next_suffix;
};

// One member of a generated struct: a rename attribute line when the identifier is not the wire name.
struct RustField {
    std::string wire_name;
    std::string ident;
    std::string ty;
    bool renamed = false;
};

RustField make_rust_field(std::string wire_name, std::string ty);
// The member's lines, without a line feed after the last one.
std::string emit_field_text(const RustField& field);

std::string rust_primitive(ir::Primitive primitive);
std::string rust_type_from_shape(const ir::TypeShape& shape, TypeMapState& state);

std::string emit_struct_decl(std::string_view name, const std::vector<ir::StructField>& fields,
                             TypeMapState& state);
std::string emit_string_enum(std::string_view name, const std::vector<std::string>& values);
// An alias of an enumeration written in place declares that enumeration under the alias name.
std::string emit_type_alias(std::string_view name, const ir::TypeShape& target, TypeMapState& state);
std::string emit_transparent_array(std::string_view name, const ir::TypeShape& element, TypeMapState& state);

// A JSON string literal, quotes included.
std::string json_str(std::string_view text);

std::string emit_types_file(const ir::ZolvaIR& ir);

}  // namespace zolva::emit
