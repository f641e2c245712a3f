#include "stress.hpp"

namespace zolva::bench {

namespace {

// One type with an n-character name, referenced by 100 fields.
std::string long_names(int n) {
    std::string name(static_cast<std::size_t>(n) + 1, 'x');
    name.front() = 'T';
    std::string out = "type " + name + " { struct { field id { primitive integer; }; }; }\n";
    out += "type Holder { struct {\n";
    for (int i = 0; i < 100; ++i) out += "    field f" + std::to_string(i) + " { ref " + name + "; }\n";
    return out + "} }\n";
}

// An enumeration value and a default string of n characters each.
std::string long_strings(int n) {
    std::string text(static_cast<std::size_t>(n), 'y');
    return "type Big { struct { field f default=\"" + text + "\" { enum \"" + text + "\" b; }; }; }\n";
}

std::string many_types(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "type T" + std::to_string(i) + " { struct { field a { ref T" + std::to_string(i / 2) +
               "; }; }; }\n";
    return out;
}

// One group with n members, each with its own output type: one module with n imports.
std::string many_members(int n) {
    std::string out = "context big { param id { type integer; required #true; }; }\n";
    for (int i = 0; i < n; ++i) {
        std::string id = std::to_string(i);
        out += "type Out" + id + " { struct { field v { primitive string; }; }; }\n";
        out += "function member_" + id + " { camel member" + id + "; output Out" + id + "; context big; }\n";
        out += "function change_" + id + " { camel change" + id + "; output Out" + id + "; affects big; }\n";
    }
    return out;
}

}  // namespace

std::vector<StressCase> stress_cases() {
    return {{"long names", long_names, 200'000},
            {"long strings", long_strings, 2'000'000},
            {"many types", many_types, 40'000},
            {"many members of one group, many imports in one module", many_members, 10'000}};
}

}  // namespace zolva::bench
