/*
 * Decides by path and name which changes a watch leaves out. ignored() tries the exact output
 * folders, then the built-in names, and only then the configured patterns, on the path relative to
 * the base directory. Patterns are matched component by component, `**` by recursion and the rest
 * by fnmatch.
 */
#include "watch_ignore.hpp"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <span>

namespace zolva_generate {

namespace fs = std::filesystem;

namespace {

// Names that never start a run wherever they are: what the export writes (Python's byte code), what
// other tools keep beside the sources, what editors write while saving, and the run's temporary files.
constexpr const char* kNoise[] = {"__pycache__", "*.pyc", ".git", "node_modules", ".venv",       "venv",
                                  ".*.sw?",      "*~",    "4913", ".#*",          ".zolva-tmp-*"};

// The result is never empty: empty text gives one empty piece, and `a/` gives "a" and an empty
// one.
std::vector<std::string> components(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t slash = text.find('/');
        parts.emplace_back(text.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        text.remove_prefix(slash + 1);
    }
}

bool components_match(std::span<const std::string> pattern, std::span<const std::string> path) {
    if (pattern.empty()) return path.empty();
    if (pattern.front() == "**") {
        for (std::size_t skipped = 0; skipped <= path.size(); ++skipped)
            if (components_match(pattern.subspan(1), path.subspan(skipped))) return true;
        return false;
    }
    return !path.empty() && ::fnmatch(pattern.front().c_str(), path.front().c_str(), 0) == 0 &&
           components_match(pattern.subspan(1), path.subspan(1));
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view relative) {
    while (pattern.ends_with('/')) pattern.remove_suffix(1);
    std::vector<std::string> parts = components(pattern);
    if (parts.size() == 1) parts.insert(parts.begin(), "**");
    return components_match(parts, components(relative));
}

bool ignored(const IgnoreRules& rules, const fs::path& path) {
    // Matches the folder itself, not paths below it; those stay out because an ignored folder is
    // not looked into.
    if (std::ranges::find(rules.folders, path) != rules.folders.end()) return true;
    const std::string name = path.filename().string();
    if (std::ranges::any_of(kNoise,
                            [&name](const char* noise) { return ::fnmatch(noise, name.c_str(), 0) == 0; }))
        return true;
    if (rules.patterns.empty()) return false;
    const std::string relative = path.lexically_relative(rules.base_dir).generic_string();
    return std::ranges::any_of(
        rules.patterns, [&relative](const std::string& pattern) { return glob_matches(pattern, relative); });
}

bool ignored_folder(const IgnoreRules& rules, const fs::path& folder) {
    return ignored(rules, folder) || ::access((folder / "pyvenv.cfg").c_str(), F_OK) == 0;
}

fs::path folder_form(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // `/a/b/` ends in an empty filename, so its parent `/a/b` is taken; `/` has no relative part
    // and stays.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace zolva_generate
