#include "emit/python/client_module.hpp"

#include <algorithm>
#include <utility>

#include "emit/banner.hpp"
#include "emit/inline_template.hpp"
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

constexpr std::string_view kEmptyDataClass = R"py(
class {{Class}}(BaseModel):
    """Bundled return of {{Fetch}}."""

)py";

// Where the function's input and output stand among the types; `typed` holds them in model order.
const FunctionTypes& typed_of(const ir::ZolvaIR& ir, const std::vector<FunctionTypes>& typed,
                              const ir::ZolvaFunction& function) {
    return typed[static_cast<std::size_t>(&function - ir.functions.data())];
}

// What client.py imports from pydantic itself.
std::vector<std::string_view> client_pydantic(const ir::ZolvaIR& ir, const std::vector<FunctionTypes>& typed,
                                              const ModelNames& names) {
    std::vector<std::string_view> imported;
    if (!ir.contexts.empty()) imported.emplace_back("BaseModel");
    if (std::ranges::any_of(names.contexts, &ContextNames::renamed))
        imported.insert(imported.end(), {"ConfigDict", "Field"});
    for (std::size_t i = 0; i < ir.functions.size(); ++i)
        if (needs_adapter(ir.types, ir.functions[i], typed[i])) {
            imported.emplace_back("TypeAdapter");
            break;
        }
    return imported;
}

// The types client.py names, in model order: the inputs and outputs of its call methods, the members of
// its data classes.
std::vector<std::string_view> imported_types(const ir::ZolvaIR& ir, const GroupMembers& groups,
                                             const std::vector<FunctionTypes>& typed,
                                             const std::vector<TypeNames>& names) {
    std::vector<bool> used(names.size(), false);
    auto use = [&](std::size_t type) {
        if (type != kUndeclared) used[type] = true;
    };
    for (std::size_t i = 0; i < ir.functions.size(); ++i) {
        if (!has_call_module(ir.functions[i])) continue;
        use(typed[i].input);
        use(typed[i].output);
    }
    for (const auto& members : groups)
        for (const ir::ZolvaFunction* member : members) use(typed_of(ir, typed, *member).output);
    std::vector<std::string_view> imported;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (used[i]) imported.push_back(names[i].pascal);
    return imported;
}

// The class of a type, formed with the model's names; an undeclared type's is formed here.
std::string class_name(const ClientView& view, std::size_t place, const std::string& type) {
    if (place == kUndeclared) return python_class_name(type);
    return view.names->types[place].pascal;
}

CallView call_view(const ClientView& client, const ir::ZolvaFunction& function, std::string_view method) {
    const ir::NameMap<ir::NamedType>& types = client.ir->types;
    const FunctionTypes& places = typed_of(*client.ir, *client.typed, function);
    std::string out = class_name(client, places.output, function.output);
    CallView view{method, "", python_string_body(function.name), "{}", out, ""};
    if (ir::takes_input(function)) {
        const std::string* named = ir::named_input(function);
        std::string input = named ? class_name(client, places.input, *named) : "dict[str, Any]";
        view.input_sig = ", args: " + input;
        view.call_args = call_args(types, client.dumped, function, places, input);
    }
    if (function.output_nullable) view.return_type += kNoneSuffix;
    view.return_expr = return_expr(types, function, places, out);
    return view;
}

// Parameters become keyword-only when one of them has a default, so that required ones may follow it.
std::string param_sig(const ir::ZolvaContext& context, const std::vector<std::string>& idents) {
    if (context.params.empty()) return "";
    std::string sig = leaves_out_params(context) ? ", *" : "";
    auto ident = idents.begin();
    for (const auto& [name, param] : context.params) {
        sig.append(", ").append(*ident++).append(": ").append(primitive_type(param.type));
        if (!param.required) sig.append(" | None | ").append(kUnsetClass).append(" = ").append(kUnset);
    }
    return sig;
}

