/*
 * Gets the IR by running the backend's export command and parsing what it prints. fetch_schema
 * picks the configured backend, whose export function resolves the command, builds the arguments
 * and runs the process; the captured text then goes to the reader. Failures travel back as
 * Results, and two of them gain a hint. Those hints are chosen by the wording of the messages, so
 * a change of wording in the process runner or the reader must be followed here.
 */
#include "fetch.hpp"

#include <cerrno>
#include <system_error>

#include "ir_reader.hpp"
#include "process.hpp"

namespace zolva::fetch {

namespace {

namespace fs = std::filesystem;

// What to do when the export could not be started: its working directory is missing, or its program is
// not found where the configuration says.
Result<std::string> with_spawn_hint(Result<std::string> exported, const fs::path& cwd, std::string_view table,
                                    bool command_given) {
    // A success, or a failure after the program had started, passes through unchanged.
    if (exported || !exported.error().message.starts_with("spawning ")) return exported;
    std::error_code code;
    const fs::path shown = fs::absolute(cwd, code).lexically_normal();
    // Checked before the program, because a missing directory can yield the same system text as a
    // missing program, and the advice differs.
    if (!fs::is_directory(cwd, code))
        return std::unexpected(with_hint(std::move(exported.error()),
                                         "the working directory " + shown.string() + " does not exist"));
    const std::vector<std::string>& causes = exported.error().causes;
    // Compares the whole text, number included, so another reason such as a denied permission gets
    // no hint about the program's name.
    if (causes.empty() || causes.front() != os_error_text(ENOENT)) return exported;
    // Names the key that is in effect: with a command given, python is not read.
    const std::string key = command_given ? "`command`" : "`python` (for example \"python3\")";
    return std::unexpected(with_hint(
        std::move(exported.error()),
        "the program was not found: set " + key + " under " + std::string(table) +
            "; a name without \"/\" is looked for on PATH, a path is taken from " + shown.string()));
}

// Whether the reader found no IR at all rather than a faulty one: text that is no KDL, or a node no IR
// document has at its top.
bool is_not_an_ir(const Error& rejected) {
    // The error has already been wrapped by fetch_schema, so the reader's own message is the first
    // cause and not the message.
    if (rejected.causes.empty()) return false;
    const std::string& reason = rejected.causes.front();
    return reason.starts_with("KDL parse error") || reason.starts_with("unknown top-level KDL node");
}

// The start of what the export printed, for a document the reader rejects: a backend that prints
// something else on standard output shows there.
Error with_output_hint(Error rejected, std::string_view text) {
    constexpr std::size_t kShown = 120;
    std::string_view first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    // A first line of 130 bytes is shown as its first 120, quoted, with the ellipsis outside the
    // quotes. Empty output is shown as an empty pair of quotes.
    std::string shown = quote(first.substr(0, kShown)) + (first.size() > kShown ? "…" : "");
    return with_hint(std::move(rejected), "the export's standard output begins with " + shown +
                                              "; anything else the backend prints belongs on standard error");
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Result<std::string> export_fastapi(const config::FastapiSource& source, const fs::path& base_dir,
                                   int stop_fd) {
    // A relative cwd is taken from base_dir, while an absolute one replaces it.
    fs::path cwd = source.cwd ? base_dir / *source.cwd : base_dir;
    auto command = resolve_command(source.command, source.python);
    if (!command) return pass_on(command);
    auto args = concat(command->leading_args, {"-m", "zolva_fastapi.ir", source.module});
    return with_spawn_hint(process::run_subprocess(command->program, args, cwd, source.env,
                                                   "FastAPI IR export", {source.timeout, stop_fd}),
                           cwd, "[source.fastapi]", source.command.has_value());
}

Result<std::string> export_django(const config::DjangoSource& source, const fs::path& base_dir, int stop_fd) {
    fs::path manage = base_dir / source.manage_path;
    // An empty path or a bare root names no script, and so no directory to run the export in.
    if (!manage.has_relative_path()) return fail("django manage_path has no parent: " + manage.string());
    auto command = resolve_command(source.command, source.python);
    if (!command) return pass_on(command);
    // With a command of its own the backend runs the script by its conventional name from its directory.
    std::string script = source.command ? std::string("manage.py") : manage.string();
    auto args = concat(command->leading_args, {script, "export_zolva_ir"});
    return with_spawn_hint(process::run_subprocess(command->program, args, manage.parent_path(), source.env,
                                                   "Django IR export", {source.timeout, stop_fd}),
                           manage.parent_path(), "[source.django]", source.command.has_value());
}

Result<std::string> export_ir_text(const config::SourceConfig& source, const fs::path& base_dir,
                                   int stop_fd) {
    // With both tables present, FastAPI is used and Django is not looked at.
    if (source.fastapi) return export_fastapi(*source.fastapi, base_dir, stop_fd);
    if (source.django) return export_django(*source.django, base_dir, stop_fd);
    return fail("config.source must declare either [source.fastapi] or [source.django]");
}

}  // namespace

// Splits the configured command into the program and the arguments that go before the export's
// own. The command env, python3 gives the program env and the leading argument python3, so FastAPI
// runs as env python3 -m zolva_fastapi.ir and the module. Without a command the program is python,
// or the name configured for it.
Result<ResolvedCommand> resolve_command(const std::optional<std::vector<std::string>>& command,
                                        const std::optional<std::string>& python) {
    if (!command) return ResolvedCommand{python.value_or("python"), {}};
    // Has to come before front(), which is undefined on an empty vector.
    if (command->empty()) return fail("command must be non-empty");
    return ResolvedCommand{command->front(), {command->begin() + 1, command->end()}};
}

Result<ir::ZolvaIR> fetch_schema(const config::Config& config, const std::filesystem::path& base_dir,
                                 int stop_fd) {
    auto text = export_ir_text(config.source, base_dir, stop_fd);
    if (!text) return pass_on(text);
    auto ir = context(ir::parse_ir(*text), "parsing Zolva IR from backend KDL output");
    // A document that is IR but faulty keeps the reader's message alone, since the start of the
    // output would not explain it.
    if (!ir && is_not_an_ir(ir.error()))
        return std::unexpected(with_output_hint(std::move(ir.error()), *text));
    return ir;
}

// Adds no context, so an error here has the reader's message outermost, unlike one from
// fetch_schema.
Result<ir::ZolvaIR> parse_ir_from_str(std::string_view text) { return ir::parse_ir(text); }

}  // namespace zolva::fetch
