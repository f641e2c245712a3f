// Measures a whole generation run and its phases at several scales, against the floor: the time that
// a minimal writer takes to write the same files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emit/target.hpp"
#include "ir_reader.hpp"
#include "join.hpp"
#include "kdl/parse.hpp"
#include "run.hpp"
#include "stress.hpp"
#include "workload.hpp"

// The environment of this process, which spawn hands on so that children see the same variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every target that one run can write into one folder: React and Vue refuse to share the stage 1 index.
const std::vector<std::string> kAllTargets{"stage1", "react", "svelte", "channels", "python", "rust"};

// The steady clock can't be set back, so a change of the system time during the work doesn't
// distort the difference.
double seconds_of(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Other load on the machine can only add time, so the smallest figure is the closest to the real
// cost. The work runs several times and must therefore be repeatable; with runs at 0 the result
// stays 1e100.
double best_of(int runs, const std::function<void()>& work) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) best = std::min(best, seconds_of(work));
    return best;
}

// The figures of one generator process. A time of 0 means not measured yet, which keep_best relies
// on, and the status is the raw wait status, not the exit code.
struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;
    int status = 0;
};

// Starts a program and returns without waiting, so the caller must reap the pid. The arguments are
// taken by value because the pointer array needs writable strings that live until the call is
// done. The first one must be a path, as posix_spawn doesn't search PATH.
pid_t spawn(std::vector<std::string> argv_text, int stdout_fd) {
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    // The argument array must end in a null pointer, or the child would read past it.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's error output is dropped, so its messages don't mix with the printed table.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The duplicate on descriptor 1 doesn't inherit close-on-exec, so it survives into the new
    // program while the pipe's own descriptors close there.
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the generator and reports its time, peak memory and status on standard output. A child
// shares its parent's memory until it executes, so the generator is started from this small
// process rather than from the bench itself, whose size would count as the child's peak.
int launch(int argc, char** argv) {
    std::vector<std::string> args{ZOLVA_GENERATE_BIN};
    // Skips the program name and the --launch switch; the rest goes to the generator unchanged.
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
    auto start = Clock::now();
    pid_t pid = spawn(args, -1);
    int status = 0;
    rusage usage{};
    // Unlike waitpid, wait4 also returns the resource usage of the one child it reaps, and on
    // Linux ru_maxrss is in KiB.
    wait4(pid, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The order and types must match the sscanf in run_generator. Nine decimals keep the time to
    // the nanosecond.
    std::printf("%.9f %ld %d\n", seconds, usage.ru_maxrss, status);
    return 0;
}

// Runs the generator through a second copy of this program: /proc/self/exe with --launch reaches
// launch by way of main, and the figures come back as one line through a pipe. It returns only for
// a run with status 0; any other outcome ends the bench.
ChildRun run_generator(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
    std::vector<std::string> argv{"/proc/self/exe", "--launch"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = spawn(argv, fds[1]);
    ::close(fds[1]);
    char buffer[128] = {};
    // The parent's write end is closed by now, so a launcher that dies without output gives end of
    // file and n = 0 instead of a read that waits forever. One byte is held back so that the
    // zeroed buffer stays terminated for sscanf.
    ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    // Reaps the launcher. Its own status isn't needed, since the generator's status travels in the
    // line just read.
    waitpid(pid, nullptr, 0);
    ChildRun result;
    if (n <= 0 || std::sscanf(buffer, "%lf %ld %d", &result.seconds, &result.peak_kib, &result.status) != 3)
        std::exit(1);
    // The figures of a failed run would measure its failure.
    if (result.status != 0) {
        std::fprintf(stderr, "zolva-generate %s failed (wait status %d)\n", zolva::join(args, " ").c_str(),
                     result.status);
        std::exit(1);
    }
    return result;
}

// Writes the files with plain system calls: one mkdir per new directory, open, write, close.
void minimal_writer(const fs::path& root, const std::vector<zolva::emit::EmittedFile>& files) {
    // Remembers the directories already handled, so files that share a folder cost one mkdir and
    // not one each.
    std::set<std::string> made;
    ::mkdir(root.c_str(), 0777);
    for (const auto& file : files) {
        std::string path = root.string() + "/" + file.path;
        // Visits each slash after the root, outermost directory first, since mkdir can't create a
        // missing parent. With root /t and file a/b/c.ts it makes /t/a, then /t/a/b. The condition
        // moves slash to the next hit and the increment steps past it.
        for (std::size_t slash = root.string().size() + 1;
             (slash = path.find('/', slash)) != std::string::npos; ++slash) {
            std::string dir = path.substr(0, slash);
            if (made.insert(dir).second) ::mkdir(dir.c_str(), 0777);
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, file.contents.data(), file.contents.size()) < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
}

// The same files, each read first and left alone when its bytes are already there.
void comparing_writer(const fs::path& root, const std::vector<zolva::emit::EmittedFile>& files) {
    // One buffer serves all files, so it is reallocated only when a file is larger than those
    // before it.
    std::string existing;
    for (const auto& file : files) {
        std::string path = root.string() + "/" + file.path;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat metadata {};
        // Comparing sizes first means that a file whose length changed is rewritten without being
        // read. A missing file gives a negative descriptor and goes straight to the write.
        if (fd >= 0 && ::fstat(fd, &metadata) == 0 &&
            static_cast<std::size_t>(metadata.st_size) == file.contents.size()) {
            existing.resize(file.contents.size());
            ssize_t n = ::read(fd, existing.data(), existing.size());
            ::close(fd);
            // A short read would leave bytes of an earlier file in the buffer, so the count must
            // match before the contents are compared.
            if (n == static_cast<ssize_t>(existing.size()) && existing == file.contents) continue;
        } else if (fd >= 0) {
            ::close(fd);
        }
        // No directory is made here, so the tree must already exist; measure_floors runs
        // minimal_writer on the same root first.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, file.contents.data(), file.contents.size()) < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
}

// The workload with its first function's output type replaced by the next function's (a declared type):
// one function changed.
std::string with_one_function_changed(std::string text) {
    // The newline, indent and trailing space tie the match to the workload's layout, and the space
    // keeps output-nullable out. At scale 1 the first function's Model0x0 becomes Model0x7, the
    // output of the second. The text needs at least two functions with an output.
    constexpr std::string_view kOutput = "\n    output ";
    const std::size_t first = text.find(kOutput, text.find("\nfunction ")) + kOutput.size();
    const std::size_t next = text.find(kOutput, first) + kOutput.size();
    const std::string other = text.substr(next, text.find('\n', next) - next);
    return text.replace(first, text.find('\n', first) - first, other);
}

// The built-in defaults come with no targets, so the list is filled here. measure and
// generation_seconds share the result, which keeps their emitter lists the same.
zolva::config::Config all_targets_config() {
    zolva::config::Config config = zolva::config::builtin_default_config();
    config.targets = zolva::emit::complete_targets(kAllTargets, true);
    return config;
}

// All results for one scale. Times are in seconds and sizes in units of 10^6 bytes. A zero in a
// floor or in a run's time means that no round has filled it yet.
struct Row {
    int scale = 0;
    double ir_mb = 0, parse_s = 0, build_s = 0, emit_s = 0, write_s = 0;
    std::vector<std::pair<std::string, double>> emitters;
    std::size_t files = 0;
    double output_mb = 0, largest_target_mb = 0;
    ChildRun fresh, rerun, changed;
    double floor_fresh = 0, floor_rerun = 0, floor_changed = 0;
};

// Times the phases inside this process first, then whole generator processes against the floors.
// The emitted files are kept because the write phase and the floors need them later.
Row measure(int scale, const fs::path& scratch) {
    Row row;
    row.scale = scale;
    std::string text = zolva::bench::make_workload(scale);
    row.ir_mb = static_cast<double>(text.size()) / 1e6;
    fs::path ir_path = scratch / ("ir-" + std::to_string(scale) + ".kdl");
    std::ofstream(ir_path, std::ios::binary) << text;
    // Also the number of rounds below, so a large scale gets a single round.
    int runs = scale >= 50 ? 1 : 3;

    // The run reads the document node by node, as parse_each does.
    row.parse_s = best_of(runs, [&] { (void)kdl::parse_each(text, [](const kdl::Node&) {}); });
    double whole_read = best_of(runs, [&] { (void)zolva::ir::parse_ir(text); });
    // Building isn't timed alone but found by subtraction: a whole read of 0.30 s less a parse of
    // 0.20 s leaves 0.10 s. The two are timed separately, so noise could push the difference below
    // zero, hence the clamp.
    row.build_s = std::max(0.0, whole_read - row.parse_s);
    // The timed reads throw their results away, so the document is read once more, untimed, for a
    // model to emit from.
    auto model = zolva::ir::parse_ir(text);
    if (!model) {
        std::cerr << "workload rejected: " << model.error().message << "\n";
        std::exit(1);
    }
    zolva::config::Config config = all_targets_config();
    std::vector<zolva::emit::EmittedFile> all_files;
    // Goes through the completed list, not kAllTargets; a name without an emitter is passed over
    // and gets no row.
    for (const auto& name : config.targets) {
        auto emitter = zolva::emit::target_by_name(name);
        if (!emitter) continue;
        std::vector<zolva::emit::EmittedFile> files;
        // Each repeat replaces the files of the one before, so the last set remains for the steps
        // below. An emitter that fails makes value() throw.
        double t = best_of(runs, [&] { files = emitter->emit(*model, config).value(); });
        row.emitters.emplace_back(name, t);
        row.emit_s += t;
        double bytes = 0;
        for (auto& file : files) bytes += static_cast<double>(file.contents.size());
        row.largest_target_mb = std::max(row.largest_target_mb, bytes / 1e6);
        for (auto& file : files) all_files.push_back(std::move(file));
    }
    row.files = all_files.size();
    for (const auto& file : all_files) row.output_mb += static_cast<double>(file.contents.size()) / 1e6;

    fs::path phase_dir = scratch / ("phase-" + std::to_string(scale));
    std::ostringstream sink;
    // Timed once, because a repeat would find the files of the first write already in place.
    row.write_s = seconds_of([&] {
        auto written = zolva_generate::write_emitted_files("bench", all_files, phase_dir, sink);
        if (!written) std::cerr << "write failed: " << written.error().message << "\n";
    });

    std::string targets = zolva::join(kAllTargets, ",");
    fs::path run_dir = scratch / ("run-" + std::to_string(scale));
    // Every run shares run_dir, which is what turns a second run into a re-run. The config path
    // names a file that this bench doesn't create.
    auto args_for = [&](const fs::path& ir) {
        return std::vector<std::string>{
            "--from-json", ir.string(),      "--target", targets,
            "--output",    run_dir.string(), "--config", (scratch / "absent.toml").string()};
    };
    fs::path changed_path = scratch / ("ir-changed-" + std::to_string(scale) + ".kdl");
    const std::string changed_text = with_one_function_changed(text);
    std::ofstream(changed_path, std::ios::binary) << changed_text;
    // The changed document is emitted in memory as well, so that the floor for the changed run can
    // write that run's contents.
    std::vector<zolva::emit::EmittedFile> changed_files;
    auto changed_model = zolva::ir::parse_ir(changed_text);
    for (const auto& name : config.targets)
        if (auto emitter = zolva::emit::target_by_name(name)) {
            auto files = emitter->emit(*changed_model, config).value();
            for (auto& file : files) changed_files.push_back(std::move(file));
        }
    fs::path floor_dir = scratch / ("floor-" + std::to_string(scale));

    // Each round measures every run beside its floor, the runs first in one round and the floors first in
    // the next, so that both meet the same load and the same state of the file system; the best time of
    // the rounds counts, and the highest peak.
    auto keep_best = [](ChildRun& best, const ChildRun& run) {
        // Taken before the assignment below, which overwrites the old peak together with the time.
        // The kept peak can therefore come from another round than the kept time.
        const long peak = std::max(best.peak_kib, run.peak_kib);
        if (best.seconds == 0 || run.seconds < best.seconds) best = run;
        best.peak_kib = peak;
    };
    auto keep_least = [](double& best, double seconds) {
        best = best == 0 ? seconds : std::min(best, seconds);
    };
    // The order matters, as each run starts from what the one before left: an empty folder, then
    // the same output, then the same output with one function about to change.
    auto measure_runs = [&] {
        fs::remove_all(run_dir);
        keep_best(row.fresh, run_generator(args_for(ir_path)));
        keep_best(row.rerun, run_generator(args_for(ir_path)));
        keep_best(row.changed, run_generator(args_for(changed_path)));
        (void)run_generator(args_for(ir_path));  // back to the unchanged output
    };
    // Mirrors measure_runs step by step: full write, unchanged files, changed files, and an
    // untimed return to the first state.
    auto measure_floors = [&] {
        fs::remove_all(floor_dir);
        keep_least(row.floor_fresh, seconds_of([&] { minimal_writer(floor_dir, all_files); }));
        keep_least(row.floor_rerun, seconds_of([&] { comparing_writer(floor_dir, all_files); }));
        keep_least(row.floor_changed, seconds_of([&] { comparing_writer(floor_dir, changed_files); }));
        comparing_writer(floor_dir, all_files);
    };
    // With three rounds the runs go first in rounds 0 and 2 and the floors in round 1; a single
    // round has the runs first.
    for (int round = 0; round < runs; ++round) {
        if (round % 2 == 0) {
            measure_runs();
            measure_floors();
        } else {
            measure_floors();
            measure_runs();
        }
    }
    return row;
}

// A ratio is the run's time over its floor, so 1.00 means as fast as the bare writes, and 30 ms
// against 20 ms prints 1.50.
void print_row(const Row& row) {
    std::printf("\nS = %d: IR %.1f MB, %zu files, %.1f MB written (largest target %.1f MB)\n", row.scale,
                row.ir_mb, row.files, row.output_mb, row.largest_target_mb);
    std::printf("  KDL parse      %8.1f ms  (%.0f MB/s, node by node)\n", row.parse_s * 1e3,
                row.ir_mb / row.parse_s);
    std::printf("  IR build       %8.1f ms\n", row.build_s * 1e3);
    for (const auto& [name, t] : row.emitters) std::printf("  emit %-9s %8.1f ms\n", name.c_str(), t * 1e3);
    std::printf("  writing        %8.1f ms\n", row.write_s * 1e3);
    std::printf("  whole run, fresh output   %8.1f ms  floor %8.1f ms  ratio %.2f  peak %.1f MB\n",
                row.fresh.seconds * 1e3, row.floor_fresh * 1e3, row.fresh.seconds / row.floor_fresh,
                static_cast<double>(row.fresh.peak_kib) / 1024);
    std::printf("  re-run, output unchanged  %8.1f ms  floor %8.1f ms  ratio %.2f  peak %.1f MB\n",
                row.rerun.seconds * 1e3, row.floor_rerun * 1e3, row.rerun.seconds / row.floor_rerun,
                static_cast<double>(row.rerun.peak_kib) / 1024);
    std::printf("  re-run, one function changed %5.1f ms  floor %8.1f ms  ratio %.2f\n",
                row.changed.seconds * 1e3, row.floor_changed * 1e3, row.changed.seconds / row.floor_changed);
    // Printed for comparison with the peaks above; nothing here fails when a peak exceeds it.
    std::printf("  peak memory budget (IR + largest target + 8 MB): %.1f MB\n",
                row.ir_mb + row.largest_target_mb + 8);
}

// Reading the IR and every emitter, in memory.
double generation_seconds(const std::string& text) {
    // Built outside the timed work, so the figure holds just the read and the emitters.
    zolva::config::Config config = all_targets_config();
    return best_of(2, [&] {
        auto model = zolva::ir::parse_ir(text);
        // Checked inside the timed work because the model exists only there; a rejected document
        // ends the bench instead of yielding a misleadingly short time.
        if (!model) {
            std::cerr << "stress document rejected: " << model.error().message << "\n";
            std::exit(1);
        }
        for (const auto& name : config.targets)
            if (auto emitter = zolva::emit::target_by_name(name)) (void)emitter->emit(*model, config);
    });
}

void print_stress_table() {
    std::printf("\nlinear growth: reading and emitting at n and 5n (ratio 5 is linear)\n");
    for (const auto& stress : zolva::bench::stress_cases()) {
        // If 20 ms at n become 100 ms at 5n, the ratio is 5 and growth is linear; quadratic work
        // would take about 500 ms, a ratio of 25.
        double small = generation_seconds(stress.make(stress.n));
        double large = generation_seconds(stress.make(stress.n * 5));
        std::printf("  %-56s n = %-8d %8.1f ms  5n %8.1f ms  ratio %.2f\n", stress.name.c_str(), stress.n,
                    small * 1e3, large * 1e3, large / small);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the scales are read, since run_generator starts this same program with the
    // switch and generator arguments, which aren't numbers.
    if (argc > 1 && std::string_view(argv[1]) == "--launch") return launch(argc, argv);
    std::vector<int> scales{1, 10, 50};
    if (argc > 1) {
        scales.clear();
        for (int i = 1; i < argc; ++i) scales.push_back(std::atoi(argv[i]));
    }
    // The process id keeps benches that run at the same time out of each other's folders.
    fs::path scratch = fs::temp_directory_path() / ("zolva-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::vector<Row> rows;
    for (int scale : scales) {
        rows.push_back(measure(scale, scratch));
        // Printed at once, so the smaller scales show their results while a larger one is still
        // running.
        print_row(rows.back());
    }
    // Compares each scale with the one before it, so a single scale prints nothing. With 1, 10 and
    // 50, costs in proportion to size would give 10 and then 5.
    for (std::size_t i = 1; i < rows.size(); ++i)
        std::printf("\nS = %d costs %.2f times S = %d (whole run, fresh output)\n", rows[i].scale,
                    rows[i].fresh.seconds / rows[i - 1].fresh.seconds, rows[i - 1].scale);

    print_stress_table();

    fs::path example = ZOLVA_EXAMPLE_DIR;
    fs::path example_out = scratch / "example";
    // Starts from a huge time so that the first run replaces it, where keep_best uses 0 for the
    // same purpose.
    ChildRun best{1e100, 0, 0};
    for (int i = 0; i < 20; ++i) {
        // The output folder stays between the runs, so from the second on the files of the first
        // are already there, and the best time can come from such a run.
        ChildRun r = run_generator({"--config", (example / "zolva.toml").string(), "--from-json",
                                    (example / "ir.kdl").string(), "--output", example_out.string()});
        if (r.seconds < best.seconds) best = r;
    }
    std::printf("\nbundled example, whole run from its IR file: %.2f ms (best of 20, status %d)\n",
                best.seconds * 1e3, best.status);
    fs::remove_all(scratch);
    return 0;
}
