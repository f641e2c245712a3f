#include "fetch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "backend_support.hpp"
#include "process.hpp"

namespace zolva::fetch {
namespace {

namespace fs = std::filesystem;
using testing::backend_fixture;
using testing::TempDir;
using testing::write_launcher;

// How record.sh was started, read back from the IR it printed.
struct Recorded {
    // Holds what followed the script, so neither the program that was started nor record.sh
    // appears in it.
    std::vector<std::string> argv;
    std::string cwd;
    std::string greeting;
    std::string kept;
};

// The named type must have an Enum body, since std::get throws for any other. An enum without
// values reads as an empty string, because front() on an empty vector is undefined.
std::string single_value(const ir::ZolvaIR& model, const std::string& name) {
    const auto& values = std::get<ir::body::Enum>(model.types.at(name).value).values;
    return values.empty() ? "" : values.front();
}

// The script encodes each list as the values of an enum type. argv keeps every value in order,
// while the other three use just the first.
Recorded recorded(const ir::ZolvaIR& model) {
    return {std::get<ir::body::Enum>(model.types.at("argv").value).values, single_value(model, "cwd"),
            single_value(model, "greeting"), single_value(model, "kept")};
}

// Starts record.sh through sh, so tests that use this need neither the launchers nor the PATH of
// Project.
std::vector<std::string> record_command() { return {"sh", backend_fixture("record.sh").string()}; }

// A base directory whose bin/ holds `python` and `uv` stand-ins that run record.sh.
struct Project {
    TempDir dir;
    std::map<std::string, std::string> env;
    Project() {
        write_launcher(dir.path() / "bin/python", "record.sh");
        write_launcher(dir.path() / "bin/uv", "record.sh");
        env = {{"PATH", (dir.path() / "bin").string()}};
    }
    fs::path base() const { return dir.path(); }
};

Recorded fetch_recorded(const config::SourceConfig& source, const fs::path& base) {
    config::Config config;
    config.source = source;
    auto model = fetch_schema(config, base);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one. The failure is recorded here and an empty Recorded goes back, so the
    // caller never dereferences a missing model.
    EXPECT_TRUE(model) << model.error().message;
    return model ? recorded(*model) : Recorded{};
}

// Counterpart of fetch_recorded for runs that must fail. If the fetch succeeds after all, the test
// is marked failed and an empty Error comes back, which keeps error() from being called on a
// result that holds a value.
Error fetch_error(const config::SourceConfig& source, const fs::path& base) {
    config::Config config;
    config.source = source;
    auto model = fetch_schema(config, base);
    EXPECT_FALSE(model);
    return model ? Error{} : model.error();
}

const std::vector<std::string> kFastapiArgs{"-m", "zolva_fastapi.ir", "app.main:app"};

TEST(FetchSchema, RunsFastapiWithTheDefaultInterpreterInTheBaseDirectory) {
    Project project;
    fs::create_directories(project.base() / "backend");
    struct Case {
        std::optional<std::string> cwd;
        fs::path expected;
    };
    // No cwd means the base directory, a relative one is joined to the base, and an absolute one
    // is used as it is. The last two rows therefore expect the same directory.
    const Case cases[] = {
        {std::nullopt, project.base()},
        {"backend", project.base() / "backend"},
        {(project.base() / "backend").string(), project.base() / "backend"},
    };
    for (const auto& c : cases) {
        config::SourceConfig source;
        // The initializers are positional: app, working directory, interpreter, command,
        // environment, and a last one these tests leave empty. DjangoSource has the script path
        // first and no working directory.
        source.fastapi = config::FastapiSource{"app.main:app", c.cwd, {}, {}, project.env, {}};
        Recorded run = fetch_recorded(source, project.base());
        EXPECT_EQ(run.argv, kFastapiArgs);
        EXPECT_EQ(run.cwd, c.expected.string());
    }
}

TEST(FetchSchema, PrefersFastapiWhenBothBackendsAreDeclared) {
    Project project;
    config::SourceConfig source;
    source.fastapi = config::FastapiSource{"app.main:app", {}, {}, record_command(), {}, {}};
    // The Django command names a program that does not exist, so picking this backend would end in
    // a spawn error instead of the FastAPI arguments.
    source.django =
        config::DjangoSource{"manage.py", {}, std::vector<std::string>{"zolva-no-such-program"}, {}, {}};
    EXPECT_EQ(fetch_recorded(source, project.base()).argv, kFastapiArgs);
}

TEST(FetchSchema, PutsAConfiguredCommandBeforeTheModuleArguments) {
    Project project;
    config::SourceConfig source;
    // The interpreter does not exist, which shows that a command replaces it. From {"uv", "run",
    // "python"} the first word is the program and the rest lead the arguments, so the child sees
    // run python -m zolva_fastapi.ir app.main:app.
    source.fastapi = config::FastapiSource{
        "app.main:app", {}, "zolva-no-such-python", std::vector<std::string>{"uv", "run", "python"},
        project.env,    {}};
    std::vector<std::string> expected{"run", "python"};
    expected.insert(expected.end(), kFastapiArgs.begin(), kFastapiArgs.end());
    EXPECT_EQ(fetch_recorded(source, project.base()).argv, expected);
}

TEST(FetchSchema, RunsDjangoFromTheManagementScriptsDirectory) {
    Project project;
    fs::path backend = project.base() / "backend";
    fs::create_directories(backend);
    config::SourceConfig by_default;
    // The relative script path is resolved against the base, passed to the interpreter in full,
    // and its parent becomes the working directory.
    by_default.django = config::DjangoSource{"backend/manage.py", {}, {}, project.env, {}};
    Recorded run = fetch_recorded(by_default, project.base());
    EXPECT_EQ(run.argv, (std::vector<std::string>{(backend / "manage.py").string(), "export_zolva_ir"}));
    EXPECT_EQ(run.cwd, backend.string());

    config::SourceConfig with_command;
    // With a command, the script argument is the plain name manage.py even though the configured
    // file is admin.py; the configured path still supplies the working directory.
    with_command.django = config::DjangoSource{
        (backend / "admin.py").string(), "zolva-no-such-python", record_command(), {}, {}};
    run = fetch_recorded(with_command, project.base());
    EXPECT_EQ(run.argv, (std::vector<std::string>{"manage.py", "export_zolva_ir"}));
    EXPECT_EQ(run.cwd, backend.string());
}

TEST(FetchSchema, SetsTheConfiguredEnvironmentOverTheInheritedOne) {
    Project project;
    ::setenv("ZOLVA_GREETING", "inherited", 1);
    ::setenv("ZOLVA_KEPT", "kept", 1);
    config::SourceConfig source;
    source.fastapi = config::FastapiSource{
        "app.main:app", {}, {}, record_command(), {{"ZOLVA_GREETING", "configured"}}, {}};
    // Has to run while both variables are set, as the child inherits them from this process. They
    // are unset before the expectations because the environment is shared with every later test in
    // the process.
    Recorded run = fetch_recorded(source, project.base());
    ::unsetenv("ZOLVA_GREETING");
    ::unsetenv("ZOLVA_KEPT");
    EXPECT_EQ(run.greeting, "configured");
    EXPECT_EQ(run.kept, "kept");
}

TEST(FetchSchema, ReportsAFailedExportWithItsStreams) {
    Project project;
    config::SourceConfig source;
    source.fastapi =
        config::FastapiSource{"app.main:app",
                              {},
                              {},
                              std::vector<std::string>{"sh", backend_fixture("traceback.sh").string()},
                              {},
                              {}};
    Error error = fetch_error(source, project.base());
    // A non-zero exit puts both streams into the message, stderr first. The partial stdout is
    // quoted and not parsed, so no reader error shows up among the causes.
    EXPECT_EQ(error.message,
              "FastAPI IR export failed (exit Some(2))\n"
              "--- stderr ---\n"
              "Traceback (most recent call last):\n"
              "  File \"app/main.py\", line 3, in <module>\n"
              "ImportError: no module named app\n"
              "\n"
              "--- stdout ---\n"
              "type \"Partial\" {\n");
    EXPECT_TRUE(error.causes.empty());
}

TEST(FetchSchema, ReportsAnExportCommandThatCannotStart) {
    Project project;
    config::SourceConfig source;
    source.fastapi = config::FastapiSource{
        "app.main:app", {}, {}, std::vector<std::string>{"zolva-no-such-program"}, {}, {}};
    Error error = fetch_error(source, project.base());
    // The message names the backend and the program, while the operating system's reason is kept
    // apart as a cause.
    EXPECT_EQ(error.message, "spawning FastAPI IR export (zolva-no-such-program)");
    EXPECT_EQ(error.causes, std::vector<std::string>{"No such file or directory (os error 2)"});

    config::SourceConfig django;
    django.django = config::DjangoSource{"manage.py", "zolva-no-such-python", {}, {}, {}};
    EXPECT_EQ(fetch_error(django, project.base()).message,
              "spawning Django IR export (zolva-no-such-python)");
}

TEST(FetchSchema, WrapsTheReadersErrorForOutputThatIsNoIr) {
    Project project;
    struct Case {
        std::string output;
        std::vector<std::string> causes;
    };
    const Case cases[] = {
        {"bogus 1", {"unknown top-level KDL node \"bogus\""}},
        {"function \"f\" {\n    camel 42\n}",
         {"camel: requires a string argument", "node \"camel\": positional argument is not a string"}},
        {"type \"T\" {\n    struct true\n}", {"KDL parse error: Failed to parse KDL document"}},
    };
    // The document travels in an environment variable, so its quotes and line breaks need no shell
    // escaping, and printf '%s' neither interprets it nor adds a line break. The reader's own
    // message and its causes follow the wrapping message in order, which is why the camel row has
    // two causes.
    for (const auto& c : cases) {
        config::SourceConfig source;
        source.fastapi =
            config::FastapiSource{"app.main:app",
                                  {},
                                  {},
                                  std::vector<std::string>{"sh", "-c", "printf '%s' \"$ZOLVA_OUTPUT\""},
                                  {{"ZOLVA_OUTPUT", c.output}},
                                  {}};
        Error error = fetch_error(source, project.base());
        EXPECT_EQ(error.message, "parsing Zolva IR from backend KDL output");
        EXPECT_EQ(error.causes, c.causes) << c.output;
    }
}

TEST(FetchSchema, RejectsAnExportThatPrintsNoUtf8) {
    Project project;
    config::SourceConfig source;
    // The shell's printf turns the octal escape 377 into the single byte 0xFF, which cannot occur
    // in UTF-8, hence one bad byte at index 0.
    source.django =
        config::DjangoSource{"manage.py", {}, std::vector<std::string>{"sh", "-c", "printf '\\377'"}, {}, {}};
    Error error = fetch_error(source, project.base());
    EXPECT_EQ(error.message, "Django IR export: non-UTF-8 stdout");
    EXPECT_EQ(error.causes, std::vector<std::string>{"invalid utf-8 sequence of 1 bytes from index 0"});
}

TEST(FetchSchema, RejectsSourcesThatCannotBeRun) {
    config::SourceConfig none;
    config::SourceConfig empty_fastapi;
    // A command that is present but empty is an error, unlike an absent one, which falls back to
    // the interpreter.
    empty_fastapi.fastapi = config::FastapiSource{"app.main:app", {}, {}, std::vector<std::string>{}, {}, {}};
    config::SourceConfig empty_django;
    empty_django.django = config::DjangoSource{"manage.py", {}, std::vector<std::string>{}, {}, {}};
    config::SourceConfig root_script;
    root_script.django = config::DjangoSource{"/", {}, {}, {}, {}};
    struct Case {
        config::SourceConfig source;
        std::string message;
    };
    const Case cases[] = {
        {none, "config.source must declare either [source.fastapi] or [source.django]"},
        {empty_fastapi, "command must be non-empty"},
        {empty_django, "command must be non-empty"},
        {root_script, "django manage_path has no parent: /"},
    };
    for (const auto& c : cases) {
        Error error = fetch_error(c.source, "/");
        EXPECT_EQ(error.message, c.message);
        EXPECT_TRUE(error.causes.empty()) << c.message;
    }
}

TEST(ResolveCommand, ChoosesTheProgramAndLeadingArguments) {
    // Without a command the given interpreter is the program, and without either it is python. The
    // third call below passes both, and the command wins: uv is the program, run and python lead
    // the arguments.
    auto interpreter = resolve_command(std::nullopt, "python3.12");
    ASSERT_TRUE(interpreter);
    EXPECT_EQ(interpreter->program, "python3.12");
    EXPECT_TRUE(interpreter->leading_args.empty());
    auto fallback = resolve_command(std::nullopt, std::nullopt);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->program, "python");
    auto command = resolve_command(std::vector<std::string>{"uv", "run", "python"}, "python3.12");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "uv");
    EXPECT_EQ(command->leading_args, (std::vector<std::string>{"run", "python"}));
}

