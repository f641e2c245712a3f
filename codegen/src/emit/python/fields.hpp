#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::emit::python {

// A model field, or a member of a context data class.
struct FieldView {
    std::string_view ident;
    std::string type;
    bool optional = false;            // declared with "= None"
    std::optional<std::string> wire;  // the escaped IR name, when it is not `ident`
};

// The arguments of `ConfigDict` for a class with these fields; empty when it needs none.
std::string_view model_config(const std::vector<FieldView>& fields);

// The lines of a class body that declare its fields, below its `model_config` when it has one.
void render_fields(std::string& out, std::string_view config, const std::vector<FieldView>& fields);

}  // namespace zolva::emit::python
