#include "emit/rust/types.hpp"

#include <algorithm>
#include <utility>

#include "check.hpp"
#include "emit/banner.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"
#include "join.hpp"

namespace zolva::emit::rust {

namespace {

// The lint is allowed because generated names such as `Enum_inline` or `Enum_inline_2` carry
// underscores, which rustc would otherwise warn about in type names.
constexpr std::string_view kTypesFile = R"rs(
// {{Banner}}

#![allow(non_camel_case_types)]

{{Uses}}
{{Declarations}}

{{InlineEnums}})rs";

// Structs derive neither PartialEq nor Eq, unlike the enumerations below: a member may be an
// `f64`, which has no Eq, so deriving it here would stop such a crate from compiling.
constexpr std::string_view kStruct = R"rs(
#[derive(Debug, Clone, Serialize, Deserialize)]
pub struct {{Name}} {
    {{Fields}}
}
)rs";

// A declaration without members keeps an empty line between its braces.
constexpr std::string_view kEmptyStruct = R"rs(
#[derive(Debug, Clone, Serialize, Deserialize)]
pub struct {{Name}} {

}
)rs";

constexpr std::string_view kEnum = R"rs(
#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]
pub enum {{Name}} {
    {{Variants}}
}
)rs";

constexpr std::string_view kEmptyEnum = R"rs(
#[derive(Debug, Clone, PartialEq, Eq, Serialize, Deserialize)]
pub enum {{Name}} {

}
)rs";

// A Rust type alias takes no derives, so a file made up of plain aliases needs nothing from serde;
// `derives_serde` relies on this.
constexpr std::string_view kAlias = R"rs(
pub type {{Name}} = {{Ty}};
)rs";

// A named list is a struct of its own, so it may contain itself, which a `type` alias could not;
// `transparent` keeps its JSON a bare array. Vec is a fill because a declared type may take that
// name.
constexpr std::string_view kList = R"rs(
#[derive(Debug, Clone, Serialize, Deserialize)]
#[serde(transparent)]
pub struct {{Name}}(pub {{Vec}}<{{Ty}}>);
)rs";

// Rename and SkipNone are fills that may write nothing, so a field takes one to three lines;
// `fields_size_bound` counts the indent of all three.
constexpr std::string_view kField = R"rs(
{{Rename}}
{{SkipNone}}
pub {{Ident}}: {{Ty}},
)rs";

constexpr std::string_view kVariant = R"rs(
{{Rename}}
{{Variant}},
)rs";

// Wire goes between the quotes as it is, so it must already be escaped by `rust_string_text`.
constexpr std::string_view kRename = R"rs(#[serde(rename = "{{Wire}}")])rs";

// The attribute works both ways: `default` reads a missing member as None, and
// `skip_serializing_if` leaves a None out of the JSON.
constexpr std::string_view kSkipNone = R"rs(#[serde(default, skip_serializing_if = "{{IsNone}}")])rs";

// Where the IR writes an enumeration in place: a type's field, or the type itself.
struct Site {
    std::string_view type_name;
    // Null when the enumeration sits in the type itself, as a list's element or somewhere under an
    // alias.
    const ir::StructField* field;

    Item item() const {
        if (field) return {"field", field->name, "type", type_name};
        return {"type", type_name};
    }
};

// Names are given in the order of the walk, types in model order and fields in declaration order,
// so reordering the walk would renumber the generated enumerations. It knows only the names it
// gave out itself; a clash with a declared type comes to light in `plan_inline_enums`.
struct EnumCollector {
    std::vector<InlineEnum> found;
    std::unordered_set<std::string> names;
    // The next number to try for each base, so that many enumerations under one base do not count
    // up from 2 each time.
    std::unordered_map<std::string, int> next_suffix;

