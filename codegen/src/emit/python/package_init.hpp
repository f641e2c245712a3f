#pragma once

#include <string>

#include "emit/python/imports.hpp"
#include "emit/python/plan.hpp"

namespace zolva::emit::python {

// __init__.py re-exports the client and every type: its names are those client.py claims.
HeadView init_head(const PackagePlan& plan);

std::string render_package_init(const HeadView& head);

}  // namespace zolva::emit::python
