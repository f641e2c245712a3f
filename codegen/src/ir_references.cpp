#include "ir_references.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zolva::ir {

namespace {

constexpr std::string_view kUndeclared = ", which the IR does not declare";

struct Referrals {
    const ZolvaIR& ir;
    std::vector<std::string> missing;

    void type(std::string_view referrer, std::string_view name) {
        if (!ir.types.contains(std::string(name)))
            missing.push_back(std::string(referrer) + " refers to type " + quote(name) +
                              std::string(kUndeclared));
    }
    void group(std::string_view referrer, std::string_view relation, std::string_view name) {
        if (!ir.contexts.contains(std::string(name)))
            missing.push_back(std::string(referrer) + " " + std::string(relation) + " context group " +
                              quote(name) + std::string(kUndeclared));
    }
};

void check_shape(Referrals& referrals, std::string_view referrer, const TypeShape& shape) {
    if (const auto* ref = std::get_if<shape::Ref>(&shape.value)) referrals.type(referrer, ref->name);
    if (const auto* list = std::get_if<shape::List>(&shape.value)) check_shape(referrals, referrer, *list->element);
    if (const auto* optional = std::get_if<shape::Optional>(&shape.value))
        check_shape(referrals, referrer, *optional->inner);
    if (const auto* one_of = std::get_if<shape::Union>(&shape.value))
        for (const TypeShape& member : one_of->members) check_shape(referrals, referrer, member);
}

void check_type(Referrals& referrals, const std::string& name, const NamedType& type) {
    const std::string referrer = "type " + quote(name);
    if (const auto* fields = std::get_if<body::Struct>(&type.value))
        for (const StructField& field : fields->fields)
            check_shape(referrals, "field " + quote(field.name) + " of " + referrer, field.shape);
    if (const auto* list = std::get_if<body::List>(&type.value))
        check_shape(referrals, referrer, list->element);
    if (const auto* alias = std::get_if<body::Alias>(&type.value))
        check_shape(referrals, referrer, alias->target);
}

void check_function(Referrals& referrals, const ZolvaFunction& function) {
    const std::string referrer = "function " + quote(function.name);
    if (const std::string* input = named_input(function)) referrals.type("input of " + referrer, *input);
    referrals.type("output of " + referrer, function.output);
    if (function.context) referrals.group(referrer, "belongs to", *function.context);
    for (const AffectTarget& target : function.affects) referrals.group(referrer, "affects", target.context);
}

void check_channel(Referrals& referrals, const ZolvaChannel& channel) {
    const std::string referrer = " of channel " + quote(channel.name);
    if (channel.params) referrals.type("params" + referrer, *channel.params);
    if (channel.react_message) referrals.type("react-message" + referrer, *channel.react_message);
    if (channel.django_message) referrals.type("django-message" + referrer, *channel.django_message);
}

}  // namespace

Result<void> check_references(const ZolvaIR& ir) {
    Referrals referrals{ir, {}};
    for (const auto& [name, type] : ir.types) check_type(referrals, name, type);
    for (const ZolvaFunction& function : ir.functions) check_function(referrals, function);
    for (const ZolvaChannel& channel : ir.channels) check_channel(referrals, channel);
    if (referrals.missing.empty()) return {};
    return std::unexpected(Error{"the IR refers to names it does not declare", std::move(referrals.missing)});
}

}  // namespace zolva::ir
