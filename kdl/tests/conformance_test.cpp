/*
 * Runs the KDL conformance suite found under KDL_SUITE_DIR, one test for each .kdl file in its
 * input directory. An input with a file of the same name in expected_kdl must parse and print as
 * exactly those bytes; an input without one must be rejected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kdl/canonical.hpp"
#include "kdl/parse.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kSuite = KDL_SUITE_DIR;

// The input names; a single empty name stands for a missing suite, so the run reports a skip.
std::vector<std::string> suite_cases() {
    std::error_code ignored;
    // The error_code overload keeps a missing directory from throwing.
    if (!fs::is_directory(kSuite / "input", ignored)) return {""};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite / "input")) {
        if (entry.path().extension() == ".kdl") names.push_back(entry.path().stem().string());
    }
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConformanceTest : public testing::TestWithParam<std::string> {};

TEST_P(ConformanceTest, MatchesSuite) {
    if (GetParam().empty())
        GTEST_SKIP() << "KDL conformance suite not found at " << kSuite << " (KDL_SUITE_DIR)";
    std::string file = GetParam() + ".kdl";
    std::string text = read_bytes(kSuite / "input" / file);
    auto document = kdl::parse(text);
    fs::path expected = kSuite / "expected_kdl" / file;
    if (!fs::exists(expected)) {
        // The message is evaluated only when the expectation fails, which is when document holds a
        // value.
        EXPECT_FALSE(document) << "accepted, read as:\n" << kdl::to_canonical(*document);
        return;
    }
    ASSERT_TRUE(document) << document.error().line << ":" << document.error().column << ": "
                          << document.error().reason;
    EXPECT_EQ(kdl::to_canonical(*document), read_bytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Suite, ConformanceTest, testing::ValuesIn(suite_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest wants non-empty names of letters, digits and
                             // underscores, so the empty name needs a substitute, while file stems
                             // are used as they are.
                             return info.param.empty() ? std::string("SuiteMissing") : info.param;
                         });

}  // namespace
