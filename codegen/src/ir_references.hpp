#pragma once

#include "error.hpp"
#include "ir.hpp"

namespace zolva::ir {

// Every name that reaches generated code must be declared by the IR: the types named by refs, by a
// function's input (when it takes one) and output, and by a channel's params and messages; the context
// groups named by a function's `context` and `affects`. Fails listing each undeclared reference, in the
// model's order.
Result<void> check_references(const ZolvaIR& ir);

}  // namespace zolva::ir
