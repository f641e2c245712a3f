#include "emit/python/fields.hpp"

#include <algorithm>

#include "emit/render.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kModelConfig = R"py(
model_config = ConfigDict({{Config}})
)py";

constexpr std::string_view kField = R"py(
{{Ident}}: {{Type}}
)py";

constexpr std::string_view kOptionalField = R"py(
{{Ident}}: {{Type}} = None
)py";

constexpr std::string_view kAliasedField = R"py(
{{Ident}}: {{Type}} = Field(validation_alias="{{Wire}}", serialization_alias="{{Wire}}")
)py";

constexpr std::string_view kOptionalAliasedField = R"py(
{{Ident}}: {{Type}} = Field(default=None, validation_alias="{{Wire}}", serialization_alias="{{Wire}}")
)py";

void render_field(std::string& out, const FieldView& field) {
    if (!field.wire) {
        render_into(out, field.optional ? kOptionalField : kField,
                    {{"Ident", field.ident}, {"Type", field.type}});
        return;
    }
    render_into(out, field.optional ? kOptionalAliasedField : kAliasedField,
                {{"Ident", field.ident}, {"Type", field.type}, {"Wire", *field.wire}});
}

}  // namespace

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
