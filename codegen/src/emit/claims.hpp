#pragma once

#include <tsl/ordered_map.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error.hpp"
#include "ir.hpp"
#include "text_hash.hpp"

namespace zolva::emit {

// An IR item as messages name it: its kind and quoted name, then its owner's, as in
// field "id" of type "User". The views point into the model or at literals, which outlive the claims; the
// text is made only for a message. A name that views nothing (not an empty one) is left out, as for a
// kind that is the whole description, and so is an owner without a kind.
struct Item {
    std::string_view kind = {};
    std::string_view name = {};
    std::string_view owner_kind = {};
    std::string_view owner_name = {};
};

std::string describe(const Item& item);

// The names one target gives out: the files it writes and the identifiers of each scope. The first item
// to claim a name keeps it; a second claim fails, naming both items.
struct Claims {
    struct Holder {
        std::string_view name;
        Item item;
    };
    // Both tables key by views of `texts`, whose characters never move, so the entries may.
    using IdentifierMap =
        tsl::ordered_map<std::string_view, Item, std::hash<std::string_view>, std::equal_to<std::string_view>,
                         std::allocator<std::pair<std::string_view, Item>>,
                         std::vector<std::pair<std::string_view, Item>>>;
    tsl::ordered_map<std::string_view, Holder> files;  // keyed by the path without letter case
    IdentifierMap identifiers;                         // keyed by scope and identifier
    std::vector<std::string> texts;  // the keys' and paths' characters, in blocks that never move
    std::string key;                 // the key being looked up
};

// The longest name of a file or folder that Linux file systems take (NAME_MAX).
inline constexpr std::size_t kLongestFileName = 255;

// Two paths that differ only in letter case collide too: case-insensitive file systems overwrite. A path
// with a component longer than a file system takes is refused.
Result<void> claim_file(Claims& claims, std::string_view path, const Item& item);
// `scope` names where the identifier lives, as "types.py" or "class ZolvaClient".
Result<void> claim_identifier(Claims& claims, std::string_view scope, std::string_view identifier,
                              const Item& item);

// The error for an item whose name gives no legal identifier (or file name) of the target language.
Error illegal_name(const Item& item, std::string_view candidate);

// The error for a second item that takes an identifier of a scope, naming the item that holds it, as the
// claims word it.
Error collision_error(const Item& holder, const Item& item, std::string_view scope,
                      std::string_view identifier);

// The identifiers of one scope that are checked among themselves only, such as a class's fields, whose
// messages name the scope. The first item to take an identifier keeps it.
class ScopeNames {
public:
    // The item that took `identifier` before, or null when `item` takes it now.
    const Item* take(std::string_view identifier, const Item& item);

private:
    std::unordered_map<std::string, Item, TextHash, std::equal_to<>> taken_;
};

}  // namespace zolva::emit
