#include "emit/python/client_module.hpp"

#include <algorithm>
#include <utility>

#include "emit/banner.hpp"
#include "emit/python/naming.hpp"
#include "emit/python/requests.hpp"
#include "emit/python/type_printer.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kClientModule = R"py(
# {{Banner}}

from __future__ import annotations

{{Head}}


class {{Client}}:
    """Typed Python facade over the PyO3 zolva-rust kernel."""

    def __init__(self, base_url: str, *, session: bool = False,
                 csrf_cookie_name: str = "csrftoken",
                 csrf_header_name: str = "X-CSRFToken") -> None:
        self._inner = PyZolvaClient(
            base_url,
            session=session,
            csrf_cookie_name=csrf_cookie_name,
            csrf_header_name=csrf_header_name,
        )

    {{ContextMethods}}

    {{CallMethods}}

    def invalidate(self, context: str) -> None:
        self._inner.invalidate(context)

    def invalidate_scoped(self, context: str, params: dict[str, Any]) -> None:
        self._inner.invalidate_scoped(context, params)


# ── Context data shapes (per-context bundle) ──────────────────────────────

{{DataClasses}}
)py";

constexpr std::string_view kBindingNote =
    "Built from frontends/zolva-rust with `maturin develop --features pyo3`.";

// The subscription hands the callback the same model the fetch returns.
constexpr std::string_view kContextMethods = R"py(
def {{Fetch}}(self{{ParamSig}}) -> "{{Class}}":
    raw = self._inner.fetch_context("{{Context}}", {{ParamDict}})
    return {{Class}}(**raw)
def {{Subscribe}}(self{{ParamSig}},
                                   callback: Callable[[{{Class}}], None]) -> PyContextSubscription:
    def deliver(raw: dict[str, Any]) -> None:
        callback({{Class}}(**raw))
    return self._inner.subscribe_context("{{Context}}", {{ParamDict}}, deliver)
)py";

constexpr std::string_view kCallMethod = R"py(
def {{Method}}(self{{InputSig}}) -> {{ReturnType}}:
    raw = self._inner.call("{{Name}}", {{CallArgs}})
    return {{ReturnExpr}}
)py";

constexpr std::string_view kDataClass = R"py(
class {{Class}}(BaseModel):
    """Bundled return of {{Fetch}}."""
    {{Members}}
)py";

constexpr std::string_view kEmptyDataClass = R"py(
class {{Class}}(BaseModel):
    """Bundled return of {{Fetch}}."""

)py";

// What client.py imports from pydantic itself.
std::vector<std::string> client_pydantic(const ir::ZolvaIR& ir, const MembersByContext& members) {
    std::vector<std::string> names;
    if (!ir.contexts.empty()) names.emplace_back("BaseModel");
    for (const auto& [name, context] : ir.contexts) {
        auto group = members_of(members, name);
        if (std::any_of(group.begin(), group.end(), [](const auto* f) { return is_renamed_member(*f); })) {
            names.insert(names.end(), {"ConfigDict", "Field"});
            break;
        }
    }
    auto adapted = [&](const ir::ZolvaFunction& f) { return needs_adapter(ir.types, f); };
    if (std::any_of(ir.functions.begin(), ir.functions.end(), adapted)) names.emplace_back("TypeAdapter");
    return names;
}

// The types client.py names: the inputs and outputs of its call methods, the members of its data classes.
NameSet client_types(const ir::ZolvaIR& ir, const MembersByContext& members) {
    NameSet used;
    for (const auto& function : ir.functions) {
        if (!has_call_module(function)) continue;
        if (const std::string* input = ir::named_input(function)) used.insert(*input);
        used.insert(function.output);
    }
    for (const auto& [name, context] : ir.contexts)
        for (const ir::ZolvaFunction* member : members_of(members, name)) used.insert(member->output);
    return used;
}

// The types client.py names, in model order.
std::vector<std::string> imported_types(const ir::ZolvaIR& ir, const MembersByContext& members,
                                        const std::vector<TypeNames>& names) {
    NameSet used = client_types(ir, members);
    std::vector<std::string> imported;
    auto type = names.begin();
    for (const auto& entry : ir.types) {
        if (used.contains(entry.first)) imported.push_back(type->pascal);
        ++type;
    }
    return imported;
}

CallView call_view(const ir::NameMap<ir::NamedType>& types, const Dumped& dumped,
                   const ir::ZolvaFunction& function, std::string method) {
    std::string out = python_class_name(function.output);
    CallView view{std::move(method), "", python_string_body(function.name), "{}", out, ""};
    if (ir::takes_input(function)) {
        const std::string* named = ir::named_input(function);
        std::string input = named ? python_class_name(*named) : "dict[str, Any]";
        view.input_sig = ", args: " + input;
        view.call_args = call_args(types, dumped, function, input);
    }
    if (function.output_nullable) view.return_type += kNoneSuffix;
    view.return_expr = return_expr(types, function, out);
    return view;
}

std::vector<CallView> call_views(const ir::ZolvaIR& ir, const std::vector<std::string>& methods) {
    Dumped dumped = dumped_inputs(ir.types);
    std::vector<CallView> calls;
    calls.reserve(methods.size());
    auto method = methods.begin();
    for (const auto& function : ir.functions)
        if (has_call_module(function)) calls.push_back(call_view(ir.types, dumped, function, *method++));
    return calls;
}

