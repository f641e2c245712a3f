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

fs::path config_path(const fs::path& config) {
    std::error_code code;
    fs::path canonical = fs::canonical(config, code);
    return code ? fs::absolute(config, code) : canonical;
}

void add_once(std::vector<fs::path>& paths, fs::path path) {
    path = path.lexically_normal();
    if (std::ranges::find(paths, path) == paths.end()) paths.push_back(std::move(path));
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
    if (paths.size() > kNamedChanges)
        line += " and " + std::to_string(paths.size() - kNamedChanges) + " more";
    return line + "; running again\n";
}

// False when a stop signal came during the run: the watch then ends without reporting what it cut short.
bool run_and_report(const Cli& cli, std::ostream& log, const StopSignals& stop) {
    auto ran = run(cli, log, stop.fd());
    if (stop.requested()) return false;
    if (!ran) log_line(log, zolva::format_report(ran.error()));
    return true;
}

}  // namespace

WatchList watch_list(const Cli& cli, const std::vector<fs::path>& previous) {
    WatchList list;
    add_once(list.paths, config_path(cli.config));
    auto setup = load_setup(cli);
    if (!setup) {
        for (const fs::path& path : previous) add_once(list.paths, path);
        return list;
    }
    if (cli.from_json) {
        add_once(list.paths, setup->base_dir / *cli.from_json);
        return list;
    }
    for (const std::string& path : setup->config.watch) add_once(list.paths, setup->base_dir / path);
    list.export_unwatched = setup->config.watch.empty();
    return list;
}

Result<void> watch(const Cli& cli, std::ostream& log) {
    auto stop = StopSignals::install();
    if (!stop) return pass_on(stop);
    WatchList list = watch_list(cli, {});
    auto watcher = Watcher::open(list.paths);
    if (!watcher) return pass_on(watcher);
    if (!run_and_report(cli, log, *stop)) return {};
    bool announced = false;
    for (;;) {
        if (WatchList now = watch_list(cli, list.paths); now.paths != list.paths) {
            auto reopened = Watcher::open(now.paths);
            if (!reopened) return pass_on(reopened);
            *watcher = std::move(*reopened);
            list = std::move(now);
            announced = false;
        }
        if (!announced) announce(list, log);
        announced = true;
        auto change = watcher->wait(stop->fd(), kQuiet);
        if (!change) return pass_on(change);
        if (change->stopped) return {};
        log_line(log, change_line(change->paths));
        if (!run_and_report(cli, log, *stop)) return {};
    }
}

}  // namespace zolva_generate
