/*
 * Defines the members of the boxed shape that allocate, copy or destroy the nested shape, whose
 * type is complete here.
 */
#include "ir.hpp"

namespace zolva::ir {

Boxed::Boxed(TypeShape shape) : ptr_(std::make_unique<TypeShape>(std::move(shape))) {}
Boxed::Boxed(const Boxed& other) : ptr_(std::make_unique<TypeShape>(*other.ptr_)) {}
Boxed& Boxed::operator=(const Boxed& other) {
    if (this != &other) ptr_ = std::make_unique<TypeShape>(*other.ptr_);
    return *this;
}
Boxed::~Boxed() = default;

}  // namespace zolva::ir
