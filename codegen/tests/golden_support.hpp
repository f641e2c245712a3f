#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config.hpp"
#include "emit/target.hpp"
#include "ir.hpp"

namespace zolva::testing {

// A case under codegen/tests/golden/<target>/<case>/: ir.kdl, an optional config.toml (else the
// built-in default configuration with `targets` set to the target's name), and expected/ with every file.
std::filesystem::path golden_case_dir(const std::string& target, const std::string& case_name);

ir::ZolvaIR load_ir_file(const std::filesystem::path& path);
ir::ZolvaIR load_ir_text(const std::string& kdl_text);
config::Config load_case_config(const std::filesystem::path& case_dir, const std::string& target);

// Emits with the named target and compares the files with expected/: the same set of paths, and each
// file's text exactly (reporting the first differing line). `order.txt`, when present, lists the paths
// in the order the emitter must return them. A case with `error.txt` in place of expected/ must fail
// with that report.
void expect_golden(const std::string& target, const std::string& case_name);

// Compares one emitted text with the expected one, reporting the first differing line.
void expect_same_text(const std::string& label, const std::string& expected, const std::string& actual);

// For reviewing a change, never for passing a test: with ZOLVA_GOLDEN_WRITE_ACTUAL=1 in the environment,
// each case also writes what the emitter gave into actual/ beside expected/, replacing what an earlier run
// left there: every file at its path, or error.txt with the report of a refusal.
bool writes_actual();
void write_actual(const std::filesystem::path& case_dir,
                  const Result<std::vector<emit::EmittedFile>>& emitted);

}  // namespace zolva::testing
