#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolva::emit {

using Substitutions = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Fills the {{Name}} placeholders of a template in one pass; inserted values are never scanned again.
// A raw-string template starting with a line break has that first line break dropped.
std::string render(std::string_view template_text, Substitutions values);
void render_into(std::string& out, std::string_view template_text, Substitutions values);

std::string join(const std::vector<std::string>& items, std::string_view separator);

}  // namespace zolva::emit