fs::path example_dir() { return fs::path(ZOLVA_FIXTURES_DIR) / "../../../examples/todo"; }

TEST(BundledExample, ConfigurationRunsTheStandInExport) {
    auto config = config::parse_config(testing::read_text(example_dir() / "zolva.toml"));
    ASSERT_TRUE(config) << config.error().message;
    // example_dir contains ".." steps, so it is made canonical before it serves as the base
    // directory; fs::canonical throws if the example is not there.
    auto model = fetch_schema(*config, fs::canonical(example_dir()));
    ASSERT_TRUE(model) << model.error().message;
    // These counts belong to the example's export and have to change along with it.
    EXPECT_EQ(model->functions.size(), 9u);
    EXPECT_EQ(model->contexts.size(), 2u);
    EXPECT_EQ(model->channels.size(), 2u);
}

TEST(BundledExample, ShippedIrFileIsWhatTheExportPrints) {
    // Needs a real python3. The extra variable stops Python from leaving bytecode caches in the
    // example's source tree. The output is compared exactly with ir.kdl, so a change to the export
    // needs a matching ir.kdl.
    auto printed =
        process::run_subprocess("python3", {"-m", "zolva_fastapi.ir", "app.main:app"}, example_dir(),
                                {{"PYTHONDONTWRITEBYTECODE", "1"}}, "example export");
    ASSERT_TRUE(printed) << printed.error().message;
    EXPECT_EQ(*printed, testing::read_text(example_dir() / "ir.kdl"));
}

}  // namespace
}  // namespace zolva::fetch
