/*
 * Writes the field lines of a pydantic class body. model_config decides from the fields which
 * `ConfigDict` arguments the class needs, and render_fields writes that line and then the fields
 * in the given order.
 */
#include "emit/python/fields.hpp"

#include <algorithm>

#include "emit/inline_template.hpp"
#include "emit/render.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kModelConfig = R"py(
model_config = ConfigDict({{Config}})
)py";

constexpr InlineTemplate<2> kField{R"py(
{{Ident}}: {{Type}}
)py",
                                   {"Ident", "Type"}};

constexpr InlineTemplate<2> kOptionalField{R"py(
{{Ident}}: {{Type}} = None
)py",
                                           {"Ident", "Type"}};

constexpr InlineTemplate<3> kAliasedField{R"py(
{{Ident}}: {{Type}} = Field(validation_alias="{{Wire}}", serialization_alias="{{Wire}}")
)py",
                                          {"Ident", "Type", "Wire"}};

// The call to `Field` takes the place after the equals sign, so the None default has to go inside
// it.
constexpr InlineTemplate<3> kOptionalAliasedField{R"py(
{{Ident}}: {{Type}} = Field(default=None, validation_alias="{{Wire}}", serialization_alias="{{Wire}}")
)py",
                                                  {"Ident", "Type", "Wire"}};

void render_field(std::string& out, const FieldView& field) {
    // Two independent choices, alias and default, select one of four templates.
    if (!field.wire) {
        (field.optional ? kOptionalField : kField).write(out, field.ident, field.type);
        return;
    }
    (field.optional ? kOptionalAliasedField : kAliasedField).write(out, field.ident, field.type, *field.wire);
}

}  // namespace

// `populate_by_name` lets a renamed field be set by its Python identifier as well as by its alias.
// Pydantic reserves names that start with `model_`, so such a field, say `model_id`, also clears
// the protected namespaces.
std::string_view model_config(const std::vector<FieldView>& fields) {
    auto renamed = [](const FieldView& field) { return field.wire.has_value(); };
    if (std::none_of(fields.begin(), fields.end(), renamed)) return "";
    auto protected_name = [](const FieldView& field) { return field.ident.starts_with("model_"); };
    if (std::any_of(fields.begin(), fields.end(), protected_name))
        return "populate_by_name=True, protected_namespaces=()";
    return "populate_by_name=True";
}

void render_fields(std::string& out, std::string_view config, const std::vector<FieldView>& fields) {
    if (!config.empty()) render_into(out, kModelConfig, {{"Config", config}});
    for (const auto& field : fields) render_field(out, field);
}

}  // namespace zolva::emit::python
