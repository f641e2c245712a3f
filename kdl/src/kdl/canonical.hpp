#pragma once

#include <string>

#include "kdl/document.hpp"

namespace kdl {

// The document in the conformance suite's normal form: one node per line, children indented by four
// spaces, properties sorted with only the rightmost of each name, strings bare where they can be.
std::string to_canonical(const Document& document);

}  // namespace kdl
