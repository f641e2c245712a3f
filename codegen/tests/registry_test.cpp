#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "emit/target.hpp"
#include "fetch.hpp"
#include "text_files.hpp"

namespace zolva::emit {
namespace {

TEST(TargetByName, EachOfTheSevenNamesYieldsAnEmitterOfThatName) {
    for (std::string_view name : {"stage1", "python", "react", "vue", "svelte", "rust", "channels"}) {
        auto target = target_by_name(name);
        // Records the failure and goes on, so one missing emitter does not hide the others.
        if (!target) {
            ADD_FAILURE() << "no emitter for " << name;
            continue;
        }
        EXPECT_EQ(target->name(), name);
    }
}

TEST(TargetByName, OtherNamesYieldNothing) {
    // Lookup is exact: case, surrounding spaces and mere beginnings such as "stage" all count as
    // different names.
    for (std::string_view name : {"Stage1", "REACT", " react", "react ", "", "solid!", "angular", "stage"})
        EXPECT_EQ(target_by_name(name), nullptr) << "'" << name << "'";
    // The view is six characters long, "react" plus a NUL, so a comparison that stopped at the NUL
    // would wrongly match.
    EXPECT_EQ(target_by_name(std::string_view("react\0", 6)), nullptr);
}

struct PathCase {
    std::string_view pattern;
    std::string_view path;
    bool owned;
};

TEST(OwnedPaths, AStarStaysInsideOneComponent) {
    // A pattern must cover the whole path from its start, so "types.ts" does not own
    // "vue/types.ts". The star may stand for nothing, as in "contexts/.ts", but not for a slash.
    for (const PathCase& c : {
             PathCase{"types.ts", "types.ts", true},
             PathCase{"types.ts", "vue/types.ts", false},
             PathCase{"contexts/*.ts", "contexts/todo_list.ts", true},
             PathCase{"contexts/*.ts", "contexts/gone/old.ts", false},
             PathCase{"contexts/*.ts", "vue/contexts/todo_list.ts", false},
             PathCase{"contexts/*.ts", "contexts/.ts", true},
             PathCase{"contexts/*.ts", "contexts.ts", false},
             PathCase{"src/functions/*.rs", "src/functions/mod.rs", true},
             PathCase{"src/functions/*.rs", "src/functions/[x].rs", true},
             PathCase{"src/lib.rs", "Cargo.toml", false},
         }) {
        const std::string_view patterns[]{c.pattern};
        EXPECT_EQ(is_owned_path(patterns, c.path), c.owned) << c.pattern << " " << c.path;
    }
}

TEST(OwnedPaths, OnlyFoldersAPatternReachesIntoMayHoldThem) {
    const std::string_view patterns[]{"src/lib.rs", "src/functions/*.rs", "index.ts"};
    for (std::string_view folder : {"src", "src/functions"})
        EXPECT_TRUE(may_hold_owned_paths(patterns, folder)) << folder;
    for (std::string_view folder : {"vue", "src/functions/deeper", "src/bin", "index.ts", "functions"})
        EXPECT_FALSE(may_hold_owned_paths(patterns, folder)) << folder;
}

ir::ZolvaIR example_ir() {
    auto ir = fetch::parse_ir_from_str(
        testing::read_text(std::filesystem::path(ZOLVA_FIXTURES_DIR) / "../../../examples/todo/ir.kdl"));
    // ASSERT needs a function returning void, so a failed parse is recorded here and an empty
    // model returned.
    EXPECT_TRUE(ir.has_value());
    return ir ? std::move(*ir) : ir::ZolvaIR{};
}

TEST(OwnedPaths, EveryTargetOwnsEachFileItWritesButTheCrateManifest) {
    const ir::ZolvaIR ir = example_ir();
    config::Config config;
    config.targets = {"stage1", "react", "svelte", "channels", "python", "rust"};
    for (const std::string& name : config.targets) {
        auto target = target_by_name(name);
        ASSERT_NE(target, nullptr);
        auto files = target->emit(ir, config);
        ASSERT_TRUE(files.has_value()) << name;
        // Without this, a target that wrote nothing would pass the loop below unchecked.
        EXPECT_FALSE(files->empty()) << name;
        for (const EmittedFile& file : *files)
            EXPECT_EQ(is_owned_path(target->owned_paths(), file.path), file.path != "Cargo.toml")
                << name << " " << file.path;
    }
}

TEST(ClaimIndexExports, ReactAndVueShareTheHookNamesOfTheModel) {
    // The error names the two targets and the export they share; stage1 and svelte are in the list
    // but not in the message.
    const std::vector<std::string> targets{"stage1", "react", "vue", "svelte"};
    auto claimed = claim_index_exports(example_ir(), targets);
    ASSERT_FALSE(claimed.has_value());
    EXPECT_EQ(claimed.error().message,
              "target \"react\" and target \"vue\" both export \"useGlobalContext\" in index.ts; give each "
              "its own output folder (one run each, with -o)");
}

TEST(ClaimIndexExports, SvelteSharesNoNameAndATargetListedTwiceMeetsOnlyItself) {
    const ir::ZolvaIR ir = example_ir();
    // The second "react" repeats its own exports, which is no clash. Element 1 differs between the
    // two lists and so labels a failure.
    for (const std::vector<std::string>& targets :
         {std::vector<std::string>{"stage1", "react", "svelte", "react"}, {"vue", "svelte", "vue", "python"}})
        EXPECT_TRUE(claim_index_exports(ir, targets).has_value()) << targets[1];
}

}  // namespace
}  // namespace zolva::emit
