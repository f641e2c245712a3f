#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <expected>
#include <iostream>
#include <string>

#include "emit/target.hpp"
#include "error.hpp"
#include "join.hpp"
#include "run.hpp"
#include "utf8.hpp"
#include "watch.hpp"

namespace {

constexpr int kUsageError = 2;

// CLI11 reads an empty result as acceptance and any other text as the error message.
std::string must_be_utf8(const std::string& value) {
    return zolva::utf8::first_invalid(value) ? "value is not valid UTF-8" : "";
}

// An option that takes exactly one value and may be given at most once.
CLI::Option* add_single(CLI::App& app, const std::string& names, std::string& value, const std::string& help,
                        const std::string& value_name) {
    // Without the Throw policy a repeated option could be settled silently; with it, `-o a -o b`
    // is a usage error.
    return app.add_option(names, value, help)
        ->type_name(value_name)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// An option's exclusions read as a note after its description, not as words beside its name.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string opts = CLI::Formatter::make_option_opts(option);
        if (option->get_excludes().empty()) return opts;
        return opts.substr(0, opts.find(" " + get_label("Excludes") + ":"));
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        std::string description = CLI::Formatter::make_option_desc(option);
        for (const CLI::Option* excluded : option->get_excludes())
            description += " (not with " + excluded->get_name() + ")";
        return description;
    }
};

// After the options: the names `--target` takes, and where the guide is.
std::string help_footer() {
    std::vector<std::string> names;
    for (const zolva::emit::TargetEntry& entry : zolva::emit::registered_targets())
        names.emplace_back(entry.name);
    return "Targets: " + zolva::join(names, ", ") +
           "\n  react, vue and svelte bring stage1; react brings channels when the IR has channels\n\n"
           "Guide: man zolva-generate, or README.md and docs/ (configuration.md, targets.md, ir.md) in the "
           "zolva-generate sources";
}

// The parsed command line, or the exit status when the process ends here (help or a usage error).
std::expected<zolva_generate::Cli, int> parse_command_line(int argc, char** argv) {
    CLI::App app{"Zolva code generator — consumes Zolva IR; emits typed clients.", "zolva-generate"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(help_footer());
    std::string config = "zolva.toml", output, target, from_json;
    add_single(app, "-c,--config", config, "Path to the codegen config file", "CONFIG")
        ->capture_default_str();
    auto* output_option =
        add_single(app, "-o,--output", output, "Output directory (overrides `output` in config)", "OUTPUT");
    auto* target_option =
        add_single(app, "-t,--target", target,
                   "Comma-separated list of targets (overrides `targets` in config)", "TARGET");
    target_option->check(CLI::Validator(must_be_utf8, "", "UTF-8"));
    auto* from_json_option = add_single(app, "--from-json", from_json,
                                        "Read the IR from a JSON file instead of spawning the backend's "
                                        "schema-export command. The fixture path used by integration tests",
                                        "FROM_JSON");
    bool check = false, prune = false, watch = false;
    auto* check_option =
        app.add_flag("--check", check, "Write nothing; exit 1 when any generated file would change");
    app.add_flag("--prune", prune,
                 "Remove generated files that this run no longer writes (also `prune` in config)");
    app.add_flag("--watch", watch,
                 "Run again whenever an input changes: the config, the IR file, the paths of `watch` in "
                 "config")
        ->excludes(check_option);
    app.set_version_flag("-V,--version", "zolva-generate " ZOLVA_VERSION, "Print the version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return std::unexpected(0);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return std::unexpected(0);
    } catch (const CLI::ParseError& error) {
        std::cerr << error.what() << "\n" << CLI::Formatter().make_usage(&app, app.get_name());
        return std::unexpected(kUsageError);
    }
    zolva_generate::Cli cli{config, {}, {}, {}, check, prune, watch};
    if (output_option->count() > 0) cli.output = output;
    if (target_option->count() > 0) cli.target = target;
    if (from_json_option->count() > 0) cli.from_json = from_json;
    return cli;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A text of megabytes (a generated file) gets a mapping of its own, returned to the system once it is
    // written: in the heap of the thread that emitted it, its room would serve only that thread's later
    // emissions, and the run's peak memory would grow by it.
    ::mallopt(M_MMAP_THRESHOLD, 2 << 20);
#endif
    auto cli = parse_command_line(argc, argv);
    if (!cli) return cli.error();
    if (cli->watch) {
        auto watched = zolva_generate::watch(*cli, std::cerr);
        if (!watched) std::cerr << zolva::format_report(watched.error());
        return watched ? 0 : 1;
    }
    auto run = zolva_generate::run(*cli, std::cerr);
    if (!run) {
        std::cerr << zolva::format_report(run.error());
        return 1;
    }
    return *run == zolva_generate::Outcome::OutOfDate ? 1 : 0;
}
