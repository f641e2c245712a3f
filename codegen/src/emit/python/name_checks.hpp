#pragma once

#include "emit/python/imports.hpp"
#include "emit/python/plan.hpp"
#include "error.hpp"

namespace zolva::emit::python {

// Checks every name the package gives out: legal in Python, and its own in its scope beside the names
// the modules import (their heads) and define. Items are checked in the order the modules write them, so
// the first fault is reported.
Result<void> check_names(const PackagePlan& plan, const HeadView& types_head, const HeadView& client_head);

}  // namespace zolva::emit::python
