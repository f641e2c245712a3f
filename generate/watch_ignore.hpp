#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zolva_generate {

// What a watch leaves out below the watched folders: the usual noise (the export's `__pycache__` and
// `*.pyc`, `.git`, `node_modules`, virtual environments, editors' swap and backup files, the run's own
// temporary files), the run's output folders, and the `watch_ignore` patterns. A watched path itself is
// never left out.
struct IgnoreRules {
    std::filesystem::path base_dir;  // what the patterns are relative to
    std::vector<std::string> patterns;
    std::vector<std::filesystem::path> folders;  // absolute, normal, without a trailing separator
    friend bool operator==(const IgnoreRules&, const IgnoreRules&) = default;
};

// `*` and `?` within one component, `[...]`, `**` as a whole component for any number of components
// (none included); a pattern without "/" matches a name at any depth. `relative` uses "/" between
// components.
bool glob_matches(std::string_view pattern, std::string_view relative);

// Whether changes to `path` (absolute, normal) are left out, and a folder is not looked into.
bool ignored(const IgnoreRules& rules, const std::filesystem::path& path);

// The same for a folder found below a watched one, which is also left out when it holds a virtual
// environment (a `pyvenv.cfg` file).
bool ignored_folder(const IgnoreRules& rules, const std::filesystem::path& folder);

// Without "." and ".." components and without a trailing separator.
std::filesystem::path folder_form(const std::filesystem::path& path);

}  // namespace zolva_generate
