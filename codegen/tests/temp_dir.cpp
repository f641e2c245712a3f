/*
 * Makes the directory with mkdtemp, which rewrites the pattern's X characters in place. On failure
 * path_ stays empty, and the destructor then removes nothing.
 */
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace zolva::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolva-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zolva::testing