    // The first enumeration to ask for a name keeps it; later ones get the next free number.
    std::string claim_name(std::string base) {
        if (names.insert(base).second) return base;
        int& next = next_suffix[base];
        // A base seen here for the first time has 0 from the map and starts at 2, as the plain
        // name counts as the first: `Enum_inline`, `Enum_inline_2`, `Enum_inline_3`.
        if (next == 0) next = 2;
        // A numbered name may already be in use as another site's base. If `A_2` is taken, a
        // second `A` tries 2, then 3, returns `A_3` and leaves 4 stored, because `next` refers to
        // the map's entry.
        for (;; ++next) {
            std::string candidate = numbered_name(base, next);
            if (names.insert(candidate).second) {
                ++next;
                return candidate;
            }
        }
    }

    void add(const ir::shape::Enum& shape, std::string base, const Site& site) {
        // The shape's address is kept because it later becomes the key under which `ShapeText`
        // finds the name.
        found.push_back({&shape, claim_name(std::move(base)), site.item()});
    }

    // Below a list or an optional, an enumeration takes no name from its site; a union is written as
    // JSON, so what it holds is not declared.
    void walk(const ir::TypeShape& shape, const Site& site) {
        if (const auto* list = std::get_if<ir::shape::List>(&shape.value)) return walk(*list->element, site);
        if (const auto* optional = std::get_if<ir::shape::Optional>(&shape.value))
            return walk(*optional->inner, site);
        // Other shapes end the walk. A reference is not followed, as the type it names gets a walk
        // of its own, and so a recursive model cannot loop here.
        if (const auto* values = std::get_if<ir::shape::Enum>(&shape.value))
            add(*values, std::string(kInlineEnumName), site);
    }

    void walk_fields(std::string_view type_name, std::string_view ident, const ir::body::Struct& body) {
        for (const auto& field : body.fields) {
            Site site{type_name, &field};
            // Only an enumeration that is the field's whole shape is named after struct and field;
            // the same one under an optional shape goes through `walk` and becomes `Enum_inline`.
            if (const auto* values = std::get_if<ir::shape::Enum>(&field.shape.value))
                add(*values, field_enum_name(ident, field.name), site);
            else
                walk(field.shape, site);
        }
    }

    // An alias of an enumeration written in place is that enumeration's declaration.
    void walk_type(std::string_view type_name, std::string_view ident, const ir::NamedType& named) {
        // A type whose body is an enumeration matches no branch: it is declared under its own name
        // and has nothing to lift.
        if (const auto* body = std::get_if<ir::body::Struct>(&named.value))
            walk_fields(type_name, ident, *body);
        else if (const auto* list = std::get_if<ir::body::List>(&named.value))
            walk(list->element, {type_name, nullptr});
        else if (const auto* alias = std::get_if<ir::body::Alias>(&named.value);
                 alias && !std::holds_alternative<ir::shape::Enum>(alias->target.value))
            walk(alias->target, {type_name, nullptr});
    }
};

// Generics are written around their argument in place, into one string.
struct ShapeText {
    const TypeTextNames& names;
    std::string& out;

    void operator()(const ir::shape::Primitive& shape) const {
        out.append(primitive_text(shape.primitive, names.std));
    }
    void operator()(const ir::shape::Ref& shape) const {
        if (auto found = names.declared.find(shape.name); found != names.declared.end())
            out.append(found->second);
        else
            out.append(rust_type_ident(shape.name));
    }
    void operator()(const ir::shape::List& shape) const {
        append_generic(out, names.std.vec,
                       [&](std::string& text) { append_type_text(text, *shape.element, names); });
    }
    void operator()(const ir::shape::Optional& shape) const {
        append_generic(out, names.std.option,
                       [&](std::string& text) { append_type_text(text, *shape.inner, names); });
    }
    void operator()(const ir::shape::Enum& shape) const {
        // Every inline enumeration is collected before any text is written.
        auto found = names.inline_enums.find(&shape);
        ZOLVA_CHECK(found != names.inline_enums.end());
        out.append(found->second);
    }
    void operator()(const ir::shape::Union&) const { out.append("serde_json::Value"); }
};

// What planning a declaration reads besides the model.
struct DeclPlan {
    const TypeTextNames& names;
    std::unordered_set<const ir::StructField*> boxed;  // the fields that close a cycle
};

