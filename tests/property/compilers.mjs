// The compilers of the property check, each run once over the output of every case, with each
// diagnostic handed to the case whose folder holds the file it names.
import {execFile, execFileSync} from "node:child_process";
import {existsSync, mkdirSync, symlinkSync, writeFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));
const DEBIAN_CRATES = "/usr/share/cargo/registry";
const MAX_BUFFER = 256 * 1024 * 1024;

function tool(root, name) {
    return join(root, "node_modules/.bin", name);
}

function runs(command, args) {
    try {
        execFileSync(command, args, {stdio: "ignore"});
        return true;
    } catch {
        return false;
    }
}

// What keeps the check from running, or null.
export function missingTools(root) {
    for (const name of ["tsc", "pyright"]) {
        if (!existsSync(tool(root, name))) return `${name} not found in ${root}/node_modules (run npm ci)`;
    }
    if (!existsSync(tsc7(root))) return `typescript7 not found in ${root}/node_modules (run npm ci)`;
    if (!runs("python3", ["-c", "import pydantic"])) return "python3 with pydantic not found";
    if (!runs("cargo", ["--version"])) return "cargo not found";
    if (!existsSync(DEBIAN_CRATES)) return `Debian's crates not found in ${DEBIAN_CRATES}`;
    return null;
}

function run(command, args, options) {
    return new Promise((done) => {
        execFile(command, args, {maxBuffer: MAX_BUFFER, encoding: "utf8", ...options}, (error, stdout, stderr) =>
            done({status: error ? (error.code ?? error.signal) : 0, stdout, stderr}));
    });
}

function byIndex(cases, index) {
    return cases.find((c) => c.index === Number(index));
}

// The case whose folder c<index> starts the path (relative to the work folder or absolute in it).
function blame(options, cases, path, problem) {
    const inside = path.startsWith(options.work) ? path.slice(options.work.length + 1) : path;
    const match = /^c(\d+)\//.exec(inside);
    if (!match) throw new Error(`diagnostic outside every case: ${path}: ${problem}`);
    byIndex(cases, match[1]).problems.push(`${inside}: ${problem}`);
}

function writtenBy(cases, folder) {
    return cases.filter((c) => c.written[folder]);
}

// The current major, a native compiler without the API that tsc_all.mjs uses: its command line, which
// also reports every semantic diagnostic unless a file fails to parse, as tsc_all.mjs already shows.
function tsc7(root) {
    return join(root, "node_modules/typescript7/bin/tsc");
}

// Hands each "file(line,col): error TSn: message" of one compiler's report to its case.
function blameTscReport(options, cases, compiler, report) {
    // A path may hold a line break: diagnostics are found in the whole text.
    for (const match of report.matchAll(/^(c\d+\/[^]*?)\((\d+),\d+\): (error [^\n]*)/gm)) {
        blame(options, cases, match[1], `line ${match[2]}: ${compiler} ${match[3]}`);
    }
    const unplaced = report.split("\n").find((line) => line.startsWith("error"));
    if (unplaced) throw new Error(`${compiler}: ${unplaced}`);
}

export async function checkTsc(options, cases) {
    const include = ["ts-react", "ts-vue", "ts-svelte"].flatMap((folder) =>
        writtenBy(cases, folder).flatMap((c) => [`c${c.index}/${folder}/**/*.ts`, `c${c.index}/${folder}/**/*.tsx`]));
    if (include.length === 0) return;
    const stubs = join(options.root, "tests/ecosystem");
    const config = {
        extends: join(stubs, "typescript/tsconfig.app.json"),
        compilerOptions: {
            lib: ["es2022", "dom"], jsx: "react-jsx", types: [],
            paths: {
                "@zolva/base": [join(stubs, "typescript/stubs/zolva-base/index.d.ts")],
                "zolva/channels": [join(stubs, "frameworks/stubs/zolva-channels/index.d.ts")],
            },
        },
        include,
    };
    writeFileSync(join(options.work, "tsconfig.json"), JSON.stringify(config, null, 2));
    const modules = join(options.work, "node_modules");
    if (!existsSync(modules)) symlinkSync(join(options.root, "node_modules"), modules);
    const args = [join(HERE, "tsc_all.mjs"), options.root, join(options.work, "tsconfig.json")];
    const [pinned, current] = await Promise.all([
        run(process.execPath, args, {cwd: options.work}),
        run(tsc7(options.root), ["-p", "tsconfig.json", "--pretty", "false"], {cwd: options.work}),
    ]);
    if (pinned.stderr !== "") throw new Error(`tsc_all.mjs: ${pinned.stderr}`);
    blameTscReport(options, cases, "tsc", pinned.stdout);
    if (current.stderr !== "") throw new Error(`tsc 7: ${current.stderr}`);
    blameTscReport(options, cases, "tsc 7", current.stdout);
}

