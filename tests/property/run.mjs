// Generated-IR property check: random IR documents (and every kept regression) through the generator.
// Each run must fail cleanly (status 1, progress lines and then the report "Error: ..." on stderr,
// nothing on stdout) or write code that tsc (strict, with React, Vue and Svelte), pyright (strict), a
// Python import and cargo clippy (warnings denied) accept. A document with an undeclared reference must
// be refused by every target, for that reason, with nothing written.
//
//   node run.mjs --generator BIN --root DIR [--seed N] [--count N] [--seconds S] [--keep DIR]
//                [--cargo-target DIR] [--work DIR]
//
// The compilers run once per batch over every case's output. A document that fails is written to
// --keep as seed-<seed>.kdl; moved into regressions/, where every .kdl file runs on each run, it keeps
// running whatever the seed. --seconds bounds the time spent running the generator: random documents
// not started by then are left out.
import {execFile} from "node:child_process";
import {cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {cpus, tmpdir} from "node:os";
import {dirname, join, relative, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {generateIr} from "./generate_ir.mjs";
import {checkCargo, checkPyright, checkPythonImport, checkTsc, missingTools} from "./compilers.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const SKIP_STATUS = 77;

function parseArgs(argv) {
    const options = {seed: 1, count: 30, seconds: 60, jobs: Math.max(1, cpus().length)};
    for (let i = 0; i < argv.length; i += 2) {
        const [name, value] = [argv[i], argv[i + 1]];
        if (value === undefined) throw new Error(`${name} needs a value`);
        const key = name.slice(2).replace(/-(.)/g, (_, c) => c.toUpperCase());
        if (["seed", "count", "seconds", "jobs"].includes(key)) options[key] = Number(value);
        else if (["generator", "root", "keep", "cargoTarget", "work"].includes(key)) options[key] = resolve(value);
        else throw new Error(`unknown option ${name}`);
    }
    if (!options.generator || !options.root) throw new Error("--generator BIN and --root DIR are required");
    return options;
}

// Every target, in the output folders the compilers are pointed at: React and Vue cannot share one.
const RUNS = [
    {folder: "ts-react", targets: "react,channels"},
    {folder: "ts-vue", targets: "vue"},
    {folder: "ts-svelte", targets: "svelte"},
    {folder: "pyclient", targets: "python"},
    {folder: "rust", targets: "rust"},
];

function runGenerator(generator, dir, run) {
    const args = ["--from-json", "ir.kdl", "-t", run.targets, "-o", run.folder];
    return new Promise((done) => {
        execFile(generator, args, {cwd: dir, timeout: 20000, encoding: "utf8"}, (error, stdout, stderr) => {
            done({run, ...judgeRun(error, stdout, stderr)});
        });
    });
}

// The error report, when stderr is progress lines followed by one.
function errorReport(stderr) {
    const lines = stderr.split("\n");
    const start = lines.findIndex((line) => !line.startsWith("[zolva] "));
    return start >= 0 && lines[start].startsWith("Error: ") ? lines.slice(start).join("\n").trim() : null;
}

// {written} when the run succeeded, {refused} for a clean failure, {fault} for anything else.
function judgeRun(error, stdout, stderr) {
    const where = error ? `status ${error.code ?? error.signal}` : "status 0";
    if (stdout !== "") return {fault: `${where}, wrote to stdout: ${stdout.slice(0, 200)}`};
    if (!error) return {written: true};
    const report = errorReport(stderr);
    if (error.code === 1 && report) return {refused: report};
    return {fault: `${where}: ${stderr.slice(-400)}`};
}

function caseConfig(index, kernel) {
    return `rust_crate_name = "case_${index}"\nrust_kernel = { path = ${JSON.stringify(kernel)} }\n`;
}

function loadCases(options) {
    const dir = join(HERE, "regressions");
    const kept = existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith(".kdl")).sort() : [];
    const cases = kept.map((file) => ({label: `regressions/${file}`, text: readFileSync(join(dir, file), "utf8")}));
    for (let i = 0; i < options.count; ++i) {
        const seed = options.seed + i;
        if (!kept.includes(`seed-${seed}.kdl`)) cases.push({label: `seed ${seed}`, seed, ...generateIr(seed)});
    }
    return cases;
}

async function generateCase(options, c) {
    c.problems = [];
    c.written = {};
    c.refused = {};
    mkdirSync(c.dir, {recursive: true});
    writeFileSync(join(c.dir, "ir.kdl"), c.text);
    writeFileSync(join(c.dir, "zolva.toml"), caseConfig(c.index, join(options.work, "zolva-rust")));
    for (const result of await Promise.all(RUNS.map((run) => runGenerator(options.generator, c.dir, run)))) {
        record(c, result);
    }
}

// Runs the generator on every case, the regressions first, until --seconds have passed; returns the
// cases that ran.
async function generateAll(options, cases) {
    const deadline = Date.now() + options.seconds * 1000;
    cases.forEach((c, index) => Object.assign(c, {index, dir: join(options.work, `c${index}`)}));
    const queue = [...cases];
    // Each worker runs the generator for every target of its case at once.
    const workers = Array.from({length: Math.max(1, Math.floor(options.jobs / 2))}, async () => {
        for (let c; (c = queue.shift()) && (c.seed === undefined || Date.now() < deadline);) {
            await generateCase(options, c);
        }
    });
    await Promise.all(workers);
    return cases.filter((c) => c.problems !== undefined);
}

// Paths that only letter case tells apart overwrite each other on macOS and Windows.
function caseClashes(folder) {
    const seen = new Map();
    const clashes = [];
    for (const path of readdirSync(folder, {recursive: true})) {
        const key = path.toLowerCase();
        if (seen.has(key)) clashes.push(`${seen.get(key)} and ${path}`);
        else seen.set(key, path);
    }
    return clashes;
}

const UNDECLARED_REPORT = "Error: the IR refers to names it does not declare";

function record(c, result) {
    if (c.undeclared) return recordUndeclared(c, result);
    const clashes = result.written ? caseClashes(join(c.dir, result.run.folder)) : [];
    for (const clash of clashes) {
        c.problems.push(`generator (${result.run.targets}): files differ only in letter case: ${clash}`);
    }
    if (result.written) c.written[result.run.folder] = true;
    else if (result.refused) c.refused[result.run.folder] = result.refused;
    else c.problems.push(`generator (${result.run.targets}): ${result.fault}`);
}

function recordUndeclared(c, result) {
    const where = `generator (${result.run.targets}), undeclared ${JSON.stringify(c.undeclared)}`;
    if (result.fault) c.problems.push(`${where}: ${result.fault}`);
    else if (result.written) c.problems.push(`${where}: wrote the output instead of refusing it`);
    else if (!result.refused.startsWith(UNDECLARED_REPORT)) c.problems.push(`${where}: refused with ${result.refused}`);
    else if (existsSync(join(c.dir, result.run.folder))) c.problems.push(`${where}: wrote files before refusing`);
    else c.refused[result.run.folder] = result.refused;
}

function keep(options, c) {
    if (!options.keep || c.seed === undefined) return;
    mkdirSync(options.keep, {recursive: true});
    const path = join(options.keep, `seed-${c.seed}.kdl`);
    writeFileSync(path, c.text);
    console.log(`  kept as ${path}: move it into ${join(HERE, "regressions")} to run it on every run`);
}

function report(options, cases) {
    const failed = cases.filter((c) => c.problems.length > 0);
    for (const c of failed) {
        console.log(`\n== ${c.label} (work folder ${relative(options.work, c.dir)}): ${c.problems.length} problem(s)`);
        for (const problem of c.problems.slice(0, 12)) console.log(`  ${problem}`);
        keep(options, c);
    }
    const refused = cases.filter((c) => Object.keys(c.refused).length > 0).length;
    const compiled = cases.filter((c) => Object.keys(c.written).length === RUNS.length).length;
    console.log(`\n${cases.length} document(s): ${compiled} generated for every target, ${refused} refused by ` +
        `at least one target, ${failed.length} failed`);
    return failed.length === 0;
}

async function main() {
    const options = parseArgs(process.argv.slice(2));
    const missing = missingTools(options.root);
    if (missing) {
        console.log(`skipped: ${missing}`);
        process.exit(SKIP_STATUS);
    }
    const ownWork = !options.work;
    options.work ??= mkdtempSync(join(tmpdir(), "zolva-property-"));
    options.cargoTarget ??= join(options.work, "target");
    cpSync(join(options.root, "tests/ecosystem/rust/zolva-rust"), join(options.work, "zolva-rust"), {recursive: true});
    const cases = await generateAll(options, loadCases(options));
    await Promise.all([checkTsc(options, cases), checkPyright(options, cases), checkPythonImport(options, cases),
        checkCargo(options, cases)]);
    const ok = report(options, cases);
    if (ownWork && ok) rmSync(options.work, {recursive: true, force: true});
    process.exit(ok ? 0 : 1);
}

await main();