// Box<…> inside the optional, so that a missing member still reads as None.
std::string field_type(const ir::StructField& field, const DeclPlan& plan) {
    // Only the outermost optional is taken off, to put the Box beneath it: a field of shape
    // optional `Node` that closes a cycle becomes `Option<Box<Node>>`.
    const auto* optional = std::get_if<ir::shape::Optional>(&field.shape.value);
    const ir::TypeShape& held = optional ? *optional->inner : field.shape;
    auto boxed = [&](std::string& text) {
        if (!plan.boxed.contains(&field)) return append_type_text(text, held, plan.names);
        append_generic(text, plan.names.std.box,
                       [&](std::string& inner) { append_type_text(inner, held, plan.names); });
    };
    std::string ty;
    // A field that is optional both by its shape and by `is_optional` still gets a single Option,
    // since the shape's own was removed above.
    if (optional || is_optional(field))
        append_generic(ty, plan.names.std.option, boxed);
    else
        boxed(ty);
    return ty;
}

Result<StructDecl> plan_struct(std::string_view name, const ir::body::Struct& body, const Item& type_item,
                               const DeclPlan& plan) {
    StructDecl decl{std::string(name), {}};
    decl.fields.reserve(body.fields.size());
    ScopeNames field_names;
    for (const auto& ir_field : body.fields) {
        const Item field_item{"field", ir_field.name, type_item.kind, type_item.name};
        RustField field = make_rust_field(ir_field.name, field_type(ir_field, plan));
        if (is_optional(ir_field)) field.is_none = is_none_path(plan.names.std);
        if (auto claimed = claim_member(field_names, name, field, field_item); !claimed)
            return pass_on(claimed);
        decl.fields.push_back(std::move(field));
    }
    return decl;
}

// Two values of one enumeration that give one variant, described as values of `owner`, the IR item that
// declares them.
Error variant_collision(std::string_view name, std::string_view variant, const Item& holder, const Item& item,
                        const Item& owner) {
    const std::string of = describe(owner);
    return collision_error({holder.kind, holder.name, of}, {item.kind, item.name, of},
                           "enum " + std::string(name), variant);
}

Result<EnumDecl> plan_enum(std::string_view name, const std::vector<std::string>& values, const Item& owner) {
    EnumDecl decl{std::string(name), {}};
    decl.variants.reserve(values.size());
    ScopeNames variants;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string variant = enum_variant_ident(values[i], i);
        const Item value_item{"enum value", values[i]};
        if (const Item* holder = variants.take(variant, value_item))
            return std::unexpected(variant_collision(name, variant, *holder, value_item, owner));
        std::optional<std::string> rename;
        if (variant != values[i]) rename = rust_string_text(values[i]);
        decl.variants.push_back({std::move(variant), std::move(rename)});
    }
    return decl;
}

// Forms the declaration for each kind of body under an identifier already claimed. A new kind of
// body needs an overload here, or the visit does not compile.
struct DeclPlanner {
    std::string_view name;
    Item type_item;
    const DeclPlan& plan;

    Result<Decl> operator()(const ir::body::Struct& body) const {
        return plan_struct(name, body, type_item, plan);
    }
    Result<Decl> operator()(const ir::body::List& body) const {
        return ListDecl{std::string(name), std::string(plan.names.std.vec),
                        type_text(body.element, plan.names)};
    }
    Result<Decl> operator()(const ir::body::Enum& body) const {
        return plan_enum(name, body.values, type_item);
    }
    Result<Decl> operator()(const ir::body::Alias& body) const {
        // `EnumCollector` skips this case, so the enumeration has no lifted name, and asking
        // `type_text` for it would trip the assertion in `ShapeText`.
        if (const auto* values = std::get_if<ir::shape::Enum>(&body.target.value))
            return plan_enum(name, values->values, type_item);
        return AliasDecl{std::string(name), type_text(body.target, plan.names)};
    }
};

Result<void> claim_type(Claims& claims, std::string_view ident, const Item& type_item) {
    // Legality comes first, so an illegal name is reported as such and is never recorded as taken.
    if (!is_rust_identifier(ident)) return std::unexpected(illegal_name(type_item, ident));
    return claim_identifier(claims, kTypesPath, ident, type_item);
}

