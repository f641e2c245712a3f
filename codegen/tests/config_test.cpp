/*
 * Feeds TOML text to `parse_config` and checks either the Config that comes back or the exact text
 * of the refusal. Accepting tests go through `parsed`, which turns a refusal into a test failure
 * and lets the test carry on with a default Config. Refusals are rows of a table, each run by the
 * one parameterised test, which compares the full report with its position, source line, caret and
 * message. A change in the wording or in the position of an error therefore shows up here even
 * when the same input is still refused.
 */
#include "config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace zolva::config {
namespace {

// The failure is recorded with EXPECT, which does not end the test, since a helper that returns a
// value cannot use ASSERT. A default Config is returned then, so that the caller never reads
// through an empty result.
Config parsed(const std::string& text) {
    auto config = parse_config(text);
    // The condition in the message matters: `error()` may be read only when there is no value.
    EXPECT_TRUE(config.has_value()) << (config ? "" : config.error().message);
    return config ? *config : Config{};
}

// A missing key is not an error at the top level. `output` and `targets` get real defaults, the
// optional keys stay unset, so that code can tell "not given" from a value, and the two watch
// lists are just empty.
TEST(ParseConfig, EmptyFileTakesTheDefaults) {
    Config config = parsed("");
    EXPECT_EQ(config.output, "src/api");
    EXPECT_EQ(config.targets, std::vector<std::string>{"react"});
    EXPECT_FALSE(config.source.fastapi);
    EXPECT_FALSE(config.source.django);
    EXPECT_FALSE(config.project_id);
    EXPECT_FALSE(config.rust_kernel);
    EXPECT_FALSE(config.rust_crate_name);
    EXPECT_TRUE(config.watch.empty());
    EXPECT_TRUE(config.watch_ignore.empty());
    EXPECT_EQ(config.import_extension, ImportExtension::None);
}

// There are two sets of defaults, and they must not be merged. A file that leaves out `output` and
// `targets` gets "src/api" and "react", while the built-in configuration has "." and no targets at
// all. `default_output` and `default_targets` give the values of the first set.
TEST(ParseConfig, BuiltinDefaultDiffersFromMissingKeys) {
    Config config = builtin_default_config();
    EXPECT_EQ(config.output, ".");
    EXPECT_TRUE(config.targets.empty());
    EXPECT_FALSE(config.source.fastapi || config.source.django);
    EXPECT_EQ(default_output(), "src/api");
    EXPECT_EQ(default_targets(), std::vector<std::string>{"react"});
}

TEST(ParseConfig, ReadsEveryField) {
    // The two backends are written differently on purpose of coverage: `env` is an inline table in
    // one and a dotted key in the other, and `command` is a filled list in one and an empty list
    // in the other. `rust_kernel` and `import_extension` are left out here and have tests of their
    // own.
    Config config = parsed(R"(
project_id = "todo"
output = "web/api"
targets = ["stage1", "python"]
rust_crate_name = "todo-client"
watch = ["backend/app", "schema.py"]
watch_ignore = ["*.log", "backend/app/generated/**"]

[source.fastapi]
module = "app.main:app"
cwd = "backend"
python = "python3"
command = ["uv", "run", "python"]
env = { ZED = "1", ALPHA = "2" }
timeout = 90

[source.django]
manage_path = "manage.py"
python = "py"
command = []
env.DJANGO_SETTINGS_MODULE = "site.settings"
timeout = 1
)");
    EXPECT_EQ(config.project_id, "todo");
    EXPECT_EQ(config.output, "web/api");
    EXPECT_EQ(config.targets, (std::vector<std::string>{"stage1", "python"}));
    EXPECT_EQ(config.rust_crate_name, "todo-client");
    EXPECT_EQ(config.watch, (std::vector<std::string>{"backend/app", "schema.py"}));
    EXPECT_EQ(config.watch_ignore, (std::vector<std::string>{"*.log", "backend/app/generated/**"}));
    ASSERT_TRUE(config.source.fastapi);
    const FastapiSource& fastapi = *config.source.fastapi;
    EXPECT_EQ(fastapi.module, "app.main:app");
    EXPECT_EQ(fastapi.cwd, "backend");
    EXPECT_EQ(fastapi.python, "python3");
    EXPECT_EQ(fastapi.command, (std::vector<std::string>{"uv", "run", "python"}));
    // The file has ZED before ALPHA; the map orders its keys, so the order in the file is not
    // kept.
    EXPECT_EQ(fastapi.env, (std::map<std::string, std::string>{{"ALPHA", "2"}, {"ZED", "1"}}));
    EXPECT_EQ(fastapi.timeout, std::chrono::seconds(90));
    ASSERT_TRUE(config.source.django);
    const DjangoSource& django = *config.source.django;
    EXPECT_EQ(django.manage_path, "manage.py");
    EXPECT_EQ(django.python, "py");
    // An empty list is accepted as written, and no default command is put in its place.
    EXPECT_EQ(django.command, std::vector<std::string>{});
    EXPECT_EQ(django.env, (std::map<std::string, std::string>{{"DJANGO_SETTINGS_MODULE", "site.settings"}}));
    // One second is the shortest timeout that is accepted; 0 and negative numbers are among the
    // refused cases below.
    EXPECT_EQ(django.timeout, std::chrono::seconds(1));
}

// The dot belongs to the value: "js" without it is refused below. `None` has no spelling in the
// file, since an empty string is refused as well; it is what leaving the key out gives.
TEST(ParseConfig, ImportExtensionTakesEitherExtension) {
    EXPECT_EQ(parsed("import_extension = \".js\"").import_extension, ImportExtension::Js);
    EXPECT_EQ(parsed("import_extension = \".ts\"").import_extension, ImportExtension::Ts);
    EXPECT_EQ(builtin_default_config().import_extension, ImportExtension::None);
}

// An empty array is a choice of no targets and must not be taken for a missing key, which would
// bring in "react".
TEST(ParseConfig, EmptyTargetsArrayStaysEmpty) { EXPECT_TRUE(parsed("targets = []").targets.empty()); }

// Key names are matched exactly, letter case included, and a key that does not match is skipped
// whatever its value is. Several of the values here would be refused under the right name, such as
// `Output = 3` or `module = 5` under `[Source.FastAPI]`, so the test also shows that they are not
// even checked for their type.
TEST(ParseConfig, UnknownAndMiscasedKeysAreSkippedAtEveryLevel) {
    Config config = parsed(R"(
target = ["vue"]
Output = 3
extra = { deep = [1, 2] }
[source]
other = true
[source.fastapi]
module = "m"
Module = 1
unknown = []
[source.django]
manage_path = "manage.py"
nested.table = 1
[Source.FastAPI]
module = 5
[rust_kernel]
path = "../kernel"
flavour = 1
)");
    // `target` is not `targets`, so the list falls back to its default instead of becoming "vue".
    EXPECT_EQ(config.targets, std::vector<std::string>{"react"});
    EXPECT_EQ(config.output, "src/api");
    ASSERT_TRUE(config.source.fastapi && config.source.django);
    // The miscased `Module = 1` neither overwrites the value nor causes a type error.
    EXPECT_EQ(config.source.fastapi->module, "m");
    EXPECT_EQ(config.source.django->manage_path, "manage.py");
    EXPECT_FALSE(config.source.fastapi->timeout || config.source.django->timeout);
    ASSERT_TRUE(config.rust_kernel);
    EXPECT_EQ(std::get<kernel::Path>(*config.rust_kernel).path, "../kernel");
}

// The backends are declared by their own subtables; the enclosing table alone declares nothing and
// is no error.
TEST(ParseConfig, EmptySourceTableDeclaresNeitherBackend) {
    Config config = parsed("[source]\n");
    EXPECT_FALSE(config.source.fastapi || config.source.django);
}

// The form is chosen by the keys that are present, tried in the order path, git, version. A table
// may hold the keys of several forms: the first that fits wins, and the others' keys are ignored
// like unknown ones.
TEST(ParseConfig, RustKernelForms) {
    // `version` would make a form of its own, but `path` is tried before it.
    Config path = parsed(R"(rust_kernel = { path = "../k", version = "1.0" })");
    ASSERT_TRUE(path.rust_kernel && std::holds_alternative<kernel::Path>(*path.rust_kernel));
    EXPECT_EQ(std::get<kernel::Path>(*path.rust_kernel).path, "../k");

    // Here `version` loses to `git`. The keys `branch`, `tag` and `rev` are optional, and those
    // not given stay unset.
    Config git =
        parsed(R"(rust_kernel = { git = "https://example.invalid/k.git", branch = "main", version = "2" })");
    ASSERT_TRUE(git.rust_kernel && std::holds_alternative<kernel::Git>(*git.rust_kernel));
    const auto& form = std::get<kernel::Git>(*git.rust_kernel);
    EXPECT_EQ(form.git, "https://example.invalid/k.git");
    EXPECT_EQ(form.branch, "main");
    EXPECT_FALSE(form.tag);
    EXPECT_FALSE(form.rev);

    // `tag` and `rev` may stand together; the parser keeps both and does not choose between them.
    Config full_git = parsed("[rust_kernel]\ngit = \"g\"\ntag = \"v1\"\nrev = \"abc\"\n");
    const auto& tagged = std::get<kernel::Git>(*full_git.rust_kernel);
    EXPECT_EQ(tagged.tag, "v1");
    EXPECT_EQ(tagged.rev, "abc");

    Config version = parsed("[rust_kernel]\nversion = \"0.3\"\nunknown = 1\n");
    ASSERT_TRUE(version.rust_kernel && std::holds_alternative<kernel::Version>(*version.rust_kernel));
    EXPECT_EQ(std::get<kernel::Version>(*version.rust_kernel).version, "0.3");
}

// A form whose own key has the wrong type does not fit; a later form still may.
TEST(ParseConfig, RustKernelFallsThroughToALaterForm) {
    // Traced through: `path = 1` is not a string, so the path form is out. `git = "g"` would do,
    // but `tag = 2` has the wrong type and rules out the whole git form, even though `tag` is
    // optional. `version = "0.1"` is left and fits. A wrong type is thus no error by itself here,
    // unlike in the other tables.
    Config config = parsed(R"(rust_kernel = { path = 1, git = "g", tag = 2, version = "0.1" })");
    ASSERT_TRUE(config.rust_kernel);
    EXPECT_EQ(std::get<kernel::Version>(*config.rust_kernel).version, "0.1");
}

// One refused input: `text` is the TOML, and `report` the complete message expected for it. `name`
// becomes the last part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores, or GoogleTest stops at registration.
struct Rejected {
    std::string name;
    std::string text;
    std::string report;
};

// Test names stay readable and the same from run to run.
void PrintTo(const Rejected& rejected, std::ostream* out) { *out << rejected.name; }

class ParseConfigRejects : public ::testing::TestWithParam<Rejected> {};

// Runs once for each row of the table below. The ASSERT has to come first, because `error()` may
// not be read from a result that holds a value.
TEST_P(ParseConfigRejects, WithPositionLineCaretAndMessage) {
    auto config = parse_config(GetParam().text);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().message, GetParam().report);
    // The report with its source line is one message of several lines; nothing of it is moved into
    // the causes.
    EXPECT_TRUE(config.error().causes.empty());
}

// The shared last line of the `rust_kernel` refusals. When no form fits, the report names neither
// the form nor the key at fault, and the caret points at the value as a whole, or at the table's
// header. Being a std::string, it can be appended with `+` to the joined literals before it.
const std::string kUntagged = "data did not match any variant of untagged enum RustKernelSpec";

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseConfigRejects,
    ::testing::Values(
        Rejected{"FastapiWithoutModule", "output = \"x\"\n\n[source.fastapi]\ncwd = \"b\"\n",
                 "TOML parse error at line 3, column 1\n"
                 "  |\n"
                 "3 | [source.fastapi]\n"
                 "  | ^\n"
                 "missing field `module`"},
        Rejected{"DjangoWithoutManagePath", "source = { django = { python = \"py\" } }\n",
                 "TOML parse error at line 1, column 21\n"
                 "  |\n"
                 "1 | source = { django = { python = \"py\" } }\n"
                 "  |                     ^\n"
                 "missing field `manage_path`"},
        Rejected{"ModuleNotAString", "[source.fastapi]\nmodule = 5\n",
                 "TOML parse error at line 2, column 10\n"
                 "  |\n"
                 "2 | module = 5\n"
                 "  |          ^\n"
                 "invalid type: integer `5`, expected a string"},
        Rejected{"TypeErrorBeforeMissingField", "[source.fastapi]\ncwd = true\n",
                 "TOML parse error at line 2, column 7\n"
                 "  |\n"
                 "2 | cwd = true\n"
                 "  |       ^\n"
                 "invalid type: boolean `true`, expected a string"},
        Rejected{"TargetsNotAList", "targets = \"react\"",
                 "TOML parse error at line 1, column 11\n"
                 "  |\n"
                 "1 | targets = \"react\"\n"
                 "  |           ^\n"
                 "invalid type: string \"react\", expected a sequence"},
        Rejected{"WatchNotAList", "watch = \"backend\"",
                 "TOML parse error at line 1, column 9\n"
                 "  |\n"
                 "1 | watch = \"backend\"\n"
                 "  |         ^\n"
                 "invalid type: string \"backend\", expected a sequence"},
        Rejected{"WatchIgnoreNotAList", "watch_ignore = \"*.log\"",
                 "TOML parse error at line 1, column 16\n"
                 "  |\n"
                 "1 | watch_ignore = \"*.log\"\n"
                 "  |                ^\n"
                 "invalid type: string \"*.log\", expected a sequence"},
        Rejected{"WatchIgnoreElementNotAString", "watch_ignore = [\"*.log\", 7]",
                 "TOML parse error at line 1, column 26\n"
                 "  |\n"
                 "1 | watch_ignore = [\"*.log\", 7]\n"
                 "  |                          ^\n"
                 "invalid type: integer `7`, expected a string"},
        Rejected{"ImportExtensionOfAnotherKind", "import_extension = \".mjs\"",
                 "TOML parse error at line 1, column 20\n"
                 "  |\n"
                 "1 | import_extension = \".mjs\"\n"
                 "  |                    ^\n"
                 "invalid value: string \".mjs\", expected \".js\" or \".ts\""},
        Rejected{"ImportExtensionWithoutItsDot", "targets = []\nimport_extension = \"js\"",
                 "TOML parse error at line 2, column 20\n"
                 "  |\n"
                 "2 | import_extension = \"js\"\n"
                 "  |                    ^\n"
                 "invalid value: string \"js\", expected \".js\" or \".ts\""},
        Rejected{"ImportExtensionEmpty", "import_extension = \"\"",
                 "TOML parse error at line 1, column 20\n"
                 "  |\n"
                 "1 | import_extension = \"\"\n"
                 "  |                    ^\n"
                 "invalid value: string \"\", expected \".js\" or \".ts\""},
        Rejected{"ImportExtensionNotAString", "import_extension = false",
                 "TOML parse error at line 1, column 20\n"
                 "  |\n"
                 "1 | import_extension = false\n"
                 "  |                    ^\n"
                 "invalid type: boolean `false`, expected \".js\" or \".ts\""},
        Rejected{"TargetElementNotAString", "targets = [\"react\", 1.5]",
                 "TOML parse error at line 1, column 21\n"
                 "  |\n"
                 "1 | targets = [\"react\", 1.5]\n"
                 "  |                     ^\n"
                 "invalid type: floating point `1.5`, expected a string"},
        Rejected{"EnvNumber", "[source.django]\nmanage_path = \"m\"\nenv = { A = \"1\", B = 2 }\n",
                 "TOML parse error at line 3, column 22\n"
                 "  |\n"
                 "3 | env = { A = \"1\", B = 2 }\n"
                 "  |                      ^\n"
                 "invalid type: integer `2`, expected a string"},
        Rejected{"EnvBoolean", "[source.fastapi.env]\nDEBUG = false\n[source.fastapi]\nmodule = \"m\"\n",
                 "TOML parse error at line 2, column 9\n"
                 "  |\n"
                 "2 | DEBUG = false\n"
                 "  |         ^\n"
                 "invalid type: boolean `false`, expected a string"},
        Rejected{"EnvNotATable", "[source.fastapi]\nmodule = \"m\"\nenv = [\"A=1\"]\n",
                 "TOML parse error at line 3, column 7\n"
                 "  |\n"
                 "3 | env = [\"A=1\"]\n"
                 "  |       ^\n"
                 "invalid type: sequence, expected a map"},
        Rejected{"TimeoutZero", "[source.fastapi]\nmodule = \"m\"\ntimeout = 0\n",
                 "TOML parse error at line 3, column 11\n"
                 "  |\n"
                 "3 | timeout = 0\n"
                 "  |           ^\n"
                 "invalid value: integer `0`, expected a positive whole number of seconds"},
        Rejected{"TimeoutNegative", "source.django = { manage_path = \"m\", timeout = -30 }",
                 "TOML parse error at line 1, column 48\n"
                 "  |\n"
                 "1 | source.django = { manage_path = \"m\", timeout = -30 }\n"
                 "  |                                                ^\n"
                 "invalid value: integer `-30`, expected a positive whole number of seconds"},
        Rejected{"TimeoutFraction", "[source.fastapi]\nmodule = \"m\"\ntimeout = 2.5\n",
                 "TOML parse error at line 3, column 11\n"
                 "  |\n"
                 "3 | timeout = 2.5\n"
                 "  |           ^\n"
                 "invalid type: floating point `2.5`, expected a positive whole number of seconds"},
        Rejected{"TimeoutString", "[source.django]\nmanage_path = \"m\"\ntimeout = \"30s\"\n",
                 "TOML parse error at line 3, column 11\n"
                 "  |\n"
                 "3 | timeout = \"30s\"\n"
                 "  |           ^\n"
                 "invalid type: string \"30s\", expected a positive whole number of seconds"},
        Rejected{"SourceNotATable", "source = 3",
                 "TOML parse error at line 1, column 10\n"
                 "  |\n"
                 "1 | source = 3\n"
                 "  |          ^\n"
                 "invalid type: integer `3`, expected struct SourceConfig"},
        Rejected{"FastapiNotATable", "source.fastapi = \"app\"",
                 "TOML parse error at line 1, column 18\n"
                 "  |\n"
                 "1 | source.fastapi = \"app\"\n"
                 "  |                  ^\n"
                 "invalid type: string \"app\", expected struct FastapiSource"},
        Rejected{"DjangoNotATable", "[source]\ndjango = [1]",
                 "TOML parse error at line 2, column 10\n"
                 "  |\n"
                 "2 | django = [1]\n"
                 "  |          ^\n"
                 "invalid type: sequence, expected struct DjangoSource"},
        Rejected{"KernelGitNumber", "rust_kernel = { git = 7 }",
                 "TOML parse error at line 1, column 15\n"
                 "  |\n"
                 "1 | rust_kernel = { git = 7 }\n"
                 "  |               ^\n" +
                     kUntagged},
        Rejected{"KernelPlainString", "rust_kernel = \"1.0\"",
                 "TOML parse error at line 1, column 15\n"
                 "  |\n"
                 "1 | rust_kernel = \"1.0\"\n"
                 "  |               ^\n" +
                     kUntagged},
        Rejected{"KernelNoKnownKey", "\n[rust_kernel]\nbranch = \"main\"\n",
                 "TOML parse error at line 2, column 1\n"
                 "  |\n"
                 "2 | [rust_kernel]\n"
                 "  | ^\n" +
                     kUntagged},
        Rejected{"KernelNumber", "rust_kernel = 1",
                 "TOML parse error at line 1, column 15\n"
                 "  |\n"
                 "1 | rust_kernel = 1\n"
                 "  |               ^\n" +
                     kUntagged},
        Rejected{"ColumnsCountCharactersAndKeepTabs", "project_id = \"é\"\t\ttargets = 1",
                 "TOML parse error at line 1, column 19\n"
                 "  |\n"
                 "1 | project_id = \"é\"\t\ttargets = 1\n"
                 "  |                 \t\t^\n"
                 "Error while parsing key-value pair: expected a comment or whitespace, saw 't'"},
        Rejected{"DuplicateKey", "output = \"a\"\noutput = \"b\"\n",
                 "TOML parse error at line 2, column 10\n"
                 "  |\n"
                 "2 | output = \"b\"\n"
                 "  |          ^\n"
                 "Error while parsing key-value pair: cannot redefine existing string 'output'"},
        Rejected{"WideGutterForLongFiles", std::string(9, '\n') + "output = [\n",
                 "TOML parse error at line 10, column 12\n"
                 "   |\n"
                 "10 | output = [\n"
                 "   |            ^\n"
                 "Error while parsing array: encountered end-of-file"}),
    [](const ::testing::TestParamInfo<Rejected>& info) { return info.param.name; });

}  // namespace
}  // namespace zolva::config
