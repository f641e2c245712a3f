/*
 * Runs one golden case: it loads the case's IR and configuration, lets the named emitter produce
 * its files, and compares them with what the case folder holds. expect_golden fixes the order,
 * with references checked before emitting and the actual output written before it is judged.
 * Whether error.txt exists decides between expecting a refusal and comparing files. Differing
 * texts are reported as a diff with a single hunk.
 */
#include "golden_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "ir_reader.hpp"
#include "ir_references.hpp"
#include "text_files.hpp"

namespace zolva::testing {

namespace fs = std::filesystem;

fs::path golden_case_dir(const std::string& target, const std::string& case_name) {
    return fs::path(ZOLVA_GOLDEN_DIR) / target / case_name;
}

// A rejected document is a non-fatal failure: the test is marked failed, and the caller carries on
// with an empty model.
ir::ZolvaIR load_ir_text(const std::string& kdl_text) {
    auto parsed = ir::parse_ir(kdl_text);
    if (!parsed) {
        ADD_FAILURE() << "IR rejected: " << parsed.error().message;
        return {};
    }
    return std::move(*parsed);
}

ir::ZolvaIR load_ir_file(const fs::path& path) {
    EXPECT_TRUE(fs::exists(path)) << path;
    return load_ir_text(read_text(path));
}

// The two fallbacks differ. Without config.toml the defaults are narrowed to this one target; a
// rejected file records a failure and returns the defaults untouched.
config::Config load_case_config(const fs::path& case_dir, const std::string& target) {
    fs::path config_path = case_dir / "config.toml";
    if (!fs::exists(config_path)) {
        config::Config config = config::builtin_default_config();
        config.targets = {target};
        return config;
    }
    auto parsed = config::parse_config(read_text(config_path));
    if (!parsed) {
        ADD_FAILURE() << "config rejected: " << parsed.error().message;
        return config::builtin_default_config();
    }
    return std::move(*parsed);
}

namespace {

constexpr std::size_t kContext = 3;
// Applies to each append_lines call, so removed and added lines have separate limits. A run of 25
// lines prints 20 and then "... 5 more".
constexpr std::size_t kShownPerSide = 20;

// Lines [from, to) of a side of the diff, each after its marker, at most kShownPerSide of them.
void append_lines(std::string& out, const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                  char marker) {
    for (std::size_t i = from; i < to && i < from + kShownPerSide; ++i) out += marker + lines[i] + "\n";
    if (to > from + kShownPerSide)
        out += marker + std::string("... ") + std::to_string(to - from - kShownPerSide) + " more\n";
}

// One hunk around the lines that differ, between the longest common head and tail.
std::string unified_diff(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    std::size_t head = 0;
    while (head < want.size() && head < got.size() && want[head] == got[head]) ++head;
    std::size_t tail = 0;
    // The tail stops where the head ended, so no line is counted in both. For want {a, a} and got
    // {a}, head is 1 and nothing is left in got, so tail stays 0 and one a is shown as removed.
    while (tail < want.size() - head && tail < got.size() - head &&
           want[want.size() - 1 - tail] == got[got.size() - 1 - tail])
        ++tail;
    // The sizes are unsigned, so the subtraction is done only when it cannot wrap below zero.
    const std::size_t first = head > kContext ? head - kContext : 0;
    const std::size_t after = std::min(tail, kContext);
    const std::size_t want_end = want.size() - tail, got_end = got.size() - tail;
    std::string out = "--- expected\n+++ actual\n";
    // Both sides start at the same line because everything before the change is equal. With head
    // 5, tail 10 and sizes 16 and 17, first is 2, after is 3 and the ends are 6 and 7, giving "@@
    // -3,7 +3,8 @@".
    out += "@@ -" + std::to_string(first + 1) + "," + std::to_string(want_end + after - first) + " +" +
           std::to_string(first + 1) + "," + std::to_string(got_end + after - first) + " @@\n";
    append_lines(out, want, first, head, ' ');
    append_lines(out, want, head, want_end, '-');
    append_lines(out, got, head, got_end, '+');
    append_lines(out, want, want_end, want_end + after, ' ');
    return out;
}

}  // namespace

void expect_same_text(const std::string& label, const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    auto want = lines_of(expected);
    auto got = lines_of(actual);
    // The line lists are equal here though the texts are not, and a diff of them would show no
    // changed line.
    if (want == got) {
        ADD_FAILURE() << label << ": the same lines, but only one text ends with a line break";
        return;
    }
    ADD_FAILURE() << label << " differs:\n" << unified_diff(want, got);
}

bool writes_actual() {
    // Only the exact value 1 switches this on; unset, empty or "true" leave it off.
    const char* value = std::getenv("ZOLVA_GOLDEN_WRITE_ACTUAL");
    return value != nullptr && std::string_view(value) == "1";
}

void write_actual(const fs::path& case_dir, const Result<std::vector<emit::EmittedFile>>& emitted) {
    const fs::path actual_dir = case_dir / "actual";
    fs::remove_all(actual_dir);
    if (!emitted) {
        write_text(actual_dir / "error.txt", format_report(emitted.error()));
        return;
    }
    for (const emit::EmittedFile& file : *emitted) write_text(actual_dir / file.path, file.contents);
}

void expect_golden(const std::string& target, const std::string& case_name) {
    fs::path case_dir = golden_case_dir(target, case_name);
    ir::ZolvaIR model = load_ir_file(case_dir / "ir.kdl");
    // The emitters are given only models whose references resolve: the run refuses any other.
    auto resolved = ir::check_references(model);
    ASSERT_TRUE(resolved) << target << "/" << case_name << ": " << format_report(resolved.error());
    config::Config config = load_case_config(case_dir, target);
    auto emitter = emit::target_by_name(target);
    ASSERT_NE(emitter, nullptr) << "no emitter for " << target;
    auto emitted = emitter->emit(model, config);
    // Comes before the assertions, so a case that fails below still leaves its output to look at.
    if (writes_actual()) write_actual(case_dir, emitted);
    if (fs::exists(case_dir / "error.txt")) {
        ASSERT_FALSE(emitted) << target << "/" << case_name << " should fail";
        expect_same_text(target + "/" + case_name + "/error.txt", read_text(case_dir / "error.txt"),
                         format_report(emitted.error()));
        return;
    }
    ASSERT_TRUE(emitted) << target << "/" << case_name << ": " << emitted.error().message;
    std::vector<emit::EmittedFile> files = std::move(*emitted);

    fs::path expected_dir = case_dir / "expected";
    std::vector<std::string> expected_paths;
    // Iterating a missing directory would throw. Without expected/ the list stays empty, and any
    // emitted file then shows up as a difference in the file set.
    if (fs::exists(expected_dir))
        for (const auto& entry : fs::recursive_directory_iterator(expected_dir))
            if (entry.is_regular_file())
                expected_paths.push_back(fs::relative(entry.path(), expected_dir).generic_string());
    std::sort(expected_paths.begin(), expected_paths.end());

    // Kept in the emitter's order for order.txt; the set comparison sorts a copy.
    std::vector<std::string> emitted_paths;
    for (const auto& file : files) emitted_paths.push_back(file.path);
    if (fs::exists(case_dir / "order.txt")) {
        auto order = lines_of(read_text(case_dir / "order.txt"));
        EXPECT_EQ(order, emitted_paths) << "file order of " << target << "/" << case_name;
    }
    std::vector<std::string> sorted_emitted = emitted_paths;
    std::sort(sorted_emitted.begin(), sorted_emitted.end());
    EXPECT_EQ(expected_paths, sorted_emitted) << "file set of " << target << "/" << case_name;

    for (const auto& file : files) {
        fs::path expected_file = expected_dir / file.path;
        // A file without an expected counterpart has already been reported by the set comparison
        // above.
        if (!fs::exists(expected_file)) continue;
        expect_same_text(target + "/" + case_name + "/" + file.path, read_text(expected_file), file.contents);
    }
}

}  // namespace zolva::testing
