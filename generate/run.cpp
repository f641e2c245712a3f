#include "run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "emit/target.hpp"
#include "emit_pool.hpp"
#include "fetch.hpp"
#include "file_descriptor.hpp"
#include "ir_references.hpp"
#include "join.hpp"
#include "stop_signals.hpp"
#include "utf8.hpp"
#include "write_queue.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::Error;
using zolva::fail;
using zolva::pass_on;
using zolva::Result;

namespace {

// The output emitted and not yet written that the run lets its emission get ahead by. A backend of some
// ten thousand functions never reaches it; one five times that size emits on fewer threads past it.
constexpr std::size_t kHeldOutputBudget = 128u << 20;

Result<zolva::config::Config> read_config_file(const fs::path& path) {
    const std::string shown = path.string();
    auto text = zolva::context(read_text_file(path), "reading config: " + shown);
    if (!text) return pass_on(text);
    return zolva::context(zolva::config::parse_config(*text), "parsing TOML: " + shown);
}

Result<fs::path> config_directory(const fs::path& path) {
    std::error_code code;
    // Resolves symbolic links, so a linked config gives the folder of the real file. The path must
    // exist, which `load_setup` has tested before calling.
    fs::path canonical = fs::canonical(path, code);
    if (code) return fail(zolva::os_error(code), "canonicalize " + path.string());
    fs::path parent = canonical.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

fs::path absolute_path(const fs::path& path) {
    std::error_code code;
    fs::path absolute = fs::absolute(path, code);
    return code ? path : absolute.lexically_normal();
}

Result<fs::path> current_directory() {
    std::error_code code;
    fs::path current = fs::current_path(code);
    if (code) return std::unexpected(zolva::os_error(code));
    return current;
}

// The target option replaces the configured list instead of adding to it. The output option
// changes only the general folder: `python_output` and `rust_output` still win for their targets.
void apply_overrides(zolva::config::Config& config, const Cli& cli) {
    if (cli.output) config.output = cli.output->string();
    if (cli.target) config.targets = split_targets(*cli.target);
}

// Trims Unicode white space, not just ASCII, at both ends, and stops at a malformed sequence,
// which it keeps. Text made up of white space alone comes back empty: the first loop reaches the
// end and the second has nothing left to do.
std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        // The macro advances a copy, so the first character to keep is not skipped once it has
        // been decoded.
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(begin, end - begin);
}

// Without a stop descriptor of the caller's, SIGINT and SIGTERM are caught while the export runs, so
// that they end its process group too; before and after it they end the process as they always do.
Result<zolva::ir::ZolvaIR> fetch_ir(const Setup& setup, int stop_fd, std::ostream& log) {
    std::optional<StopSignals> own;
    if (stop_fd < 0) {
        auto installed = StopSignals::install();
        if (!installed) return pass_on(installed);
        stop_fd = own.emplace(std::move(*installed)).fd();
    }
    log_line(log, "[zolva] Fetching schema...\n");
    return zolva::fetch::fetch_schema(setup.config, setup.base_dir, stop_fd);
}

Result<zolva::ir::ZolvaIR> load_ir(const Cli& cli, const Setup& setup, int stop_fd, std::ostream& log) {
    if (!cli.from_json) return fetch_ir(setup, stop_fd, log);
    const fs::path ir_path = setup.base_dir / *cli.from_json;
    log_line(log, "[zolva] Reading IR from " + ir_path.string() + "\n");
    auto text = zolva::context(read_text_file(ir_path), "read " + ir_path.string());
    if (!text) return pass_on(text);
    return zolva::fetch::parse_ir_from_str(*text);
}

// The folder a target writes into: the Python package and the Rust crate may have their own.
fs::path output_folder(zolva::emit::OutputFolder folder, const Setup& setup) {
    const zolva::config::Config& config = setup.config;
    // With `nullopt` in one branch the conditional yields a temporary, which this reference keeps
    // alive until the function returns.
    const std::optional<std::string>& own = folder == zolva::emit::OutputFolder::Python ? config.python_output
                                            : folder == zolva::emit::OutputFolder::Rust ? config.rust_output
                                                                                        : std::nullopt;
    return setup.base_dir / own.value_or(config.output);
}

// Each target in list order, as if one after the other: the targets are emitted side by side while a
// thread of its own writes them in list order, and the writing before a target ends before anything about
// it is logged or reported, so the log keeps its order and the first failure is the one a run of one
// target after the other meets.
Result<void> generate_targets(std::span<const std::string> names, EmitPool& emissions, const Setup& setup,
                              OutputTree& tree, std::ostream& log) {
    WriteQueue writes(tree, log, [&emissions](std::size_t bytes) { emissions.written(bytes); });
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (auto earlier = writes.earlier_failure(); !earlier) return earlier;
        const std::string& name = names[i];
        Emission emitted = emissions.take(i);
        if (!emitted.target) {
            if (auto earlier = writes.finish(); !earlier) return earlier;
            log_line(log, "[zolva] WARN: target '" + name + "' has no emitter yet (Phase 2 scaffold)\n");
            // A misspelt target must not let a check pass.
            if (tree.check) return fail("cannot check target " + zolva::quote(name) + ": it has no emitter");
            continue;
        }
        if (!emitted.files) {
            if (auto earlier = writes.finish(); !earlier) return earlier;
            return fail(emitted.files.error(), "cannot generate target " + name);
        }
        const zolva::emit::OutputFolder folder = zolva::emit::find_target(name)->folder;
        writes.push(
            {name, std::move(emitted.target), std::move(*emitted.files), output_folder(folder, setup)});
    }
    return writes.finish();
}

