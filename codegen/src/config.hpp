#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error.hpp"

namespace zolva::config {

struct FastapiSource {
    std::string module;
    std::optional<std::string> cwd;
    std::optional<std::string> python;
    std::optional<std::vector<std::string>> command;
    std::map<std::string, std::string> env;       // ordered by key, byte order
    std::optional<std::chrono::seconds> timeout;  // the export fails when it runs longer
};

struct DjangoSource {
    std::string manage_path;
    std::optional<std::string> python;
    std::optional<std::vector<std::string>> command;
    std::map<std::string, std::string> env;
    std::optional<std::chrono::seconds> timeout;
};

struct SourceConfig {
    std::optional<FastapiSource> fastapi;
    std::optional<DjangoSource> django;
};

namespace kernel {
struct Path {
    std::string path;
};
struct Git {
    std::string git;
    std::optional<std::string> tag;
    std::optional<std::string> rev;
    std::optional<std::string> branch;
};
struct Version {
    std::string version;
};
}  // namespace kernel

using RustKernelSpec = std::variant<kernel::Path, kernel::Git, kernel::Version>;

// How the TypeScript output's relative imports name a module: without an extension, with ".js" (Node's
// ES modules, bundlers that map it to the source), or with the file's own (".ts", ".tsx": type stripping).
enum class ImportExtension { None, Js, Ts };

std::string default_output();
std::vector<std::string> default_targets();

struct Config {
    std::optional<std::string> project_id;
    std::string output = default_output();
    std::vector<std::string> targets = default_targets();
    SourceConfig source;
    std::optional<RustKernelSpec> rust_kernel;
    std::optional<std::string> rust_crate_name;
    // The folders of the Python package and of the Rust crate; `output` when absent.
    std::optional<std::string> python_output;
    std::optional<std::string> rust_output;
    bool prune = false;  // remove generated files this run no longer writes
    // Files and folders whose changes make a watching run export the IR again.
    std::vector<std::string> watch;
    // Glob patterns, relative to the configuration's folder, of paths whose changes start no run.
    std::vector<std::string> watch_ignore;
    ImportExtension import_extension = ImportExtension::None;
};

// The configuration used when no configuration file exists: output ".", no targets, no source.
Config builtin_default_config();

// Reads a configuration document. A rejection's message is the whole description:
// "TOML parse error at line L, column C", the offending line with a caret, then the reason.
Result<Config> parse_config(std::string_view toml_text);

}  // namespace zolva::config
