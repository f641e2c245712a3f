/*
 * Checks the text that render_import_block appends for a list of imports, and the name local_name
 * reads out of a specifier. The helper starts from an empty string, so each expected text is the
 * whole block, closing empty line included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emit/typescript/imports.hpp"

namespace zolva::emit::typescript {
namespace {

std::string block(const std::vector<Import>& imports) {
    std::string out;
    render_import_block(out, imports);
    return out;
}

// '@zolva/base' has no names and gets no statement. The third field set to true moves `type` in
// front of the braces.
TEST(ImportBlock, WritesTheStatementsWithNamesAndClosesTheBlockWithAnEmptyLine) {
    EXPECT_EQ(
        block({{"'vue'", {"ref", "type ComputedRef"}}, {"'@zolva/base'", {}}, {"'../types'", {"A"}, true}}),
        "import { ref, type ComputedRef } from 'vue'\n"
        "import type { A } from '../types'\n"
        "\n");
}

// The fourth field puts each name on its own line, with a comma after the last one too.
TEST(ImportBlock, SpreadsOneNameALine) {
    EXPECT_EQ(block({{"'react'", {"useRef", "type ReactNode"}, false, true}}),
              "import {\n"
              "    useRef,\n"
              "    type ReactNode,\n"
              "} from 'react'\n"
              "\n");
}

TEST(ImportBlock, IsNothingWithoutNames) { EXPECT_EQ(block({{"'./index'", {}}}), ""); }

TEST(LocalName, IsTheNameTheSpecifierDeclares) {
    EXPECT_EQ(local_name("useRef"), "useRef");
    EXPECT_EQ(local_name("type ReactNode"), "ReactNode");
    EXPECT_EQ(local_name("type Record as Record_"), "Record_");
}

}  // namespace
}  // namespace zolva::emit::typescript
