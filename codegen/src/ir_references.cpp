/*
 * Looks up the type and context group names that types, functions and channels of a parsed model
 * refer to, and gathers a message for each one the model lacks. The entry point at the end walks
 * the model and passes one shared collector to a checker per kind of item. The checkers describe
 * who refers to a name, and the collector does the lookup. A missing name never stops the walk, so
 * a single run reports them all.
 */
#include "ir_references.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::ir {

namespace {

// Follows the quoted name directly, hence the leading comma and space.
constexpr std::string_view kUndeclared = ", which the IR does not declare";

// Who refers to a name, put into words only for a name that is missing: most references resolve.
struct Referrer {
    // Carries its own trailing space, since describe() puts the kind right after it.
    std::string_view role = {};                            // "output of ", "params of ", ... or none
    std::optional<std::string_view> field = std::nullopt;  // of a type
    std::string_view kind;                                 // "type", "function", "channel"
    std::string_view name;

    // Builds the text from the outside in: role, then field, then kind and name. With field id,
    // kind type and name User it reads as field id of type User.
    std::string describe() const {
        std::string text(role);
        if (field) text.append("field ").append(quote(*field)).append(" of ");
        return text.append(kind).append(" ").append(quote(name));
    }
};

// Messages are kept in the order of the lookups and not merged: a function whose input and output
// both name the same undeclared type yields two.
struct Referrals {
    const ZolvaIR& ir;
    std::vector<std::string> missing;

    void type(const Referrer& referrer, std::string_view name) {
        if (!ir.types.contains(name))
            missing.push_back(referrer.describe() + " refers to type " + quote(name) +
                              std::string(kUndeclared));
    }
    // Unlike a role, `relation` comes without spaces, which are added here.
    void group(const Referrer& referrer, std::string_view relation, std::string_view name) {
        if (!ir.contexts.contains(name))
            missing.push_back(referrer.describe() + " " + std::string(relation) + " context group " +
                              quote(name) + std::string(kUndeclared));
    }
};

// Goes down through lists, optionals and unions with the same referrer, so a message names the
// field or type that holds the shape, not the place inside it. A ref is looked up but not
// followed, so types that refer to each other cause no endless recursion.
void check_shape(Referrals& referrals, const Referrer& referrer, const TypeShape& shape) {
    if (const auto* ref = std::get_if<shape::Ref>(&shape.value)) referrals.type(referrer, ref->name);
    if (const auto* list = std::get_if<shape::List>(&shape.value))
        check_shape(referrals, referrer, *list->element);
    if (const auto* optional = std::get_if<shape::Optional>(&shape.value))
        check_shape(referrals, referrer, *optional->inner);
    if (const auto* one_of = std::get_if<shape::Union>(&shape.value))
        for (const TypeShape& member : one_of->members) check_shape(referrals, referrer, member);
}

void check_type(Referrals& referrals, const std::string& name, const NamedType& type) {
    if (const auto* fields = std::get_if<body::Struct>(&type.value))
        for (const StructField& field : fields->fields)
            check_shape(referrals, {.field = field.name, .kind = "type", .name = name}, field.shape);
    if (const auto* list = std::get_if<body::List>(&type.value))
        check_shape(referrals, {.kind = "type", .name = name}, list->element);
    if (const auto* alias = std::get_if<body::Alias>(&type.value))
        check_shape(referrals, {.kind = "type", .name = name}, alias->target);
}

void check_function(Referrals& referrals, const ZolvaFunction& function) {
    const std::string_view name = function.name;
    // A null pointer means there is no named input to look up.
    if (const std::string* input = named_input(function))
        referrals.type({.role = "input of ", .kind = "function", .name = name}, *input);
    referrals.type({.role = "output of ", .kind = "function", .name = name}, function.output);
    if (function.context)
        referrals.group({.kind = "function", .name = name}, "belongs to", *function.context);
    for (const AffectTarget& target : function.affects)
        referrals.group({.kind = "function", .name = name}, "affects", target.context);
}

void check_channel(Referrals& referrals, const ZolvaChannel& channel) {
    const std::string_view name = channel.name;
    if (channel.params)
        referrals.type({.role = "params of ", .kind = "channel", .name = name}, *channel.params);
    if (channel.react_message)
        referrals.type({.role = "react-message of ", .kind = "channel", .name = name},
                       *channel.react_message);
    if (channel.django_message)
        referrals.type({.role = "django-message of ", .kind = "channel", .name = name},
                       *channel.django_message);
}

}  // namespace

// The order of these loops is the order of the messages.
Result<void> check_references(const ZolvaIR& ir) {
    Referrals referrals{ir, {}};
    for (const auto& [name, type] : ir.types) check_type(referrals, name, type);
    for (const ZolvaFunction& function : ir.functions) check_function(referrals, function);
    for (const ZolvaChannel& channel : ir.channels) check_channel(referrals, channel);
    if (referrals.missing.empty()) return {};
    return std::unexpected(Error{"the IR refers to names it does not declare", std::move(referrals.missing)});
}

}  // namespace zolva::ir