// What the file names itself: serde's derives, then every declared type.
Result<void> claim_type_idents(const std::vector<TypePlan>& types, Claims& claims) {
    for (std::string_view derive : kSerdeDerives) {
        auto reserved = claim_identifier(claims, kTypesPath, derive, {"serde's derive", derive});
        ZOLVA_CHECK(reserved.has_value());
    }
    for (const TypePlan& type : types)
        if (auto claimed = claim_type(claims, type.names.ident, {"type", type.name}); !claimed)
            return claimed;
    return {};
}

Result<void> plan_named_types(TypesView& view, const std::vector<TypePlan>& types, const DeclPlan& plan) {
    view.declarations.reserve(types.size());
    for (const TypePlan& type : types) {
        auto decl = std::visit(DeclPlanner{type.names.ident, {"type", type.name}, plan}, type.type.value);
        if (!decl) return pass_on(decl);
        view.declarations.push_back(std::move(*decl));
    }
    return {};
}

Result<void> plan_inline_enums(TypesView& view, const std::vector<InlineEnum>& inline_enums, Claims& claims) {
    view.inline_enums.reserve(inline_enums.size());
    for (const auto& lifted : inline_enums) {
        // Uses the same claims as the named types, so a lifted name that a declared type already
        // took fails here.
        if (auto claimed = claim_type(claims, lifted.name, lifted.item); !claimed) return claimed;
        auto decl = plan_enum(lifted.name, lifted.shape->values, lifted.item);
        if (!decl) return pass_on(decl);
        view.inline_enums.push_back(std::move(*decl));
    }
    return {};
}

// What the declarations' type expressions name: the model's own types by their identifiers, beside which
// the std names they hide are written by their paths.
TypeTextNames model_text_names(const std::vector<TypePlan>& types,
                               const std::vector<InlineEnum>& inline_enums) {
    std::vector<std::string_view> idents;
    idents.reserve(types.size());
    for (const TypePlan& type : types) idents.push_back(type.names.ident);
    TypeTextNames names = type_text_names(std_names_beside(idents), inline_enums);
    names.declared.reserve(types.size());
    for (const TypePlan& type : types) names.declared.emplace(type.name, type.names.ident);
    return names;
}

// Every declaration but a plain alias derives serde's traits; an alias of an enumeration written in place
// is declared as one.
bool derives_serde(const ir::ZolvaIR& ir, const std::vector<InlineEnum>& inline_enums) {
    // Decides whether the `use` line is written: a model holding nothing but an alias of a string
    // derives nothing, and the import would be unused.
    return !inline_enums.empty() || std::any_of(ir.types.begin(), ir.types.end(), [](const auto& entry) {
        const auto* alias = std::get_if<ir::body::Alias>(&entry.second.value);
        return !alias || std::holds_alternative<ir::shape::Enum>(alias->target.value);
    });
}

// Both members point into the IR. The name is the map's own key, which `fields_closing_cycles`
// uses to mark structs.
struct HeldStruct {
    std::string_view name;
    const std::vector<ir::StructField>* fields;
};

// The struct a shape holds by value, through optionals and aliases; none behind a list or a union.
std::optional<HeldStruct> held_struct(const ir::ZolvaIR& ir, const ir::TypeShape& shape) {
    const ir::TypeShape* at = &shape;
    // Aliases that name each other in a ring hold nothing.
    for (std::size_t aliases = 0; aliases <= ir.types.size();) {
        if (const auto* optional = std::get_if<ir::shape::Optional>(&at->value)) {
            at = &*optional->inner;
            continue;
        }
        const auto* ref = std::get_if<ir::shape::Ref>(&at->value);
        // Lists, unions, primitives and in-place enumerations stop here; a list keeps its elements
        // on the heap, so it already breaks a cycle of sizes.
        if (!ref) return std::nullopt;
        auto found = ir.types.find(ref->name);
        if (found == ir.types.end()) return std::nullopt;
        if (const auto* body = std::get_if<ir::body::Struct>(&found->second.value))
            return HeldStruct{found->first, &body->fields};
        const auto* alias = std::get_if<ir::body::Alias>(&found->second.value);
        // A named list or enumeration holds no struct by value either.
        if (!alias) return std::nullopt;
        at = &alias->target;
        ++aliases;
    }
    return std::nullopt;
}

