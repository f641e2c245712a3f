/*
 * Builds a large IR document in KDL text from nothing but counters, so the same scale gives the
 * same bytes. Each unit appends its types, functions, context groups and channels to one string,
 * under names that carry the unit number, and refers to types, groups and functions of that unit
 * alone. Functions and groups name each other from both sides, so the arithmetic that pairs them
 * appears twice and must be changed together.
 */
#include "workload.hpp"

namespace zolva::bench {

namespace {

constexpr int kTypesPerUnit = 1000;
constexpr int kFunctionsPerUnit = 1000;
constexpr int kContextsPerUnit = 200;
constexpr int kChannelsPerUnit = 50;

// A letter between the numbers keeps the names apart once cased: Model1_10 and Model11_0 would both be
// Model110.
std::string type_name(int unit, int i) { return "Model" + std::to_string(unit) + "x" + std::to_string(i); }
std::string context_name(int unit, int i) {
    return "group_" + std::to_string(unit) + "x" + std::to_string(i);
}

void append_field_shape(std::string& out, int unit, int i, int k) {
    // The offset runs from 1 to 6, so a type doesn't refer to itself, and the remainder wraps at
    // the end of the unit: type 996 with k = 5 gives 1002 and so refers to type 2.
    std::string other = type_name(unit, (i + k + 1) % kTypesPerUnit);
    switch (k % 6) {
        case 0:
            // The shapes end without a semicolon, because append_type adds it with the closing
            // brace.
            out += "primitive integer";
            break;
        case 1:
            out += "ref " + other;
            break;
        case 2:
            out += "list { optional { primitive string; }; }";
            break;
        case 3:
            out += "optional { list { ref " + other + "; }; }";
            break;
        case 4:
            out += "enum draft published archived";
            break;
        default:
            out += "union { primitive number; ref " + other + "; enum a b; }";
            break;
    }
}

void append_type(std::string& out, int unit, int i) {
    out += "type " + type_name(unit, i) + " {\n";
    switch (i % 4) {
        case 0:
            out += "    struct {\n";
            for (int k = 0; k < 6; ++k) {
                out += "        field field_" + std::to_string(k);
                if (k == 2) out += " required=#false";
                // Field 4 gets the enum shape from append_field_shape, so the default must be one
                // of that enum's values.
                if (k == 4) out += " default=\"draft\"";
                out += " { ";
                append_field_shape(out, unit, i, k);
                out += "; }\n";
            }
            out += "    }\n";
            break;
        case 1:
            // The next type has i % 4 == 2 and is an enum, so a list doesn't lead on to another
            // list.
            out += "    list { ref " + type_name(unit, (i + 1) % kTypesPerUnit) + "; }\n";
            break;
        case 2:
            out += "    enum low medium high \"very high\"\n";
            break;
        default:
            out += "    alias { optional { primitive string; }; }\n";
            break;
    }
    out += "}\n";
}

void append_function(std::string& out, int unit, int i) {
    std::string name = "op_" + std::to_string(unit) + "_" + std::to_string(i);
    std::string camel = "op" + std::to_string(unit) + "x" + std::to_string(i);
    out += "function " + name + " {\n    camel " + camel + "\n";
    if (i % 2 == 0) out += "    has-input #true\n    input " + type_name(unit, i % kTypesPerUnit) + "\n";
    // 7 and 1000 share no factor, so the functions of a unit use each type exactly once as output;
    // function 143 gives 1001 and so type 1.
    out += "    output " + type_name(unit, (i * 7) % kTypesPerUnit) + "\n";
    switch (i % 3) {
        case 0:
            out += "    affects " + context_name(unit, i % kContextsPerUnit) + "\n";
            out += "    merge " + context_name(unit, (i + 1) % kContextsPerUnit) + "\n";
            break;
        case 1:
            out += "    context " + context_name(unit, i % kContextsPerUnit) + "\n";
            // i % 9 == 1 implies i % 3 == 1, so every third function of this case is a form: 1,
            // 10, 19 and so on.
            if (i % 9 == 1) out += "    is-form #true\n    form-name form" + std::to_string(i) + "\n";
            break;
        default:
            out += "    output-nullable #true\n    transport both\n";
            break;
    }
    out += "}\n";
}

void append_context(std::string& out, int unit, int i) {
    out += "context " + context_name(unit, i) + " {\n";
    // Repeats the choice in append_function: functions 1, 4, 7 and so on name the group f % 200.
    // Group 1 thus lists functions 1 and 601, while group 0 lists just 400.
    for (int f = 1; f < kFunctionsPerUnit; f += 3)
        if (f % kContextsPerUnit == i)
            out += "    function op_" + std::to_string(unit) + "_" + std::to_string(f) + "\n";
    out += "    param id { type integer; required #true; }\n";
    if (i % 2) out += "    param search { type string; shared-by other; }\n";
    out += "}\n";
}

void append_channel(std::string& out, int unit, int i) {
    std::string id = std::to_string(unit) + "_" + std::to_string(i);
    out += "channel feed_" + id + " {\n    pascal-name Feed" + id + "\n";
    out += "    params " + type_name(unit, i) + "\n";
    // No remainder is needed, since the highest index is 49 + 2 = 51, well below the number of
    // types.
    out += "    react-message " + type_name(unit, i + 1) + "\n";
    out += "    django-message " + type_name(unit, i + 2) + "\n}\n";
}

}  // namespace

std::string make_workload(int scale) {
    std::string out;
    // Only a size hint that saves repeated copying; the string still grows if a unit needs more.
    out.reserve(static_cast<std::size_t>(scale) * 700'000);
    for (int unit = 0; unit < scale; ++unit) {
        for (int i = 0; i < kTypesPerUnit; ++i) append_type(out, unit, i);
        for (int i = 0; i < kFunctionsPerUnit; ++i) append_function(out, unit, i);
        for (int i = 0; i < kContextsPerUnit; ++i) append_context(out, unit, i);
        for (int i = 0; i < kChannelsPerUnit; ++i) append_channel(out, unit, i);
    }
    return out;
}

}  // namespace zolva::bench
