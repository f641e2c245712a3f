#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The `use` declarations a generated module opens with, as data: the modules' templates write them, and
// the names they bring in are the names a model may not take in that module.
namespace zolva::emit::rust {

struct UseLine {
    std::string_view module;
    std::vector<std::string> names;
    bool single = false;  // `use module::Name;` of its one name, without braces
};

// What a declaration deriving serde's traits names.
constexpr std::array<std::string_view, 2> kSerdeDerives{"Deserialize", "Serialize"};
constexpr std::string_view kValueName = "Value";

UseLine serde_use();
// The kernel crate's client and error.
UseLine kernel_use();
UseLine value_use();
// The crate's models a module names.
UseLine models_use(std::vector<std::string> idents);

// Each line is followed by an empty line.
void render_uses(std::string& out, const std::vector<UseLine>& uses);

}  // namespace zolva::emit::rust