void render_rename(std::string& out, const std::optional<std::string>& rename) {
    if (rename) render_into(out, kRename, {{"Wire", *rename}});
}

void render_struct(std::string& out, const StructDecl& decl) {
    if (decl.fields.empty()) {
        render_into(out, kEmptyStruct, {{"Name", decl.name}});
        return;
    }
    auto fields = [&](std::string& text) { render_fields(text, decl.fields); };
    render_into(out, kStruct, {{"Name", decl.name}, {"Fields", fields}});
}

void render_variant(std::string& out, const EnumVariant& variant) {
    auto rename = [&](std::string& text) { render_rename(text, variant.rename); };
    render_into(out, kVariant, {{"Rename", rename}, {"Variant", variant.ident}});
}

void render_enum(std::string& out, const EnumDecl& decl) {
    if (decl.variants.empty()) {
        render_into(out, kEmptyEnum, {{"Name", decl.name}});
        return;
    }
    auto variants = [&](std::string& text) {
        for (const auto& variant : decl.variants) render_variant(text, variant);
    };
    render_into(out, kEnum, {{"Name", decl.name}, {"Variants", variants}});
}

struct DeclText {
    std::string& out;

    void operator()(const StructDecl& decl) const { render_struct(out, decl); }
    void operator()(const EnumDecl& decl) const { render_enum(out, decl); }
    void operator()(const AliasDecl& decl) const {
        render_into(out, kAlias, {{"Name", decl.name}, {"Ty", decl.ty}});
    }
    void operator()(const ListDecl& decl) const {
        render_into(out, kList, {{"Name", decl.name}, {"Vec", decl.vec}, {"Ty", decl.ty}});
    }
};

void render_decl(std::string& out, const Decl& decl) { std::visit(DeclText{out}, decl); }

}  // namespace

RustField make_rust_field(std::string_view wire_name, std::string ty) {
    std::string ident = rust_ident(wire_name);
    std::optional<std::string> rename;
    // `userName` becomes `user_name` and keeps its wire name in a rename, `email` needs none, and
    // `type` becomes `r#type`, which differs as text and so gets one too. `is_none` stays empty
    // for the caller to set.
    if (ident != wire_name) rename = rust_string_text(wire_name);
    return {std::move(ident), std::move(ty), std::move(rename), {}};
}

Result<void> claim_member(ScopeNames& names, std::string_view struct_name, const RustField& field,
                          const Item& item) {
    if (!is_rust_identifier(field.ident)) return std::unexpected(illegal_name(item, field.ident));
    if (const Item* holder = names.take(field.ident, item))
        return std::unexpected(
            collision_error(*holder, item, "struct " + std::string(struct_name), field.ident));
    return {};
}

void render_fields(std::string& out, const std::vector<RustField>& fields) {
    for (const auto& field : fields) {
        auto rename = [&](std::string& text) { render_rename(text, field.rename); };
        auto skip_none = [&](std::string& text) {
            if (!field.is_none.empty()) render_into(text, kSkipNone, {{"IsNone", field.is_none}});
        };
        render_into(out, kField,
                    {{"Rename", rename}, {"SkipNone", skip_none}, {"Ident", field.ident}, {"Ty", field.ty}});
    }
}

std::string_view primitive_text(ir::Primitive primitive, const StdNames& names) {
    switch (primitive.kind) {
        case ir::Primitive::Integer:
            return "i64";
        case ir::Primitive::Number:
            return "f64";
        case ir::Primitive::Boolean:
            return "bool";
        case ir::Primitive::String:
            // The one primitive whose Rust name a declared type can take, hence the name from
            // `names`, which may be a path.
            return names.string;
    }
    // A kind without a case above would be undefined behaviour here, so a new primitive needs its
    // own line.
    std::unreachable();
}

std::vector<TypePlan> type_records(const ir::ZolvaIR& ir) {
    return type_plans(
        ir, [](const std::string& name, const ir::NamedType&) { return TypeNames{rust_type_ident(name)}; });
}

