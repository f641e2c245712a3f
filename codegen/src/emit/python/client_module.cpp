#include "emit/python/client_module.hpp"

#include <algorithm>
#include <utility>

#include "emit/banner.hpp"
#include "emit/inline_template.hpp"
#include "emit/python/naming.hpp"
#include "emit/python/requests.hpp"
#include "emit/python/type_printer.hpp"
#include "emit/render.hpp"
#include "join.hpp"

namespace zolva::emit::python {

namespace {

// The `annotations` import keeps Python from evaluating the method signatures at import. They name
// data classes that are defined further down, so without it an unquoted `Callable[[...], None]`
// would raise a NameError.
constexpr std::string_view kClientModule = R"py(
# {{Banner}}

from __future__ import annotations

{{Head}}


{{UnsetDefault}}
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

// Written once for all groups that have a parameter the caller may leave out.
constexpr std::string_view kUnsetDefault = R"py(
class {{UnsetClass}}:
    """The default of a group parameter the caller may leave out, which the request then leaves out too."""


{{Unset}} = {{UnsetClass}}()


def {{Passed}}(params: dict[str, Any]) -> dict[str, Any]:
    """The parameters the caller passed, None included."""
    return {name: value for name, value in params.items() if value is not {{Unset}}}


)py";

constexpr std::string_view kBindingNote =
    "Built from frontends/zolva-rust with `maturin develop --features pyo3`.";

// The subscription hands the callback the same model the fetch returns.
constexpr InlineTemplate<6> kContextMethods{
    R"py(
def {{Fetch}}(self{{ParamSig}}) -> "{{Class}}":
    raw = self._inner.fetch_context("{{Context}}", {{ParamDict}})
    return {{Class}}(**raw)
def {{Subscribe}}(self{{ParamSig}},
                                   callback: Callable[[{{Class}}], None]) -> PyContextSubscription:
    def deliver(raw: dict[str, Any]) -> None:
        callback({{Class}}(**raw))
    return self._inner.subscribe_context("{{Context}}", {{ParamDict}}, deliver)
)py",
    {"Fetch", "Subscribe", "ParamSig", "Class", "Context", "ParamDict"}};

// `Name` is the IR name sent to the kernel, while `Method` is the Python name that callers use;
// the two may differ.
constexpr InlineTemplate<6> kCallMethod{
    R"py(
def {{Method}}(self{{InputSig}}) -> {{ReturnType}}:
    raw = self._inner.call("{{Name}}", {{CallArgs}})
    return {{ReturnExpr}}
)py",
    {"Method", "InputSig", "ReturnType", "Name", "CallArgs", "ReturnExpr"}};

constexpr std::string_view kDataClass = R"py(
class {{Class}}(BaseModel):
    """Bundled return of {{Fetch}}."""
    {{Members}}
)py";

// The docstring alone is a valid class body, so a group without members needs no `pass`.
constexpr std::string_view kEmptyDataClass = R"py(
class {{Class}}(BaseModel):
    """Bundled return of {{Fetch}}."""

)py";

// The class of a type at `place`, formed with the records; an undeclared type's is formed here.
std::string class_at(const PackagePlan& plan, std::size_t place, std::string_view type) {
    if (place == kUndeclared) return python_class_name(type);
    return plan.types[place].names.pascal;
}

std::size_t output_place(const PackagePlan& plan, const ir::ZolvaFunction& function) {
    return type_place(plan.index, function.output);
}

// What client.py imports from pydantic itself.
std::vector<std::string_view> client_pydantic(const PackagePlan& plan) {
    std::vector<std::string_view> imported;
    if (!plan.groups.empty()) imported.emplace_back("BaseModel");
    if (std::ranges::any_of(plan.groups, [](const GroupPlan& group) { return group.names.renamed; }))
        imported.insert(imported.end(), {"ConfigDict", "Field"});
    if (std::ranges::any_of(plan.calls, [&](const CallPlan& call) {
            return needs_adapter(plan.types, function_types(call.function, plan.index));
        }))
        imported.emplace_back("TypeAdapter");
    return imported;
}

