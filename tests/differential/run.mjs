// Differential run: random documents through our kdl-canon and the reference parser.
//
//   node run.mjs --kdl-canon PATH [--seed N] [--count N] [--seconds S] [--suite DIR] [--keep DIR]
//
// Every document goes to both; they must agree on accepting it and, when both accept, print the
// same normalised text. A disagreement listed in known_differences.md, recognised by its
// predicate in known.mjs, is counted but does not fail the run. The run stops after --count
// documents or --seconds, whichever comes first.
import {execFile, execFileSync} from "node:child_process";
import {existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {cpus, tmpdir} from "node:os";
import {join} from "node:path";
import {canonicalise, checkSuite} from "./canon.mjs";
import {generateCase} from "./generate.mjs";
import {knownDifference} from "./known.mjs";

const OUR_ERROR = /^.*:\d+:\d+: .+\n$/s;

function parseArgs(argv) {
    const options = {seed: 1, count: 3000, seconds: 60, jobs: Math.max(1, cpus().length)};
    for (let i = 0; i < argv.length; i += 2) {
        const [name, value] = [argv[i], argv[i + 1]];
        if (value === undefined) throw new Error(`${name} needs a value`);
        if (name === "--kdl-canon") options.kdlCanon = value;
        else if (name === "--suite") options.suite = value;
        else if (name === "--keep") options.keep = value;
        else if (["--seed", "--count", "--seconds", "--jobs"].includes(name)) options[name.slice(2)] = Number(value);
        else throw new Error(`unknown option ${name}`);
    }
    if (!options.kdlCanon) throw new Error("--kdl-canon PATH is required");
    return options;
}

// {ok, text} or {ok: false, reason}, or {crash} when the tool did not answer as it should.
function interpret(error, stdout, stderr) {
    if (!error) return {ok: true, text: stdout};
    if (error.code === 1 && OUR_ERROR.test(stderr.toString())) return {ok: false, reason: stderr.toString().trim()};
    return {crash: `exit ${error.code ?? error.signal}: ${stderr.toString().slice(0, 200)}`};
}

function runOurs(tool, file) {
    return new Promise((resolve) => {
        execFile(tool, [file], {encoding: "buffer", timeout: 10000}, (error, stdout, stderr) =>
            resolve(interpret(error, stdout, stderr)));
    });
}

function runOursSync(tool, file) {
    try {
        return interpret(null, execFileSync(tool, [file], {stdio: "pipe", timeout: 10000}), "");
    } catch (error) {
        const failed = {code: error.status ?? error.code, signal: error.signal};
        return interpret(failed, error.stdout ?? Buffer.alloc(0), error.stderr ?? Buffer.alloc(0));
    }
}

// What the two results say together: agreement, or the kind of disagreement.
function classify(expect, ours, theirs) {
    if (ours.crash) return "our kdl-canon crashed";
    if (ours.ok !== theirs.ok) return ours.ok ? "only ours accepts" : "only the reference accepts";
    if (ours.ok && !ours.text.equals(Buffer.from(theirs.text, "utf8"))) return "normalised texts differ";
    if (expect === "accept" && !ours.ok) return "both reject a document built to be valid";
    if (expect === "reject" && ours.ok) return "both accept a document built to be invalid";
    return null;
}

// Runs both parsers on a document: whether they agree, and whether ours accepts it.
function checker(options, dir) {
    return (bytes) => {
        const file = join(dir, `rewritten-${Math.random().toString(36).slice(2)}.kdl`);
        writeFileSync(file, bytes);
        const ours = runOursSync(options.kdlCanon, file);
        rmSync(file);
        return {agree: classify("unknown", ours, canonicalise(bytes)) === null, ours};
    };
}

function describe(bytes) {
    return JSON.stringify(bytes.toString("utf8")).slice(0, 600);
}

// Shortens a failing document, one code point or run at a time, while it fails the same way.
function minimise(options, dir, bytes, expect, category) {
    const file = join(dir, "minimise.kdl");
    const failsSame = (candidate) => {
        writeFileSync(file, candidate);
        const ours = runOursSync(options.kdlCanon, file);
        const theirs = canonicalise(candidate);
        return classify(expect, ours, theirs) === category && !knownDifference(candidate, ours, checker(options, dir));
    };
    let points = [...bytes.toString("utf8")];
    if (Buffer.from(points.join(""), "utf8").equals(bytes) === false) return bytes;
    const deadline = Date.now() + 3000;
    for (let size = Math.ceil(points.length / 2); size >= 1 && Date.now() < deadline; size = Math.floor(size / 2)) {
        for (let at = 0; at + size <= points.length && Date.now() < deadline;) {
            const candidate = [...points.slice(0, at), ...points.slice(at + size)];
            if (failsSame(Buffer.from(candidate.join(""), "utf8"))) points = candidate;
            else at += size;
        }
    }
    return Buffer.from(points.join(""), "utf8");
}

function report(options, dir, failure) {
    const {index, generated, ours, theirs, category} = failure;
    const lines = [`FAIL seed ${options.seed} index ${index} (${generated.kind}, expect ${generated.expect}): ${category}`];
    lines.push(`  document: ${describe(generated.bytes)}`);
    if (generated.notes.length > 0) lines.push(`  built with: ${generated.notes.join("; ")}`);
    lines.push(`  ours:      ${ours.crash ?? (ours.ok ? describe(ours.text) : ours.reason)}`);
    lines.push(`  reference: ${theirs.ok ? JSON.stringify(theirs.text).slice(0, 600) : theirs.reason}`);
    if (!category.startsWith("both")) {
        const small = minimise(options, dir, generated.bytes, generated.expect, category);
        if (small.length < generated.bytes.length) lines.push(`  minimised: ${describe(small)}`);
    }
    if (options.keep) {
        mkdirSync(options.keep, {recursive: true});
        writeFileSync(join(options.keep, `seed${options.seed}-${index}.kdl`), generated.bytes);
    }
    return lines.join("\n");
}

async function checkOne(options, dir, index) {
    const generated = generateCase(options.seed, index);
    const file = join(dir, `case-${index}.kdl`);
    writeFileSync(file, generated.bytes);
    const ours = await runOurs(options.kdlCanon, file);
    const theirs = canonicalise(generated.bytes);
    rmSync(file);
    const category = classify(generated.expect, ours, theirs);
    const known = category && !ours.crash ? knownDifference(generated.bytes, ours, checker(options, dir)) : null;
    return {index, generated, ours, theirs, category, known};
}

async function campaign(options, dir) {
    const deadline = Date.now() + options.seconds * 1000;
    const tally = {documents: 0, accepted: 0, rejected: 0, known: new Map(), failures: []};
    let next = 0;
    const worker = async () => {
        while (next < options.count && Date.now() < deadline) {
            const result = await checkOne(options, dir, next++);
            tally.documents++;
            if (result.known) tally.known.set(result.known, (tally.known.get(result.known) ?? 0) + 1);
            else if (result.category) tally.failures.push(result);
            else if (result.ours.ok) tally.accepted++;
            else tally.rejected++;
        }
    };
    await Promise.all(Array.from({length: options.jobs}, worker));
    return tally;
}

function preflight(options) {
    if (!existsSync(options.kdlCanon)) throw new Error(`no kdl-canon at ${options.kdlCanon}`);
    if (!options.suite) return;
    const {count, failures} = checkSuite(options.suite);
    if (failures.length > 0 || count === 0) {
        throw new Error(`the reference normaliser does not reproduce the suite:\n${failures.slice(0, 10).join("\n")}`);
    }
}

// CTest counts this status as a skip.
const SKIPPED = 77;

async function main() {
    const options = parseArgs(process.argv.slice(2));
    if (options.suite && !existsSync(options.suite)) {
        console.log(`skipped: the KDL conformance suite is not at ${options.suite} (KDL_SUITE_DIR), and the ` +
            "reference normaliser is checked against it before any comparison");
        return SKIPPED;
    }
    preflight(options);
    const dir = mkdtempSync(join(tmpdir(), "kdl-differential-"));
    const started = Date.now();
    try {
        const tally = await campaign(options, dir);
        tally.failures.sort((a, b) => a.index - b.index);
        for (const failure of tally.failures.slice(0, 10)) console.log(report(options, dir, failure));
        const known = [...tally.known].map(([id, n]) => `${id} ${n}`).join(", ") || "none";
        const seconds = ((Date.now() - started) / 1000).toFixed(1);
        console.log(`differential seed ${options.seed}: ${tally.documents} documents in ${seconds} s, ` +
            `${tally.accepted} accepted and ${tally.rejected} rejected by both, known differences: ${known}`);
        console.log(`${tally.documents - tally.failures.length} passed, ${tally.failures.length} failed`);
        return tally.failures.length === 0 ? 0 : 1;
    } finally {
        rmSync(dir, {recursive: true, force: true});
    }
}

main().then((code) => {
    process.exitCode = code;
}, (error) => {
    console.error(`run.mjs: ${error.message}`);
    process.exitCode = 2;
});
