// Every case under golden/<target>/<case>/, found by walking the folders: adding a case is adding a
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "emit/target.hpp"
#include "golden_support.hpp"
#include "temp_dir.hpp"
#include "text_files.hpp"

namespace zolva::testing {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    std::string target;
    std::string name;
};

// Runs while gtest registers the suite, before any test starts. Plain files at either level are
// skipped. Directory iteration has no specified order, so the sort keeps the order of tests the
// same on every machine.
std::vector<GoldenCase> golden_cases() {
    std::vector<GoldenCase> cases;
    for (const auto& target : fs::directory_iterator(ZOLVA_GOLDEN_DIR))
        if (target.is_directory())
            for (const auto& case_dir : fs::directory_iterator(target.path()))
                if (case_dir.is_directory())
                    cases.push_back({target.path().filename().string(), case_dir.path().filename().string()});
    std::ranges::sort(cases, {}, [](const GoldenCase& c) { return c.target + "/" + c.name; });
    return cases;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of GoldenCase;
// without it, failures would print the raw bytes of the struct.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.target << "/" << golden.name; }

// A test name may hold only letters, digits and underscores.
std::string test_name(const GoldenCase& golden) {
    // A case my-case of target x becomes x_my_case. Cases of one target that differ just in
    // punctuation would collide, and gtest rejects duplicate names.
    std::string name = golden.target + "_" + golden.name;
    std::ranges::replace_if(
        name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesExpectedFiles) {
    const GoldenCase& golden = GetParam();
    auto emitter = emit::target_by_name(golden.target);
    ASSERT_NE(emitter, nullptr) << "no target " << golden.target;
    // The folder name is the lookup key, and the emitter must report that same name.
    EXPECT_EQ(emitter->name(), golden.target);
    expect_golden(golden.target, golden.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return test_name(info.param);
                         });

TEST(WriteActual, ReplacesWhatAnEarlierRunLeftWithTheEmittedFiles) {
    TempDir case_dir;
    // A leftover from an earlier run, absent from the new files, so it has to be gone afterwards.
    write_text(case_dir.path() / "actual" / "stale.py", "old\n");
    const std::vector<emit::EmittedFile> files{{"client.py", "a\n"}, {"src/lib.rs", "b\n"}};
    write_actual(case_dir.path(), files);
    EXPECT_EQ(files_under(case_dir.path() / "actual"), (std::vector<std::string>{"client.py", "src/lib.rs"}));
    EXPECT_EQ(read_text(case_dir.path() / "actual" / "src" / "lib.rs"), "b\n");
}

TEST(WriteActual, WritesTheReportOfARefusal) {
    TempDir case_dir;
    write_text(case_dir.path() / "actual" / "client.py", "old\n");
    // A refusal also clears the earlier client.py. The "Error: " prefix and the closing line break
    // in error.txt come from format_report.
    write_actual(case_dir.path(), std::unexpected(make_error("type \"2fa\" becomes \"2fa\"")));
    EXPECT_EQ(files_under(case_dir.path() / "actual"), std::vector<std::string>{"error.txt"});
    EXPECT_EQ(read_text(case_dir.path() / "actual" / "error.txt"), "Error: type \"2fa\" becomes \"2fa\"\n");
}

}  // namespace
}  // namespace zolva::testing
