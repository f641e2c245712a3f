/*
 * Pairs module paths with the names they bring in, then writes each pair through one template, in
 * the order given, appending to the caller's text.
 */
#include "emit/rust/uses.hpp"

#include <utility>

#include "emit/render.hpp"
#include "join.hpp"

namespace zolva::emit::rust {

namespace {

constexpr std::string_view kUse = R"rs(
use {{Module}}::{{Names}};

)rs";

constexpr std::array<std::string_view, 2> kKernelNames{"ZolvaClient", "ZolvaError"};

// The names are copied but `module` stays a view, so its text must outlive the line; the callers
// here pass literals.
template <std::size_t N>
UseLine use_of(std::string_view module, const std::array<std::string_view, N>& names) {
    return {module, std::vector<std::string>(names.begin(), names.end())};
}

// A `single` line needs at least one name for front(). Without `single` even one name keeps its
// braces: {"A"} gives {A}.
void render_names(std::string& out, const UseLine& use) {
    if (use.single) {
        out.append(use.names.front());
        return;
    }
    out.append(1, '{');
    join_into(out, use.names, ", ");
    out.append(1, '}');
}

}  // namespace

UseLine serde_use() { return use_of("serde", kSerdeDerives); }
UseLine kernel_use() { return use_of("zolva_rust", kKernelNames); }
UseLine value_use() { return {.module = "serde_json", .names = {std::string(kValueName)}, .single = true}; }
UseLine models_use(std::vector<std::string> idents) { return {"crate::types", std::move(idents)}; }

void render_uses(std::string& out, const std::vector<UseLine>& uses) {
    for (const auto& use : uses) {
        auto names = [&](std::string& text) { render_names(text, use); };
        render_into(out, kUse, {{"Module", use.module}, {"Names", names}});
    }
}

}  // namespace zolva::emit::rust
