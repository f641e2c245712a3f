/*
 * Runs the generator again as its inputs change, with one stop descriptor shared by the runs and
 * the waits. Each round works out the watch list anew, replaces the watcher if paths or ignore
 * rules differ, reports what is covered, waits for a change and runs. A failed run is logged and
 * the loop goes on, while a failure to install the signal handling or to wait ends it with an
 * error.
 */
#include "watch.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "join.hpp"
#include "stop_signals.hpp"
#include "watcher.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::pass_on;
using zolva::Result;

namespace {

// An editor's save is several events; a run waits for this much quiet after the last.
constexpr std::chrono::milliseconds kQuiet{150};
constexpr std::size_t kNamedChanges = 3;
constexpr std::string_view kOverflowed =
    "[zolva] The system's queue of change notifications overflowed: watching every path anew; running "
    "again\n";

// Resolves symbolic links, so that the real file is watched and not the link to it. canonical()
// fails for a missing file; the absolute path then takes its place and can still be waited for.
fs::path config_path(const fs::path& config) {
    std::error_code code;
    fs::path canonical = fs::canonical(config, code);
    return code ? fs::absolute(config, code) : canonical;
}

void add_once(std::vector<fs::path>& paths, fs::path path) {
    // Normalizing first makes `/p/a/../b` and `/p/b` count as one path.
    path = path.lexically_normal();
    if (std::ranges::find(paths, path) == paths.end()) paths.push_back(std::move(path));
}

std::string limit_line(const Coverage& coverage) {
    const std::string limit = coverage.limit == Limit::Watches
                                  ? "of watched folders (fs.inotify.max_user_watches)"
                                  : "of change notification instances (fs.inotify.max_user_instances)";
    return "[zolva] The system's limit " + limit + " is reached: looking at " +
           std::to_string(coverage.polled) + " folder(s) every " + std::to_string(kPollInterval.count()) +
           " ms instead\n";
}

// Says what the watcher holds where that differs from what the log said last: each watched path that
// went missing, and a limit first reached. Of a missing configuration file each run speaks itself.
void tell_coverage(const WatchList& list, const Coverage& now, Coverage& told, std::ostream& log) {
    // watch_list() puts the configuration file first, and the watcher reports missing paths in
    // folder_form, so the two can be compared.
    const fs::path config = folder_form(list.paths.front());
    for (const fs::path& path : now.missing)
        if (path != config && std::ranges::find(told.missing, path) == told.missing.end())
            log_line(log, "[zolva] Waiting for " + path.string() + " to appear\n");
    if (now.limit != Limit::None && told.limit == Limit::None) log_line(log, limit_line(now));
    // Replacing the record, not adding to it, lets a path that came back and went missing again be
    // told anew.
    told = now;
}

void announce(const WatchList& list, std::ostream& log) {
    if (list.export_unwatched)
        log_line(log,
                 "[zolva] No `watch` paths in the configuration: watching the configuration file only\n");
    log_line(log, "[zolva] Watching " + std::to_string(list.paths.size()) +
                      " path(s) for changes (Ctrl-C to stop)\n");
}

std::string change_line(const std::vector<fs::path>& paths) {
    std::vector<std::string> named;
    for (std::size_t i = 0; i < paths.size() && i < kNamedChanges; ++i) named.push_back(paths[i].string());
    std::string line = "[zolva] Changed: " + zolva::join(named, ", ");
    // With five paths, three are named and the line goes on with "and 2 more".
    if (paths.size() > kNamedChanges)
        line += " and " + std::to_string(paths.size() - kNamedChanges) + " more";
    return line + "; running again\n";
}

// False when a stop signal came during the run: the watch then ends without reporting what it cut short.
bool run_and_report(const Cli& cli, std::ostream& log, const StopSignals& stop) {
    // The shared descriptor lets a signal cut an export short, and as it stays readable,
    // requested() still sees the signal afterwards.
    auto ran = run(cli, log, stop.fd());
    if (stop.requested()) return false;
    if (!ran) log_line(log, zolva::format_report(ran.error()));
    return true;
}

// The run's output folders, resolved as the run resolves them, and the configuration's patterns.
IgnoreRules ignore_rules(const Setup& setup) {
    const zolva::config::Config& config = setup.config;
    IgnoreRules rules{setup.base_dir, config.watch_ignore, {}};
    for (const std::optional<std::string>& folder :
         {std::optional(config.output), config.python_output, config.rust_output})
        if (folder) add_once(rules.folders, folder_form(setup.base_dir / *folder));
    return rules;
}

}  // namespace

WatchList watch_list(const Cli& cli, const WatchList& previous) {
    WatchList list;
    add_once(list.paths, config_path(cli.config));
    auto setup = load_setup(cli);
    if (!setup) {
        // With the last paths and rules kept, a configuration broken in mid-edit gives watch() an
        // equal list, so the watcher stays in place while config_path() gives the same result.
        for (const fs::path& path : previous.paths) add_once(list.paths, path);
        list.ignore = previous.ignore;
        return list;
    }
    list.ignore = ignore_rules(*setup);
    if (cli.from_json) {
        add_once(list.paths, setup->base_dir / *cli.from_json);
        return list;
    }
    // An absolute entry replaces the base directory when joined, so both kinds of path work here.
    for (const std::string& path : setup->config.watch) add_once(list.paths, setup->base_dir / path);
    list.export_unwatched = setup->config.watch.empty();
    return list;
}

Result<void> watch(const Cli& cli, std::ostream& log) {
    auto stop = StopSignals::install();
    if (!stop) return pass_on(stop);
    WatchList list = watch_list(cli, {});
    // Opened before the first run, so that an edit made during that run is still pending at the
    // first wait if the watcher is kept.
    Watcher watcher = Watcher::open(list.paths, list.ignore);
    if (!run_and_report(cli, log, *stop)) return {};
    bool announced = false;
    Coverage told;
    for (;;) {
        // The change behind the last run may have been to the configuration itself, so the list is
        // compared every round.
        if (WatchList now = watch_list(cli, list); now.paths != list.paths || now.ignore != list.ignore) {
            watcher = Watcher::open(now.paths, now.ignore);
            list = std::move(now);
            announced = false;
        }
        if (!announced) {
            announce(list, log);
            // An empty record makes tell_coverage() report missing paths and a reached limit again
            // for the new watcher.
            told = {};
        }
        announced = true;
        tell_coverage(list, watcher.coverage(), told, log);
        auto change = watcher.wait(stop->fd(), kQuiet);
        if (!change) return pass_on(change);
        if (change->stopped) return {};
        // wait() refreshes the coverage before it returns a change, so a path that has just
        // vanished is told before the run.
        tell_coverage(list, watcher.coverage(), told, log);
        // After an overflow the paths may be incomplete or empty, so none are named.
        log_line(log, change->overflowed ? std::string(kOverflowed) : change_line(change->paths));
        if (!run_and_report(cli, log, *stop)) return {};
    }
}

}  // namespace zolva_generate
