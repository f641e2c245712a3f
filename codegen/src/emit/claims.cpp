#include "emit/claims.hpp"

#include <unicode/unistr.h>

#include <algorithm>

#include "emit/code_points.hpp"

namespace zolva::emit {

namespace {

// Into `folded`, reused from claim to claim.
void fold_case_into(std::string& folded, std::string_view text) {
    if (is_ascii(text)) {
        folded.assign(text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return;
    }
    folded.clear();
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
}

std::size_t longest_component(std::string_view path) {
    std::size_t longest = 0;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// Blocks double from the first to the largest: a scope of a few names takes little.
constexpr std::size_t kFirstTextBlock = 256;
constexpr std::size_t kLargestTextBlock = 64 * 1024;

// A copy of `text` that lives as long as the claims: the maps key by views, and a block, reserved once on
// the heap (it is longer than a string holds in itself), never moves its characters.
std::string_view keep(std::vector<std::string>& texts, std::string_view text) {
    if (texts.empty() || texts.back().capacity() - texts.back().size() < text.size()) {
        const std::size_t size =
            texts.empty() ? kFirstTextBlock : std::min(kLargestTextBlock, 2 * texts.back().capacity());
        texts.emplace_back().reserve(std::max(size, text.size()));
    }
    std::string& block = texts.back();
    const std::size_t at = block.size();
    block.append(text);
    return std::string_view(block).substr(at);
}

// The map's key for an identifier of a scope, kept.
std::string_view map_key(Claims& claims, std::string_view scope, std::string_view identifier) {
    claims.key.assign(scope).append(1, '\0').append(identifier);
    return keep(claims.texts, claims.key);
}

void append_named(std::string& text, std::string_view kind, std::string_view name) {
    text.append(kind);
    if (name.data() != nullptr) text.append(1, ' ').append(quote(name));
}

}  // namespace

std::string describe(const Item& item) {
    std::string text;
    append_named(text, item.kind, item.name);
    if (!item.owner_kind.empty()) {
        text.append(" of ");
        append_named(text, item.owner_kind, item.owner_name);
    }
    return text;
}

Result<void> claim_file(Claims& claims, std::string_view path, const Item& item) {
    if (longest_component(path) > kLongestFileName)
        return fail(describe(item) + " would write " + quote(path) + ", whose name is longer than the " +
                    std::to_string(kLongestFileName) + " bytes that file systems allow");
    fold_case_into(claims.key, path);
    // Kept before the lookup, so that the key is hashed once; a claim that fails leaves its copy unused.
    const std::string_view key = keep(claims.texts, claims.key);
    auto [found, fresh] =
        claims.files.try_emplace(key, Claims::Holder{key == path ? key : keep(claims.texts, path), item});
    if (fresh) return {};
    const Claims::Holder& holder = found->second;
    if (holder.name == path)
        return fail(describe(holder.item) + " and " + describe(item) + " both write " + quote(path));
    return fail(describe(holder.item) + " and " + describe(item) + " write " + quote(holder.name) + " and " +
                quote(path) + ", which differ only in letter case");
}

Result<void> claim_identifier(Claims& claims, std::string_view scope, std::string_view identifier,
                              const Item& item) {
    auto [found, fresh] = claims.identifiers.try_emplace(map_key(claims, scope, identifier), item);
    if (fresh) return {};
    return std::unexpected(collision_error(found->second, item, scope, identifier));
}

Error illegal_name(const Item& item, std::string_view candidate) {
    return make_error(describe(item) + " becomes " + quote(candidate) + ", which is not a legal name");
}

Error collision_error(const Item& holder, const Item& item, std::string_view scope,
                      std::string_view identifier) {
    return make_error(describe(holder) + " and " + describe(item) + " both become " + quote(identifier) +
                      " in " + std::string(scope));
}

const Item* ScopeNames::take(std::string_view identifier, const Item& item) {
    auto [found, fresh] = taken_.try_emplace(std::string(identifier), item);
    return fresh ? nullptr : &found->second;
}

}  // namespace zolva::emit
