#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/plan.hpp"

namespace zolva::emit::python {

// A call method of the client.
struct CallView {
    std::string_view method;
    std::string input_sig = {};
    std::string name;  // the IR name, escaped
    std::string call_args;
    std::string return_type;
    std::string return_expr = {};
};

// The fetch and subscribe methods of a context group.
struct ContextMethodsView {
    std::string_view fetch;
    std::string_view subscribe;
    std::string_view data;  // the class they return
    std::string name;       // the IR name, escaped
    std::string param_sig;
    std::string param_dict;
};

// The class of a group's fetched data.
struct DataClassView {
    std::string_view data;
    std::string_view fetch;
    std::string_view config = {};  // the arguments of the class's `ConfigDict`, empty when it needs none
    std::vector<FieldView> members = {};
};

struct ClientView {
    HeadView head;
    bool declares_unset = false;                           // a group has a parameter the caller may leave out
    std::vector<ContextMethodsView> context_methods = {};  // per group, in map order
    std::vector<CallView> calls = {};                      // in document order
    std::vector<DataClassView> data_classes = {};          // per group, in map order
};

// What client.py binds before its class: its `__all__` and only the imports it uses.
HeadView client_head(const PackagePlan& plan);

ClientView client_view(const PackagePlan& plan, HeadView head);

std::string render_client_module(const ClientView& view);

}  // namespace zolva::emit::python
