/*
 * The helpers wrap their arguments in the matching alternative of ir::TypeShape, so nested calls
 * mirror the nesting of the type: list(optional(ref("A"))) is a list of nullable A. List and
 * optional put their child in an ir::Boxed.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ir.hpp"

// Type shapes built in a line, for the tests of the emitters.
namespace zolva::testing {

inline ir::TypeShape primitive(ir::Primitive::Kind kind) { return {ir::shape::Primitive{{kind}}}; }
inline ir::TypeShape ref(std::string name) { return {ir::shape::Ref{std::move(name)}}; }
inline ir::TypeShape list(ir::TypeShape element) { return {ir::shape::List{ir::Boxed(std::move(element))}}; }
inline ir::TypeShape optional(ir::TypeShape inner) {
    return {ir::shape::Optional{ir::Boxed(std::move(inner))}};
}
inline ir::TypeShape enumeration(std::vector<std::string> values) {
    return {ir::shape::Enum{std::move(values)}};
}
inline ir::TypeShape union_of(std::vector<ir::TypeShape> members) {
    return {ir::shape::Union{std::move(members)}};
}

}  // namespace zolva::testing
