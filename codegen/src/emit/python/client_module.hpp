#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/names.hpp"
#include "emit/python/requests.hpp"
#include "emit/python/shapes.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

struct CallView {
    std::string_view method;
    std::string input_sig;
    std::string name;  // the IR name, escaped
    std::string call_args;
    std::string return_type;
    std::string return_expr;
};

// The fetch and subscribe methods of a context group.
struct ContextMethodsView {
    std::string name;  // the IR name, escaped
    const GroupNames* names;
    std::string param_sig;
    std::string param_dict;
};

struct DataClassView {
    const GroupNames* names;
    std::string_view config;  // the arguments of the class's `ConfigDict`, empty when it needs none
    std::vector<FieldView> members;
};

// The module's head and what its items are made from; an item's view is made as the item is written, so
// that no more than one is held.
struct ClientView {
    HeadView head;
    const ir::ZolvaIR* ir;
    const GroupMembers* groups;
    const std::vector<FunctionTypes>* typed;  // per function, in model order
    const ModelNames* names;
    Dumped dumped;
    bool declares_unset = false;  // a group has a parameter the caller may leave out
};

// What client.py imports from elsewhere than the types module: only what it uses.
HeadView client_head(const ir::ZolvaIR& ir, const std::vector<FunctionTypes>& typed, const ModelNames& names);

ClientView client_view(const HeadView& head, const ir::ZolvaIR& ir, const GroupMembers& groups,
                       const NameIndex& index, const std::vector<FunctionTypes>& typed,
                       const ModelNames& names);

std::string render_client_module(const ClientView& view);

}  // namespace zolva::emit::python
