#include "run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

Result<void> write_whole_file(const fs::path& path, std::string_view contents) {
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0) return std::unexpected(zolva::os_error(errno));
    while (!contents.empty()) {
        ssize_t written = ::write(file.fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return std::unexpected(zolva::os_error(errno));
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0) return std::unexpected(zolva::os_error(errno));
    return {};
}

Result<void> write_emitted_file(const zolva::emit::EmittedFile& file, const fs::path& output_dir) {
    if (auto allowed = check_emitted_path(file.path); !allowed) return allowed;
    const fs::path joined = output_dir / file.path;
    const fs::path parent = joined.parent_path();
    if (!parent.empty()) {
        std::error_code code;
        fs::create_directories(parent, code);
        if (code) return fail_in(zolva::os_error(code), "mkdir " + parent.string());
    }
    return zolva::context(write_whole_file(joined, file.contents), "write " + joined.string());
}

Result<zolva::ir::ZolvaIR> load_ir(const Cli& cli, const Setup& setup, std::ostream& log) {
    if (!cli.from_json) {
        log << "[zolva] Fetching schema...\n";
        return zolva::fetch::fetch_schema(setup.config, setup.base_dir);
    }
    const fs::path ir_path = setup.base_dir / *cli.from_json;
    log << "[zolva] Reading IR from " << ir_path.string() << "\n";
    auto text = zolva::context(read_text_file(ir_path), "read " + ir_path.string());
    if (!text) return std::unexpected(std::move(text.error()));
    return zolva::fetch::parse_ir_from_str(*text);
}

Result<void> generate_target(const std::string& name, const zolva::ir::ZolvaIR& ir,
                             const zolva::config::Config& config, const fs::path& output_dir,
                             std::ostream& log) {
    auto target = zolva::emit::target_by_name(name);
    if (!target) {
        log << "[zolva] WARN: target '" << name << "' has no emitter yet (Phase 2 scaffold)\n";
        return {};
    }
    return write_emitted_files(target->name(), target->emit(ir, config), output_dir, log);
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
    if (path.find('\0') != std::string_view::npos)
        return fail("refusing to write a generated path that contains a NUL byte: " + zolva::ir::quote(path));
    const fs::path relative(path);
    const bool climbs = std::ranges::find(relative, fs::path("..")) != relative.end();
    if (relative.is_absolute() || climbs)
        return fail("refusing to write outside the output directory: " + zolva::ir::quote(path));
    return {};
}

Result<void> write_emitted_files(std::string_view target, const std::vector<zolva::emit::EmittedFile>& files,
                                 const fs::path& output_dir, std::ostream& log) {
    for (const zolva::emit::EmittedFile& file : files) {
        if (auto written = write_emitted_file(file, output_dir); !written) return written;
        log << "[zolva] " << target << " -> " << file.path << "\n";
    }
    return {};
}

Result<void> main(const Cli& cli, std::ostream& log) {
    auto setup = load_setup(cli);
    if (!setup) return std::unexpected(std::move(setup.error()));
    auto ir = load_ir(cli, *setup, log);
    if (!ir) return std::unexpected(std::move(ir.error()));
    log << "[zolva] Loaded " << ir->functions.size() << " function(s), " << ir->contexts.size()
        << " context group(s), " << ir->types.size() << " type(s)\n";
    auto& targets = setup->config.targets;
    targets = complete_targets(std::move(targets), !ir->channels.empty());
    log << "[zolva] Targets: " << zolva::emit::join(targets, ", ") << "\n";
    const fs::path output_dir = setup->base_dir / setup->config.output;
    for (const std::string& name : targets)
        if (auto generated = generate_target(name, *ir, setup->config, output_dir, log); !generated)
            return generated;
    log << "[zolva] Generation complete.\n";
    return {};
}

}  // namespace zolva_generate