// The types client.py names, in model order: the inputs and outputs of its call methods, the members of
// its data classes.
std::vector<std::string_view> imported_types(const PackagePlan& plan) {
    std::vector<bool> used(plan.types.size(), false);
    auto use = [&](std::size_t type) {
        if (type != kUndeclared) used[type] = true;
    };
    for (const CallPlan& call : plan.calls) {
        const FunctionTypes places = function_types(call.function, plan.index);
        use(places.input);
        use(places.output);
    }
    for (const GroupPlan& group : plan.groups)
        for (const MemberName& member : group.names.members) use(output_place(plan, member.function));
    std::vector<std::string_view> imported;
    for (std::size_t i = 0; i < plan.types.size(); ++i)
        if (used[i]) imported.push_back(plan.types[i].names.pascal);
    return imported;
}

CallView call_view(const PackagePlan& plan, const Dumped& dumped, const CallPlan& call) {
    const ir::ZolvaFunction& function = call.function;
    const FunctionTypes places = function_types(function, plan.index);
    const std::string out = class_at(plan, places.output, function.output);
    CallView view{.method = call.names.method,
                  .name = python_string_body(function.name),
                  .call_args = "{}",
                  .return_type = out};
    if (ir::takes_input(function)) {
        const std::string* named = ir::named_input(function);
        const std::string input = named ? class_at(plan, places.input, *named) : "dict[str, Any]";
        view.input_sig = ", args: " + input;
        view.call_args = call_args(plan.types, dumped, function, places, input);
    }
    if (function.output_nullable) view.return_type += kNoneSuffix;
    view.return_expr = return_expr(plan.types, function, places, out);
    return view;
}

// Parameters become keyword-only when one of them has a default, so that required ones may follow it.
std::string param_sig(const GroupPlan& group) {
    std::string sig = leaves_out_params(group.group) ? ", *" : "";
    for (const ParamName& param : group.names.params) {
        sig.append(", ").append(param.ident).append(": ").append(primitive_type(param.param.type));
        if (!param.param.required) sig.append(" | None | ").append(kUnsetClass).append(" = ").append(kUnset);
    }
    return sig;
}

// The parameters by their IR names; those the caller may leave out are dropped while still at their
// default.
std::string param_dict(const GroupPlan& group) {
    const bool leaves_out = leaves_out_params(group.group);
    std::string dict = leaves_out ? std::string(kPassedParams) + "({" : "{";
    join_into(dict, group.names.params, ", ", [](std::string& text, const ParamName& param) {
        text += '"';
        append_python_string_body(text, param.name);
        text.append("\": ").append(param.ident);
    });
    dict += leaves_out ? "})" : "}";
    return dict;
}

ContextMethodsView context_methods_view(const GroupPlan& group) {
    return {.fetch = group.names.fetch,
            .subscribe = group.names.subscribe,
            .data = group.names.data,
            .name = python_string_body(group.name),
            .param_sig = param_sig(group),
            .param_dict = param_dict(group)};
}

FieldView member_view(const PackagePlan& plan, const MemberName& member) {
    const ir::ZolvaFunction& function = member.function;
    std::string type = class_at(plan, output_place(plan, function), function.output);
    if (function.output_nullable) type += kNoneSuffix;
    return {.ident = member.ident, .type = std::move(type), .wire = wire_name(function.name, member.ident)};
}

DataClassView data_class_view(const PackagePlan& plan, const GroupPlan& group) {
    DataClassView view{.data = group.names.data, .fetch = group.names.fetch};
    view.members.reserve(group.names.members.size());
    for (const MemberName& member : group.names.members) view.members.push_back(member_view(plan, member));
    view.config = model_config(view.members);
    return view;
}

