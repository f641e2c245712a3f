#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "join.hpp"

namespace zolva::emit {

// A part of a template that a callback writes straight into the output (a list of blocks, a block
// that is there or not). It refers to the callback, which must outlive the rendering call.
class Section {
public:
    template <typename Write>
    requires std::invocable<const Write&, std::string&> Section(
        const Write& write)  // NOLINT(google-explicit-constructor): templates list sections inline
        : callback_(&write),
          call_([](const void* callback, std::string& out) { (*static_cast<const Write*>(callback))(out); }) {
    }
    void operator()(std::string& out) const { call_(callback_, out); }

private:
    const void* callback_;
    void (*call_)(const void*, std::string&);
};

struct Fill {
    std::string_view name;
    std::variant<std::string_view, Section> value;
};

using Substitutions = std::initializer_list<Fill>;

// Fills the {{Name}} placeholders of a template in one pass; inserted values are never scanned again.
// A raw-string template starting with a line break has that first line break dropped. The renderer
// knows lines: a fill that spans lines has its later lines indented as far as its placeholder's line;
// a placeholder alone on its line stands for whole lines, so an empty fill removes the line and a fill
// that ends with a line break takes the one after the placeholder. Every placeholder must have a fill
// and every fill a placeholder: anything else is a bug that stops the program in every build.
// A one-line template written once for each of many items is better cut ahead: see InlineTemplate.
std::string render(std::string_view template_text, Substitutions values);
void render_into(std::string& out, std::string_view template_text, Substitutions values);

using zolva::join;

}  // namespace zolva::emit