// The folders the run's targets write into, in list order.
std::vector<fs::path> output_folders(std::span<const std::string> names, const Setup& setup) {
    std::vector<fs::path> folders;
    for (const std::string& name : names)
        if (const zolva::emit::TargetEntry* entry = zolva::emit::find_target(name))
            folders.push_back(output_folder(entry->folder, setup));
    return folders;
}

// A target that an adapter of the run implies owns its files for pruning whether or not the run has it
// this time: the channel files of a backend that dropped its last channel are stale.
void own_implied_targets(OutputTree& tree, std::span<const std::string> names, const Setup& setup) {
    for (const std::string& name : names) {
        const zolva::emit::TargetEntry* entry = zolva::emit::find_target(name);
        if (!entry) continue;
        for (const std::string_view implied : {entry->implies_first, entry->implies_with_channels}) {
            if (implied.empty() || std::ranges::find(names, implied) != names.end()) continue;
            const zolva::emit::TargetEntry* owner = zolva::emit::find_target(implied);
            add_owned_paths(tree, output_folder(owner->folder, setup), owner->factory()->owned_paths());
        }
    }
}

// A check of no file must not pass for one that found everything current.
zolva::Error nothing_to_check(const Cli& cli, const Setup& setup) {
    const zolva::Error error =
        zolva::make_error("nothing to check: the run has no target that writes a file");
    if (setup.config_found) return zolva::with_hint(error, "list the targets in `targets` or with -t");
    return zolva::with_hint(error, "no configuration file at " + absolute_path(cli.config).string() +
                                       ", so the built-in configuration, which lists no targets, was used");
}

// The closing line of a check, and whether the output is current.
Outcome report_check(const OutputTree& tree, std::ostream& log) {
    if (tree.changed == 0) {
        log_line(log, "[zolva] Up to date: " + std::to_string(tree.files) + " file(s) checked.\n");
        return Outcome::UpToDate;
    }
    log_line(log, "[zolva] Out of date: " + std::to_string(tree.changed) + " of " +
                      std::to_string(tree.files) + " file(s) would change.\n");
    return Outcome::OutOfDate;
}

}  // namespace

