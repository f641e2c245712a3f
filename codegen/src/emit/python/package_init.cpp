/*
 * Builds the package's `__init__.py`: `init_head` gathers the exported names with the imports that
 * supply them, and `render_package_init` writes that head below the banner.
 */
#include "emit/python/package_init.hpp"

#include "emit/banner.hpp"
#include "emit/render.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kInit = R"py(
# {{Banner}}

{{Head}}
)py";

}  // namespace

HeadView init_head(const PackagePlan& plan) {
    HeadView head{.exports = {kClientClass}};
    std::vector<std::string_view> type_classes;
    type_classes.reserve(plan.types.size());
    for (const TypePlan& type : plan.types) type_classes.push_back(type.names.pascal);
    head.exports.insert(head.exports.end(), type_classes.begin(), type_classes.end());
    std::vector<ImportView> imports{inline_import(".client", {kClientClass})};
    // The move empties `type_classes`, so the copy into the exports has to come earlier. A model
    // without types imports from `.client` alone, since Python has no import of an empty list.
    if (!type_classes.empty()) imports.push_back(listed_import(".types", std::move(type_classes)));
    head.groups.push_back(std::move(imports));
    return head;
}

std::string render_package_init(const HeadView& head) {
    auto head_lines = [&](std::string& out) { render_head(out, head); };
    return render(kInit, {{"Banner", kBanner}, {"Head", head_lines}});
}

}  // namespace zolva::emit::python
