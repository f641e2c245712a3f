#include "run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "emit/render.hpp"
#include "fetch.hpp"
#include "ir_reader.hpp"
#include "utf8.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::Error;
using zolva::Result;

namespace {

// Progress lines of one target are written in batches of about this many bytes, each batch only
// after all its files are written.
constexpr std::size_t kLogBatch = 16384;

std::unexpected<Error> fail(std::string message) {
    return std::unexpected(zolva::make_error(std::move(message)));
}

std::unexpected<Error> fail_in(Error cause, std::string message) {
    return std::unexpected(zolva::wrap(std::move(cause), std::move(message)));
}

// Closes the descriptor when it goes out of scope.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

Result<zolva::config::Config> read_config_file(const fs::path& path) {
    const std::string shown = path.string();
    auto text = zolva::context(read_text_file(path), "reading config: " + shown);
    if (!text) return std::unexpected(std::move(text.error()));
    return zolva::context(zolva::config::parse_config(*text), "parsing TOML: " + shown);
}

Result<fs::path> config_directory(const fs::path& path) {
    std::error_code code;
    fs::path canonical = fs::canonical(path, code);
    if (code) return fail_in(zolva::os_error(code), "canonicalize " + path.string());
    fs::path parent = canonical.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

Result<fs::path> current_directory() {
    std::error_code code;
    fs::path current = fs::current_path(code);
    if (code) return std::unexpected(zolva::os_error(code));
    return current;
}

void apply_overrides(zolva::config::Config& config, const Cli& cli) {
    if (cli.output) config.output = cli.output->string();
    if (cli.target) config.targets = split_targets(*cli.target);
}

std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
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

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool has_parent_component(std::string_view path) {
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The output directory and a relative path, with one "/" between them unless the directory is empty or
// ends in one.
std::string joined_path(const std::string& dir, std::string_view relative) {
    std::string joined;
    joined.reserve(dir.size() + 1 + relative.size());
    joined.append(dir);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return joined.append(relative);
}

// Everything before the last component, without the slashes that end it: "" when there is no "/", "/"
// for a component right below the root.
std::string_view parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    const std::size_t end = path.find_last_not_of('/', slash);
    return end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1);
}

// 0 or the error number. The system would cut a path short at a NUL byte and act on another one.
int make_directory(const std::string& dir) {
    if (has_nul(dir)) return EINVAL;
    if (::mkdir(dir.c_str(), 0777) == 0) return 0;
    const int failure = errno;
    struct stat metadata;
    if (failure != EEXIST || ::stat(dir.c_str(), &metadata) != 0) return failure;
    return S_ISDIR(metadata.st_mode) ? 0 : ENOTDIR;
}

// Makes directories with their missing ancestors, each at most once: a directory made or found to
// exist is remembered, so that a file in a known directory costs no call at all.
class DirectoryMaker {
public:
    // 0 or the error number of the failure.
    int make(const std::string& dir) {
        if (known_.contains(dir)) return 0;
        int failure = make_directory(dir);
        const std::string_view parent = parent_of(dir);
        if (failure == ENOENT && !parent.empty() && parent != dir) {
            failure = make(std::string(parent));
            if (failure == 0) failure = make_directory(dir);
        }
        if (failure == 0) known_.insert(dir);
        return failure;
    }

private:
    std::unordered_set<std::string> known_;
};

// 0 or the error number.
int write_whole_file(const std::string& path, std::string_view contents) {
    if (has_nul(path)) return EINVAL;
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0) return errno;
    while (!contents.empty()) {
        ssize_t written = ::write(file.fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::close(std::exchange(file.fd, -1)) == 0 ? 0 : errno;
}

Result<void> write_emitted_file(const zolva::emit::EmittedFile& file, const std::string& output_dir,
                                DirectoryMaker& directories) {
    if (auto allowed = check_emitted_path(file.path); !allowed) return allowed;
    const std::string joined = joined_path(output_dir, file.path);
    if (const std::string_view parent = parent_of(joined); !parent.empty()) {
        if (const int failure = directories.make(std::string(parent)); failure != 0)
            return fail_in(zolva::os_error(failure), "mkdir " + std::string(parent));
    }
    if (const int failure = write_whole_file(joined, file.contents); failure != 0)
        return fail_in(zolva::os_error(failure), "write " + joined);
    return {};
}

// One write per line, so that each line reaches an unbuffered stream whole.
void log_line(std::ostream& log, const std::string& line) {
    log.write(line.data(), static_cast<std::streamsize>(line.size()));
    log.flush();
}

Result<zolva::ir::ZolvaIR> load_ir(const Cli& cli, const Setup& setup, std::ostream& log) {
    if (!cli.from_json) {
        log_line(log, "[zolva] Fetching schema...\n");
        return zolva::fetch::fetch_schema(setup.config, setup.base_dir);
    }
    const fs::path ir_path = setup.base_dir / *cli.from_json;
    log_line(log, "[zolva] Reading IR from " + ir_path.string() + "\n");
    auto text = zolva::context(read_text_file(ir_path), "read " + ir_path.string());
    if (!text) return std::unexpected(std::move(text.error()));
    return zolva::fetch::parse_ir_from_str(*text);
}

Result<void> generate_target(const std::string& name, const zolva::ir::ZolvaIR& ir,
                             const zolva::config::Config& config, const fs::path& output_dir,
                             std::ostream& log) {
    auto target = zolva::emit::target_by_name(name);
    if (!target) {
        log_line(log, "[zolva] WARN: target '" + name + "' has no emitter yet (Phase 2 scaffold)\n");
        return {};
    }
    auto files = zolva::context(target->emit(ir, config), "cannot generate target " + name);
    if (!files) return std::unexpected(std::move(files.error()));
    return write_emitted_files(target->name(), std::move(*files), output_dir, log);
}

}  // namespace

Result<Setup> load_setup(const Cli& cli) {
    struct stat metadata;
    const bool exists = ::stat(cli.config.c_str(), &metadata) == 0;
    if (!exists && !cli.from_json)
        return fail("config not found: " + cli.config.string() + " (pass --from-json to skip fetch)");
    auto config = exists ? read_config_file(cli.config) : zolva::config::builtin_default_config();
    if (!config) return std::unexpected(std::move(config.error()));
    apply_overrides(*config, cli);
    auto base_dir = exists ? config_directory(cli.config) : current_directory();
    if (!base_dir) return std::unexpected(std::move(base_dir.error()));
    return Setup{std::move(*config), std::move(*base_dir)};
}

std::vector<std::string> split_targets(std::string_view text) {
    std::vector<std::string> names;
    for (;;) {
        const std::size_t comma = text.find(',');
        names.emplace_back(trim_white_space(text.substr(0, comma)));
        if (comma == std::string_view::npos) return names;
        text.remove_prefix(comma + 1);
    }
}

std::vector<std::string> complete_targets(std::vector<std::string> targets, bool has_channels) {
    auto listed = [&targets](std::string_view name) {
        return std::ranges::find(targets, name) != targets.end();
    };
    if ((listed("react") || listed("vue") || listed("svelte")) && !listed("stage1"))
        targets.insert(targets.begin(), "stage1");
    if (listed("react") && has_channels && !listed("channels")) targets.emplace_back("channels");
    return targets;
}

Result<std::string> read_text_file(const fs::path& path) {
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(zolva::os_error(errno));
    std::string text;
    struct stat metadata;
    if (::fstat(file.fd, &metadata) == 0 && S_ISREG(metadata.st_mode))
        text.reserve(static_cast<std::size_t>(metadata.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::unexpected(zolva::os_error(errno));
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    if (zolva::utf8::first_invalid(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

Result<void> check_emitted_path(std::string_view path) {
    if (has_nul(path))
        return fail("refusing to write a generated path that contains a NUL byte: " + zolva::ir::quote(path));
    if (path.starts_with('/') || has_parent_component(path))
        return fail("refusing to write outside the output directory: " + zolva::ir::quote(path));
    return {};
}

Result<void> write_emitted_files(std::string_view target, std::vector<zolva::emit::EmittedFile> files,
                                 const fs::path& output_dir, std::ostream& log) {
    DirectoryMaker directories;
    std::string lines;  // the lines of files written and not yet logged
    Result<void> written;
    for (zolva::emit::EmittedFile& file : files) {
        written = write_emitted_file(file, output_dir.native(), directories);
        if (!written) break;
        lines.append("[zolva] ").append(target).append(" -> ").append(file.path).append("\n");
        file = {};
        if (lines.size() >= kLogBatch) log_line(log, std::exchange(lines, {}));
    }
    if (!lines.empty()) log_line(log, lines);
    return written;
}

Result<void> main(const Cli& cli, std::ostream& log) {
    auto setup = load_setup(cli);
    if (!setup) return std::unexpected(std::move(setup.error()));
    auto ir = load_ir(cli, *setup, log);
    if (!ir) return std::unexpected(std::move(ir.error()));
    log_line(log, "[zolva] Loaded " + std::to_string(ir->functions.size()) + " function(s), " +
                      std::to_string(ir->contexts.size()) + " context group(s), " +
                      std::to_string(ir->types.size()) + " type(s)\n");
    auto& targets = setup->config.targets;
    targets = complete_targets(std::move(targets), !ir->channels.empty());
    log_line(log, "[zolva] Targets: " + zolva::emit::join(targets, ", ") + "\n");
    const fs::path output_dir = setup->base_dir / setup->config.output;
    for (const std::string& name : targets)
        if (auto generated = generate_target(name, *ir, setup->config, output_dir, log); !generated)
            return generated;
    log_line(log, "[zolva] Generation complete.\n");
    return {};
}

}  // namespace zolva_generate