// Parameters become keyword-only when one of them has a default, so that required ones may follow it.
std::string param_sig(const ir::ZolvaContext& context, const std::vector<std::string>& idents) {
    if (context.params.empty()) return "";
    bool keyword_only = std::any_of(context.params.begin(), context.params.end(),
                                    [](const auto& entry) { return !entry.second.required; });
    std::string sig = keyword_only ? ", *" : "";
    auto ident = idents.begin();
    for (const auto& [name, param] : context.params) {
        sig.append(", ").append(*ident++).append(": ").append(primitive_type(param.type));
        if (!param.required) sig += " | None = None";
    }
    return sig;
}

std::string param_dict(const ir::ZolvaContext& context, const std::vector<std::string>& idents) {
    std::string dict = "{";
    auto ident = idents.begin();
    for (const auto& [name, param] : context.params) {
        if (dict.size() > 1) dict += ", ";
        dict.append("\"").append(python_string_body(name)).append("\": ").append(*ident++);
    }
    dict += '}';
    return dict;
}

std::vector<FieldView> member_views(std::span<const ir::ZolvaFunction* const> members,
                                    const std::vector<std::string>& idents) {
    std::vector<FieldView> views;
    views.reserve(members.size());
    auto ident = idents.begin();
    for (const ir::ZolvaFunction* function : members) {
        std::string type = python_class_name(function->output);
        if (function->output_nullable) type += kNoneSuffix;
        auto wire = wire_name(function->name, *ident);
        views.push_back({*ident++, std::move(type), false, std::move(wire)});
    }
    return views;
}

ContextView context_view(const std::string& name, const ir::ZolvaContext& context,
                         const MembersByContext& members, const ContextNames& names) {
    ContextView view{python_string_body(name),
                     names.group,
                     param_sig(context, names.params),
                     param_dict(context, names.params),
                     {},
                     member_views(members_of(members, name), names.members)};
    view.config = model_config(view.members);
    return view;
}

void render_context_methods(std::string& out, const ContextView& context) {
    render_into(out, kContextMethods,
                {{"Fetch", context.names.fetch},
                 {"Subscribe", context.names.subscribe},
                 {"ParamSig", context.param_sig},
                 {"Class", context.names.data},
                 {"Context", context.name},
                 {"ParamDict", context.param_dict}});
}

void render_call_method(std::string& out, const CallView& call) {
    render_into(out, kCallMethod,
                {{"Method", call.method},
                 {"InputSig", call.input_sig},
                 {"ReturnType", call.return_type},
                 {"Name", call.name},
                 {"CallArgs", call.call_args},
                 {"ReturnExpr", call.return_expr}});
}

void render_data_class(std::string& out, const ContextView& context) {
    if (context.members.empty()) {
        render_into(out, kEmptyDataClass, {{"Class", context.names.data}, {"Fetch", context.names.fetch}});
        return;
    }
    auto members = [&](std::string& text) { render_fields(text, context.config, context.members); };
    render_into(out, kDataClass,
                {{"Class", context.names.data}, {"Fetch", context.names.fetch}, {"Members", members}});
}

// Renders every item, with a line break between two.
template <typename Items, typename Render>
void render_separated(std::string& out, const Items& items, Render render_item) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += '\n';
        render_item(out, items[i]);
    }
}

}  // namespace

HeadView client_head(const ir::ZolvaIR& ir, const MembersByContext& members) {
    bool has_groups = !ir.contexts.empty();
    HeadView head{{std::string(kClientClass)}, {}};
    std::vector<ImportView> standard;
    if (has_groups) standard.push_back(inline_import("collections.abc", {"Callable"}));
    standard.push_back(inline_import("typing", {"Any"}));
    head.groups.push_back(std::move(standard));
    if (auto pydantic = client_pydantic(ir, members); !pydantic.empty())
        head.groups.push_back({inline_import("pydantic", std::move(pydantic))});
    std::vector<std::string> binding{"PyZolvaClient"};
    if (has_groups) binding.emplace_back("PyContextSubscription");
    ImportView kernel = inline_import("zolva_rust", std::move(binding));
    kernel.note = kBindingNote;
    head.groups.push_back({std::move(kernel)});
    return head;
}

ClientView client_view(HeadView head, const ir::ZolvaIR& ir, const MembersByContext& members,
                       const ModelNames& names) {
    ClientView view{std::move(head), {}, call_views(ir, names.calls)};
    if (auto imported = imported_types(ir, members, names.types); !imported.empty())
        view.head.groups.push_back({listed_import(".types", std::move(imported))});
    view.contexts.reserve(ir.contexts.size());
    auto context_names = names.contexts.begin();
    for (const auto& [name, context] : ir.contexts) {
        view.head.exports.push_back(context_names->group.data);
        view.contexts.push_back(context_view(name, context, members, *context_names++));
    }
    return view;
}

std::string render_client_module(const ClientView& view) {
    auto head = [&](std::string& out) { render_head(out, view.head); };
    auto context_methods = [&](std::string& out) {
        render_separated(out, view.contexts, render_context_methods);
    };
    auto call_methods = [&](std::string& out) { render_separated(out, view.calls, render_call_method); };
    auto data_classes = [&](std::string& out) { render_separated(out, view.contexts, render_data_class); };
    return render(kClientModule, {{"Banner", kBanner},
                                  {"Head", head},
                                  {"Client", kClientClass},
                                  {"ContextMethods", context_methods},
                                  {"CallMethods", call_methods},
                                  {"DataClasses", data_classes}});
}

}  // namespace zolva::emit::python
