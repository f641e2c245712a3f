#include "emit/claims.hpp"

#include <unicode/unistr.h>

namespace zolva::emit {

namespace {

std::string fold_case(std::string_view text) {
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
    return folded;
}

}  // namespace

std::string item(std::string_view kind, std::string_view name) {
    return std::string(kind) + " " + quote(name);
}

Result<void> claim_file(Claims& claims, std::string_view path, std::string_view item) {
    auto [at, fresh] =
        claims.files.try_emplace(fold_case(path), Claims::Holder{std::string(path), std::string(item)});
    if (fresh) return {};
    const Claims::Holder& holder = at->second;
    if (holder.name == path)
        return std::unexpected(
            make_error(holder.item + " and " + std::string(item) + " both write " + quote(path)));
    return std::unexpected(make_error(holder.item + " and " + std::string(item) + " write " +
                                      quote(holder.name) + " and " + quote(path) +
                                      ", which differ only in letter case"));
}

Result<void> claim_identifier(Claims& claims, std::string_view scope, std::string_view identifier,
                              std::string_view item) {
    std::string key = std::string(scope) + '\0' + std::string(identifier);
    auto [at, fresh] = claims.identifiers.try_emplace(
        std::move(key), Claims::Holder{std::string(identifier), std::string(item)});
    if (fresh) return {};
    return std::unexpected(make_error(at->second.item + " and " + std::string(item) + " both become " +
                                      quote(identifier) + " in " + std::string(scope)));
}

Error illegal_name(std::string_view item, std::string_view candidate) {
    return make_error(std::string(item) + " becomes " + quote(candidate) + ", which is not a legal name");
}

}  // namespace zolva::emit
