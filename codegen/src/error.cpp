#include "error.hpp"

#include <cstring>
#include <iomanip>
#include <sstream>

namespace zolva {

Error wrap(Error inner, std::string message) {
    Error outer{std::move(message), {}};
    outer.causes.reserve(inner.causes.size() + 1);
    outer.causes.push_back(std::move(inner.message));
    for (auto& cause : inner.causes) outer.causes.push_back(std::move(cause));
    return outer;
}

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

Error os_error(int error_number) { return make_error(os_error_text(error_number)); }

Error os_error(const std::error_code& code) {
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return os_error(code.value());
    return make_error(code.message());
}

namespace {

void append_indented(std::string& out, const std::string& text, const std::string& indent) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        out += text.substr(start, end - start);
        out += '\n';
        if (end == std::string::npos) return;
        out += indent;
        start = end + 1;
    }
}

}  // namespace

std::string format_report(const Error& error) {
    std::size_t size = error.message.size() + 32;
    for (const auto& cause : error.causes) size += cause.size() + 16;
    std::string out;
    out.reserve(size);
    out.append("Error: ").append(error.message).append("\n");
    if (error.causes.empty()) return out;
    out += "\nCaused by:\n";
    if (error.causes.size() == 1) {
        out += "    ";
        append_indented(out, error.causes.front(), "    ");
        return out;
    }
    for (std::size_t i = 0; i < error.causes.size(); ++i) {
        std::ostringstream index;
        index << std::setw(5) << i << ": ";
        out += index.str();
        append_indented(out, error.causes[i], "       ");
    }
    return out;
}

}  // namespace zolva
