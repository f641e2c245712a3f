#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "emit/render.hpp"

namespace zolva::emit::python {

// A module's text, rendered into room for `size` bytes: a little more than the text takes, so that a
// large module is written without growing, which would hold it twice.
inline std::string render_module(std::size_t size, std::string_view template_text, Substitutions values) {
    std::string out;
    out.reserve(size);
    render_into(out, template_text, values);
    return out;
}

}  // namespace zolva::emit::python