Result<Setup> load_setup(const Cli& cli) {
    struct stat metadata;
    const bool exists = ::stat(cli.config.c_str(), &metadata) == 0;
    if (!exists && !cli.from_json)
        return std::unexpected(
            zolva::with_hint(zolva::make_error("config not found: " + cli.config.string() +
                                               " (pass --from-json to skip fetch)"),
                             "looked for " + absolute_path(cli.config).string() +
                                 "; run where the configuration file is, or name it with -c"));
    auto config = exists ? read_config_file(cli.config) : zolva::config::builtin_default_config();
    if (!config) return pass_on(config);
    apply_overrides(*config, cli);
    auto base_dir = exists ? config_directory(cli.config) : current_directory();
    if (!base_dir) return pass_on(base_dir);
    return Setup{std::move(*config), std::move(*base_dir), exists};
}

// Empty names are kept: "a, b," gives "a", "b" and "", and an empty text gives one empty name. At
// the last name `comma` is `npos`, so `substr` takes all that is left.
std::vector<std::string> split_targets(std::string_view text) {
    std::vector<std::string> names;
    for (;;) {
        const std::size_t comma = text.find(',');
        names.emplace_back(trim_white_space(text.substr(0, comma)));
        if (comma == std::string_view::npos) return names;
        text.remove_prefix(comma + 1);
    }
}

Result<std::string> read_text_file(const fs::path& path) {
    zolva::FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.get() < 0) return std::unexpected(zolva::os_error(errno));
    std::string text;
    struct stat metadata;
    // The size only saves reallocations; the loop reads to the actual end, so pipes and files that
    // grow work too.
    if (::fstat(file.get(), &metadata) == 0 && S_ISREG(metadata.st_mode))
        text.reserve(static_cast<std::size_t>(metadata.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::unexpected(zolva::os_error(errno));
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    // Done on the whole text because a character may be split between two reads.
    if (zolva::utf8::first_invalid(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

Result<Outcome> run(const Cli& cli, std::ostream& log, int stop_fd) {
    auto setup = load_setup(cli);
    if (!setup) return pass_on(setup);
    auto ir = load_ir(cli, *setup, stop_fd, log);
    if (!ir) return pass_on(ir);
    log_line(log, "[zolva] Loaded " + std::to_string(ir->functions.size()) + " function(s), " +
                      std::to_string(ir->contexts.size()) + " context group(s), " +
                      std::to_string(ir->types.size()) + " type(s)\n");
    if (auto resolved = zolva::ir::check_references(*ir); !resolved) return pass_on(resolved);
    auto& targets = setup->config.targets;
    targets = zolva::emit::complete_targets(std::move(targets), !ir->channels.empty());
    log_line(log, "[zolva] Targets: " + zolva::join(targets, ", ") + "\n");
    // The emission starts at once; the claim of the index's names is settled meanwhile, before any
    // folder is touched.
    EmitPool emissions(targets, *ir, setup->config, emit_threads(targets.size()), kHeldOutputBudget);
    if (auto shared = zolva::emit::claim_index_exports(*ir, targets); !shared) return pass_on(shared);
    OutputTree tree(cli.check, cli.prune || setup->config.prune);
    const std::vector<fs::path> folders = output_folders(targets, *setup);
    open_output_folders(tree, folders, log);
    if (tree.prune) own_implied_targets(tree, targets, *setup);
    if (auto generated = generate_targets(targets, emissions, *setup, tree, log); !generated)
        return pass_on(generated);
    if (!tree.check)
        if (auto committed = commit(tree); !committed) return pass_on(committed);
    if (tree.prune)
        if (auto pruned = prune_stale_files(tree, log); !pruned) return pass_on(pruned);
    if (tree.check && folders.empty()) return std::unexpected(nothing_to_check(cli, *setup));
    if (tree.check) return report_check(tree, log);
    log_line(log, "[zolva] Generation complete.\n");
    return Outcome::Complete;
}

}  // namespace zolva_generate