// The parameters by their IR names; those the caller may leave out are dropped while still at their
// default.
std::string param_dict(const ir::ZolvaContext& context, const std::vector<std::string>& idents) {
    const bool leaves_out = leaves_out_params(context);
    std::string dict = leaves_out ? std::string(kPassedParams) + "({" : "{";
    const std::size_t start = dict.size();
    auto ident = idents.begin();
    for (const auto& [name, param] : context.params) {
        if (dict.size() > start) dict += ", ";
        dict += '"';
        append_python_string_body(dict, name);
        dict.append("\": ").append(*ident++);
    }
    dict += leaves_out ? "})" : "}";
    return dict;
}

std::vector<FieldView> member_views(const ClientView& client,
                                    std::span<const ir::ZolvaFunction* const> members,
                                    const std::vector<std::string>& idents) {
    std::vector<FieldView> views;
    views.reserve(members.size());
    auto ident = idents.begin();
    for (const ir::ZolvaFunction* function : members) {
        std::string type =
            class_name(client, typed_of(*client.ir, *client.typed, *function).output, function->output);
        if (function->output_nullable) type += kNoneSuffix;
        views.push_back({*ident, std::move(type), false, wire_name(function->name, *ident)});
        ++ident;
    }
    return views;
}

ContextMethodsView context_methods_view(const std::string& name, const ir::ZolvaContext& context,
                                        const ContextNames& names) {
    return {python_string_body(name), &names.group, param_sig(context, names.params),
            param_dict(context, names.params)};
}

DataClassView data_class_view(const ClientView& client, std::span<const ir::ZolvaFunction* const> members,
                              const ContextNames& names) {
    DataClassView view{&names.group, "", member_views(client, members, names.members)};
    view.config = model_config(view.members);
    return view;
}

void render_context_methods(std::string& out, const ContextMethodsView& context) {
    kContextMethods.write(out, context.names->fetch, context.names->subscribe, context.param_sig,
                          context.names->data, context.name, context.param_dict);
}

void render_call_method(std::string& out, const CallView& call) {
    kCallMethod.write(out, call.method, call.input_sig, call.return_type, call.name, call.call_args,
                      call.return_expr);
}

void render_data_class(std::string& out, const DataClassView& data) {
    if (data.members.empty()) {
        render_into(out, kEmptyDataClass, {{"Class", data.names->data}, {"Fetch", data.names->fetch}});
        return;
    }
    auto members = [&](std::string& text) { render_fields(text, data.config, data.members); };
    render_into(out, kDataClass,
                {{"Class", data.names->data}, {"Fetch", data.names->fetch}, {"Members", members}});
}

// Writes a line break before every item but the first.
struct Separator {
    bool first = true;
    void operator()(std::string& out) {
        if (!first) out += '\n';
        first = false;
    }
};

// Calls `render_item` with every context group and its names, in model order.
template <typename Render>
void for_each_context(const ClientView& view, Render render_item) {
    auto names = view.names->contexts.begin();
    auto members = view.groups->begin();
    for (const auto& [name, context] : view.ir->contexts) render_item(name, context, *names++, *members++);
}

void render_all_context_methods(std::string& out, const ClientView& view) {
    Separator separate;
    for_each_context(view, [&](const std::string& name, const ir::ZolvaContext& context,
                               const ContextNames& names, GroupMembers::value_type) {
        separate(out);
        render_context_methods(out, context_methods_view(name, context, names));
    });
}

void render_call_methods(std::string& out, const ClientView& view) {
    Separator separate;
    auto method = view.names->calls.begin();
    for (const auto& function : view.ir->functions) {
        if (!has_call_module(function)) continue;
        separate(out);
        render_call_method(out, call_view(view, function, *method++));
    }
}

void render_data_classes(std::string& out, const ClientView& view) {
    Separator separate;
    for_each_context(view, [&](const std::string&, const ir::ZolvaContext&, const ContextNames& names,
                               GroupMembers::value_type members) {
        separate(out);
        render_data_class(out, data_class_view(view, members, names));
    });
}

void render_unset_default(std::string& out, const ClientView& view) {
    if (!view.declares_unset) return;
    render_into(out, kUnsetDefault,
                {{"UnsetClass", kUnsetClass}, {"Unset", kUnset}, {"Passed", kPassedParams}});
}

