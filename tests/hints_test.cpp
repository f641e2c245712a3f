// The built zolva-generate on the failures a newcomer meets first: after the specified report, one line
// says what to do.
#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace zolva::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each case pairs a project configuration with the standard error it must produce. The test writes
// the configuration into a fresh folder, runs the generator there without arguments, and compares
// the whole report line by line.
struct Failure {
    std::string name;
    std::string config;
    Lines report;  // after "[zolva] Fetching schema...", with DIR for the project folder
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class ExportFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(ExportFailures, EndWithALineThatSaysWhatToDo) {
    TempDir temp;
    // The expected lines hold this path as text, so symbolic links are resolved first; otherwise
    // the two spellings could differ.
    const fs::path dir = fs::canonical(temp.path());
    write_text(dir / "zolva.toml", GetParam().config);
    // Creates `back`, the folder the Django case's hint resolves its command from. `backend` must
    // stay absent, since the first case depends on that.
    write_text(dir / "back/.keep", "");
    Outcome run = run_generate({}, dir);
    EXPECT_EQ(run.status, 1);
    Lines expected{"[zolva] Fetching schema..."};
    for (std::string line : GetParam().report) {
        // Only the first DIR in a line is replaced: with /tmp/p, "DIR/backend" becomes
        // "/tmp/p/backend".
        if (const std::size_t at = line.find("DIR"); at != std::string::npos)
            line.replace(at, 3, dir.string());
        expected.push_back(line);
    }
    EXPECT_EQ(lines_of(run.err), expected);
}

// A missing working directory and a missing program share this cause, so only the hint tells them
// apart.
const Lines kNotFound{"", "Caused by:", "    No such file or directory (os error 2)"};

// Builds five lines: the error, the three shared cause lines, then the hint.
Lines spawning(const std::string& label, const std::string& program, const std::string& hint) {
    Lines lines{"Error: spawning " + label + " (" + program + ")"};
    lines.insert(lines.end(), kNotFound.begin(), kNotFound.end());
    lines.push_back("Hint: " + hint);
    return lines;
}

// The first case names `sh`, a program that exists, so only the folder is at fault. In the last,
// "x" becomes the shell's $0, and arguments appended after it don't alter the script.
INSTANTIATE_TEST_SUITE_P(
    Newcomers, ExportFailures,
    ::testing::Values(
        Failure{"MissingWorkingDirectory",
                "[source.fastapi]\nmodule = \"app.main:app\"\ncwd = \"backend\"\npython = \"sh\"\n",
                spawning("FastAPI IR export", "sh", "the working directory DIR/backend does not exist")},
        Failure{
            "InterpreterNotFound",
            "[source.fastapi]\nmodule = \"app.main:app\"\npython = \"no-such-python\"\n",
            spawning(
                "FastAPI IR export", "no-such-python",
                "the program was not found: set `python` (for example \"python3\") under "
                "[source.fastapi]; a name without \"/\" is looked for on PATH, a path is taken from DIR")},
        Failure{
            "CommandNotFound",
            "[source.django]\nmanage_path = \"back/manage.py\"\ncommand = [\"./venv/bin/python\"]\n",
            spawning("Django IR export", "./venv/bin/python",
                     "the program was not found: set `command` under [source.django]; a name without \"/\" "
                     "is looked for on PATH, a path is taken from DIR/back")},
        Failure{
            "OutputThatIsNoKdl",
            "[source.fastapi]\nmodule = \"app.main:app\"\n"
            "command = [\"sh\", \"-c\", \"echo 'Loading settings...'; echo 'type Ok { struct; }'\", \"x\"]\n",
            {"Error: parsing Zolva IR from backend KDL output", "",
             "Caused by:", "    unknown top-level KDL node \"Loading\"",
             "Hint: the export's standard output begins with \"Loading settings...\"; anything else the "
             "backend prints belongs on standard error"}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

}  // namespace
}  // namespace zolva::e2e