void render_context_methods(std::string& out, const ContextMethodsView& context) {
    kContextMethods.write(out, context.fetch, context.subscribe, context.param_sig, context.data,
                          context.name, context.param_dict);
}

void render_call_method(std::string& out, const CallView& call) {
    // Here too the order is that of the template's name list, which differs from the order of
    // CallView's fields.
    kCallMethod.write(out, call.method, call.input_sig, call.return_type, call.name, call.call_args,
                      call.return_expr);
}

void render_data_class(std::string& out, const DataClassView& data) {
    if (data.members.empty()) {
        render_into(out, kEmptyDataClass, {{"Class", data.data}, {"Fetch", data.fetch}});
        return;
    }
    auto members = [&](std::string& text) { render_fields(text, data.config, data.members); };
    render_into(out, kDataClass, {{"Class", data.data}, {"Fetch", data.fetch}, {"Members", members}});
}

void render_unset_default(std::string& out, const ClientView& view) {
    if (!view.declares_unset) return;
    render_into(out, kUnsetDefault,
                {{"UnsetClass", kUnsetClass}, {"Unset", kUnset}, {"Passed", kPassedParams}});
}

}  // namespace

HeadView client_head(const PackagePlan& plan) {
    const bool has_groups = !plan.groups.empty();
    HeadView head{.exports = {kClientClass}};
    head.exports.reserve(1 + plan.groups.size());
    for (const GroupPlan& group : plan.groups) head.exports.push_back(group.names.data);
    std::vector<ImportView> standard;
    if (has_groups) standard.push_back(inline_import("collections.abc", {"Callable"}));
    standard.push_back(inline_import("typing", {"Any"}));
    head.groups.push_back(std::move(standard));
    if (auto pydantic = client_pydantic(plan); !pydantic.empty())
        head.groups.push_back({inline_import("pydantic", std::move(pydantic))});
    std::vector<std::string_view> binding{"PyZolvaClient"};
    if (has_groups) binding.emplace_back("PyContextSubscription");
    ImportView kernel = inline_import("zolva_rust", std::move(binding));
    kernel.note = kBindingNote;
    head.groups.push_back({std::move(kernel)});
    if (auto imported = imported_types(plan); !imported.empty())
        head.groups.push_back({listed_import(".types", std::move(imported))});
    return head;
}

ClientView client_view(const PackagePlan& plan, HeadView head) {
    ClientView view{.head = std::move(head)};
    view.declares_unset = std::ranges::any_of(
        plan.groups, [](const GroupPlan& group) { return leaves_out_params(group.group); });
    view.context_methods.reserve(plan.groups.size());
    view.data_classes.reserve(plan.groups.size());
    for (const GroupPlan& group : plan.groups) {
        view.context_methods.push_back(context_methods_view(group));
        view.data_classes.push_back(data_class_view(plan, group));
    }
    const Dumped dumped = dumped_inputs(plan.types, plan.index);
    view.calls.reserve(plan.calls.size());
    for (const CallPlan& call : plan.calls) view.calls.push_back(call_view(plan, dumped, call));
    return view;
}

// Items are separated by an empty line.
std::string render_client_module(const ClientView& view) {
    auto head = [&](std::string& out) { render_head(out, view.head); };
    auto unset_default = [&](std::string& out) { render_unset_default(out, view); };
    auto context_methods = [&](std::string& out) {
        join_into(out, view.context_methods, "\n", render_context_methods);
    };
    auto call_methods = [&](std::string& out) { join_into(out, view.calls, "\n", render_call_method); };
    auto data_classes = [&](std::string& out) { join_into(out, view.data_classes, "\n", render_data_class); };
    return render(kClientModule, {{"Banner", kBanner},
                                  {"Head", head},
                                  {"UnsetDefault", unset_default},
                                  {"Client", kClientClass},
                                  {"ContextMethods", context_methods},
                                  {"CallMethods", call_methods},
                                  {"DataClasses", data_classes}});
}

}  // namespace zolva::emit::python
