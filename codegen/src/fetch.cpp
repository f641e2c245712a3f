#include "fetch.hpp"

#include "ir_reader.hpp"
#include "process.hpp"

namespace zolva::fetch {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Result<std::string> export_fastapi(const config::FastapiSource& source, const fs::path& base_dir,
                                   int stop_fd) {
    fs::path cwd = source.cwd ? base_dir / *source.cwd : base_dir;
    auto command = resolve_command(source.command, source.python);
    if (!command) return pass_on(command);
    auto args = concat(command->leading_args, {"-m", "zolva_fastapi.ir", source.module});
    return process::run_subprocess(command->program, args, cwd, source.env, "FastAPI IR export",
                                   {source.timeout, stop_fd});
}

Result<std::string> export_django(const config::DjangoSource& source, const fs::path& base_dir, int stop_fd) {
    fs::path manage = base_dir / source.manage_path;
    if (!manage.has_relative_path()) return fail("django manage_path has no parent: " + manage.string());
    auto command = resolve_command(source.command, source.python);
    if (!command) return pass_on(command);
    // With a command of its own the backend runs the script by its conventional name from its directory.
    std::string script = source.command ? std::string("manage.py") : manage.string();
    auto args = concat(command->leading_args, {script, "export_zolva_ir"});
    return process::run_subprocess(command->program, args, manage.parent_path(), source.env,
                                   "Django IR export", {source.timeout, stop_fd});
}

Result<std::string> export_ir_text(const config::SourceConfig& source, const fs::path& base_dir,
                                   int stop_fd) {
    if (source.fastapi) return export_fastapi(*source.fastapi, base_dir, stop_fd);
    if (source.django) return export_django(*source.django, base_dir, stop_fd);
    return fail("config.source must declare either [source.fastapi] or [source.django]");
}

}  // namespace

Result<ResolvedCommand> resolve_command(const std::optional<std::vector<std::string>>& command,
                                        const std::optional<std::string>& python) {
    if (!command) return ResolvedCommand{python.value_or("python"), {}};
    if (command->empty()) return fail("command must be non-empty");
    return ResolvedCommand{command->front(), {command->begin() + 1, command->end()}};
}

Result<ir::ZolvaIR> fetch_schema(const config::Config& config, const std::filesystem::path& base_dir,
                                 int stop_fd) {
    auto text = export_ir_text(config.source, base_dir, stop_fd);
    if (!text) return pass_on(text);
    return context(ir::parse_ir(*text), "parsing Zolva IR from backend KDL output");
}

Result<ir::ZolvaIR> parse_ir_from_str(std::string_view text) { return ir::parse_ir(text); }

}  // namespace zolva::fetch