export async function checkPyright(options, cases) {
    const packages = writtenBy(cases, "pyclient").map((c) => `c${c.index}/pyclient`);
    if (packages.length === 0) return;
    const config = {
        include: packages, extraPaths: [join(options.root, "tests/ecosystem/python")], pythonVersion: "3.11",
        typeCheckingMode: "strict",
    };
    writeFileSync(join(options.work, "pyrightconfig.json"), JSON.stringify(config, null, 2));
    const python = execFileSync("python3", ["-c", "import sys; print(sys.executable)"], {encoding: "utf8"}).trim();
    const result = await run(tool(options.root, "pyright"), ["-p", "pyrightconfig.json", "--outputjson",
        "--pythonpath", python], {cwd: options.work});
    let answer;
    try {
        answer = JSON.parse(result.stdout);
    } catch {
        throw new Error(`pyright gave no report (status ${result.status}): ${result.stdout}${result.stderr}`);
    }
    for (const d of answer.generalDiagnostics) {
        if (d.severity === "information") continue;
        const message = d.message.split("\n")[0];
        blame(options, cases, d.file, `line ${d.range.start.line + 1}: pyright ${d.severity}: ${message}`);
    }
}

export async function checkPythonImport(options, cases) {
    const folders = writtenBy(cases, "pyclient").map((c) => c.dir);
    if (folders.length === 0) return;
    const standIn = join(options.root, "tests/ecosystem/python");
    const env = {...process.env, PYTHONPATH: standIn, PYTHONDONTWRITEBYTECODE: "1"};
    const result = await run("python3", [join(HERE, "import_packages.py"), "pyclient", ...folders], {env});
    if (result.status !== 0) throw new Error(`import_packages.py failed: ${result.stderr}`);
    for (const [folder, error] of Object.entries(JSON.parse(result.stdout))) {
        blame(options, cases, `${folder}/pyclient`, `python import: ${error.trim().split("\n").slice(-1)[0]}`);
    }
}

function writeWorkspace(options, crates) {
    const members = crates.map((c) => `    "c${c.index}/rust",`).join("\n");
    writeFileSync(join(options.work, "Cargo.toml"), `[workspace]\nresolver = "2"\nmembers = [\n${members}\n]\n`);
    const cargoDir = join(options.work, ".cargo");
    mkdirSync(cargoDir, {recursive: true});
    writeFileSync(join(cargoDir, "config.toml"), `[source.crates-io]\nreplace-with = "debian"\n\n` +
        `[source.debian]\ndirectory = "${DEBIAN_CRATES}"\n\n[net]\noffline = true\n`);
}

export async function checkCargo(options, cases) {
    const crates = writtenBy(cases, "rust");
    if (crates.length === 0) return;
    writeWorkspace(options, crates);
    const env = {...process.env, CARGO_TARGET_DIR: options.cargoTarget};
    const result = await run("cargo", ["clippy", "--offline", "--keep-going", "--message-format", "short", "--",
        "-D", "warnings"], {cwd: options.work, env});
    for (const located of result.stderr.matchAll(/^(c\d+\/(?:(?!: )[^])*?):(\d+):\d+: (error[^\n]*)/gm)) {
        blame(options, cases, located[1], `line ${located[2]}: cargo ${located[3]}`);
    }
    // An error without a place is shown with the crate that failed, when it has no placed one.
    let unplaced = [];
    for (const line of result.stderr.split("\n")) {
        const crate = /^error: could not compile `case_(\d+)`/.exec(line);
        if (crate) {
            const c = byIndex(cases, crate[1]);
            const placed = c.problems.some((p) => p.includes("cargo "));
            if (!placed) c.problems.push(`cargo ${[...unplaced, line].join("; ")}`);
            unplaced = [];
        } else if (/^error/.test(line)) {
            unplaced.push(line);
        }
    }
    if (result.status !== 0 && !cases.some((c) => c.problems.some((p) => p.includes("cargo ")))) {
        throw new Error(`cargo failed without a located error:\n${result.stderr.slice(-2000)}`);
    }
}