// What the expressions of a call or a member take beyond the names they repeat; the module reserves room
// by it.
constexpr std::size_t kExpressionRoom = 64;

// A little more than the module's length, so that its text is written without growing.
std::size_t module_size(const ClientView& view) {
    std::size_t size = kClientModule.size() + kUnsetDefault.size() + kBanner.size() + head_size(view.head);
    for_each_context(view, [&](const std::string& name, const ir::ZolvaContext& context,
                               const ContextNames& names, GroupMembers::value_type members) {
        const GroupNames& group = names.group;
        size += kContextMethods.size() + kDataClass.size() + kExpressionRoom + 2 * name.size() +
                6 * group.data.size() + 2 * group.fetch.size() + group.subscribe.size();
        for (const auto& [param, value] : context.params) size += 2 * param.size() + kExpressionRoom;
        for (const ir::ZolvaFunction* member : members)
            size += 2 * member->name.size() + member->output.size() + kExpressionRoom;
    });
    auto method = view.names->calls.begin();
    for (const auto& function : view.ir->functions) {
        if (!has_call_module(function)) continue;
        const std::string* input = ir::named_input(function);
        size += kCallMethod.size() + (method++)->size() + function.name.size() + 3 * function.output.size() +
                (input ? 2 * input->size() : 0) + kExpressionRoom;
    }
    return size;
}

}  // namespace

HeadView client_head(const ir::ZolvaIR& ir, const std::vector<FunctionTypes>& typed,
                     const ModelNames& names) {
    bool has_groups = !ir.contexts.empty();
    HeadView head{{kClientClass}, {}};
    std::vector<ImportView> standard;
    if (has_groups) standard.push_back(inline_import("collections.abc", {"Callable"}));
    standard.push_back(inline_import("typing", {"Any"}));
    head.groups.push_back(std::move(standard));
    if (auto pydantic = client_pydantic(ir, typed, names); !pydantic.empty())
        head.groups.push_back({inline_import("pydantic", std::move(pydantic))});
    std::vector<std::string_view> binding{"PyZolvaClient"};
    if (has_groups) binding.emplace_back("PyContextSubscription");
    ImportView kernel = inline_import("zolva_rust", std::move(binding));
    kernel.note = kBindingNote;
    head.groups.push_back({std::move(kernel)});
    return head;
}

ClientView client_view(const HeadView& head, const ir::ZolvaIR& ir, const GroupMembers& groups,
                       const NameIndex& index, const std::vector<FunctionTypes>& typed,
                       const ModelNames& names) {
    ClientView view{head, &ir, &groups, &typed, &names, dumped_inputs(ir.types, index, names.types)};
    view.declares_unset =
        std::ranges::any_of(ir.contexts, [](const auto& entry) { return leaves_out_params(entry.second); });
    if (auto imported = imported_types(ir, groups, typed, names.types); !imported.empty())
        view.head.groups.push_back({listed_import(".types", std::move(imported))});
    view.head.exports.reserve(1 + names.contexts.size());
    for (const ContextNames& context : names.contexts) view.head.exports.push_back(context.group.data);
    return view;
}

std::string render_client_module(const ClientView& view) {
    auto head = [&](std::string& out) { render_head(out, view.head); };
    auto unset_default = [&](std::string& out) { render_unset_default(out, view); };
    auto context_methods = [&](std::string& out) { render_all_context_methods(out, view); };
    auto call_methods = [&](std::string& out) { render_call_methods(out, view); };
    auto data_classes = [&](std::string& out) { render_data_classes(out, view); };
    return render_in_room(module_size(view), kClientModule,
                          {{"Banner", kBanner},
                           {"Head", head},
                           {"UnsetDefault", unset_default},
                           {"Client", kClientClass},
                           {"ContextMethods", context_methods},
                           {"CallMethods", call_methods},
                           {"DataClasses", data_classes}});
}

}  // namespace zolva::emit::python
