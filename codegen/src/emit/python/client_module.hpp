#pragma once

#include <string>
#include <vector>

#include "emit/members.hpp"
#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/names.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

struct CallView {
    std::string method;
    std::string input_sig;
    std::string name;  // the IR name, escaped
    std::string call_args;
    std::string return_type;
    std::string return_expr;
};

struct ContextView {
    std::string name;  // the IR name, escaped
    GroupNames names;
    std::string param_sig;
    std::string param_dict;
    std::string config;  // the arguments of the data class's `ConfigDict`, empty when it needs none
    std::vector<FieldView> members;
};

struct ClientView {
    HeadView head;
    std::vector<ContextView> contexts;
    std::vector<CallView> calls;
};

// What client.py imports from elsewhere than the types module: only what it uses.
HeadView client_head(const ir::ZolvaIR& ir, const MembersByContext& members);

ClientView client_view(HeadView head, const ir::ZolvaIR& ir, const MembersByContext& members,
                       const ModelNames& names);

std::string render_client_module(const ClientView& view);

}  // namespace zolva::emit::python