std::vector<InlineEnum> collect_inline_enums(const std::vector<TypePlan>& types) {
    EnumCollector collector;
    for (const TypePlan& type : types) collector.walk_type(type.name, type.names.ident, type.type);
    return std::move(collector.found);
}

TypeTextNames type_text_names(const StdNames& std_names, const std::vector<InlineEnum>& inline_enums) {
    TypeTextNames names{std_names};
    names.inline_enums.reserve(inline_enums.size());
    for (const auto& lifted : inline_enums) names.inline_enums.emplace(lifted.shape, lifted.name);
    return names;
}

void append_type_text(std::string& out, const ir::TypeShape& shape, const TypeTextNames& names) {
    std::visit(ShapeText{names, out}, shape.value);
}

std::string type_text(const ir::TypeShape& shape, const TypeTextNames& names) {
    std::string out;
    append_type_text(out, shape, names);
    return out;
}

std::unordered_set<const ir::StructField*> fields_closing_cycles(const ir::ZolvaIR& ir) {
    // A struct without a mark has not been visited, Open means it is on the current path, and Done
    // means all its fields have been followed.
    enum class Mark { Open, Done };
    std::unordered_map<std::string_view, Mark> marks;
    std::unordered_set<const ir::StructField*> closing;
    struct Frame {
        HeldStruct held;
        // The index of the field to look at next, so that a struct resumes where it left off after
        // a nested one is finished.
        std::size_t next = 0;
    };
    for (const auto& [type_name, named] : ir.types) {
        const auto* body = std::get_if<ir::body::Struct>(&named.value);
        if (!body || marks.contains(type_name)) continue;
        marks.emplace(type_name, Mark::Open);
        std::vector<Frame> stack{{HeldStruct{type_name, &body->fields}}};
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.held.fields->size()) {
                marks[top.held.name] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // The index advances before the push below, which may move the frames and leave `top`
            // dangling; `field` refers to the IR and stays valid.
            const ir::StructField& field = (*top.held.fields)[top.next++];
            auto held = held_struct(ir, field.shape);
            if (!held) continue;
            // Reaching an Open struct closes a cycle. If A holds B and B holds A, starting at A
            // marks B's field alone, and one Box is enough to give both a finite size. Reaching a
            // Done struct closes none, as its whole subtree was left without finding the current
            // path.
            auto [mark, fresh] = marks.try_emplace(held->name, Mark::Open);
            if (fresh)
                stack.push_back({*held});
            else if (mark->second == Mark::Open)
                closing.insert(&field);
        }
    }
    return closing;
}

// The inline enumerations are collected in a pass of their own, so that every declaration is planned
// knowing every name.
Result<TypesView> plan_types(const ir::ZolvaIR& ir) {
    Claims claims;
    const std::vector<TypePlan> types = type_records(ir);
    if (auto claimed = claim_type_idents(types, claims); !claimed) return pass_on(claimed);
    std::vector<InlineEnum> inline_enums = collect_inline_enums(types);
    const TypeTextNames names = model_text_names(types, inline_enums);
    DeclPlan plan{names, fields_closing_cycles(ir)};
    TypesView view;
    if (auto planned = plan_named_types(view, types, plan); !planned) return pass_on(planned);
    if (auto planned = plan_inline_enums(view, inline_enums, claims); !planned) return pass_on(planned);
    if (derives_serde(ir, inline_enums)) view.uses.push_back(serde_use());
    return view;
}

// Declarations are separated by an empty line.
std::string render_types(const TypesView& view) {
    auto uses = [&](std::string& text) { render_uses(text, view.uses); };
    auto declarations = [&](std::string& text) { join_into(text, view.declarations, "\n", render_decl); };
    auto inline_enums = [&](std::string& text) { join_into(text, view.inline_enums, "\n", render_enum); };
    return render(
        kTypesFile,
        {{"Banner", kBanner}, {"Uses", uses}, {"Declarations", declarations}, {"InlineEnums", inline_enums}});
}

}  // namespace zolva::emit::rust
