#include "emit/claims.hpp"

#include <unicode/unistr.h>

#include <algorithm>

namespace zolva::emit {

namespace {

std::string fold_case(std::string_view text) {
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
    return folded;
}

}  // namespace

Claims claims_for(const ir::ZolvaIR& ir) {
    std::size_t names =
        16 + ir.types.size() + ir.channels.size() + 4 * (ir.functions.size() + ir.contexts.size());
    for (const auto& [name, type] : ir.types) {
        if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) names += body->fields.size();
        if (const auto* body = std::get_if<ir::body::Enum>(&type.value)) names += body->values.size();
    }
    for (const auto& [name, group] : ir.contexts) names += group.params.size();
    Claims claims;
    claims.identifiers.reserve(names);
    claims.files.reserve(16 + ir.functions.size() + ir.contexts.size());
    return claims;
}

std::string item(std::string_view kind, std::string_view name) {
    return std::string(kind) + " " + quote(name);
}

Result<void> claim_file(Claims& claims, std::string_view path, std::string_view item) {
    auto [at, fresh] =
        claims.files.try_emplace(fold_case(path), Claims::Holder{std::string(path), std::string(item)});
    if (fresh) return {};
    const Claims::Holder& holder = at->second;
    if (holder.name == path)
        return fail(holder.item + " and " + std::string(item) + " both write " + quote(path));
    return fail(holder.item + " and " + std::string(item) + " write " + quote(holder.name) + " and " +
                quote(path) + ", which differ only in letter case");
}

Result<void> claim_identifier(Claims& claims, std::string_view scope, std::string_view identifier,
                              std::string_view item) {
    std::string& key = claims.key;
    key.assign(scope).append(1, '\0').append(identifier);
    auto [at, fresh] = claims.identifiers.try_emplace(key, item);
    if (fresh) return {};
    return fail(at->second + " and " + std::string(item) + " both become " + quote(identifier) + " in " +
                std::string(scope));
}

Error illegal_name(std::string_view item, std::string_view candidate) {
    return make_error(std::string(item) + " becomes " + quote(candidate) + ", which is not a legal name");
}

}  // namespace zolva::emit
