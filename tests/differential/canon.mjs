// Prints a document parsed by the reference parser (@bgotink/kdl) in the normalised form that
// kdl-canon prints, so the two outputs can be compared byte for byte.
//
//   node canon.mjs FILE           normalised text on stdout, or the reason on stderr and exit 1
//   node canon.mjs --suite DIR    checks the normaliser against DIR/input and DIR/expected_kdl
import {readdirSync, readFileSync, existsSync} from "node:fs";
import {join} from "node:path";
import {pathToFileURL} from "node:url";
import {isDisallowed, isIdentifierString} from "./chars.mjs";

let reference;
try {
    reference = await import("@bgotink/kdl");
} catch {
    process.stderr.write(
        "canon.mjs: the npm package @bgotink/kdl is missing; run `npm ci` in the project root first\n");
    process.exit(2);
}

const SHORT_ESCAPES = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"};

function needsCodeEscape(cp) {
    return isDisallowed(cp) || cp === 0x0b || cp === 0x85 || cp === 0x2028 || cp === 0x2029;
}

function quoted(text) {
    let out = '"';
    for (const c of text) {
        const cp = c.codePointAt(0);
        if (SHORT_ESCAPES[c]) out += SHORT_ESCAPES[c];
        else if (needsCodeEscape(cp)) out += `\\u{${cp.toString(16)}}`;
        else out += c;
    }
    return out + '"';
}

export const formatString = (text) => (isIdentifierString(text) ? text : quoted(text));

// Integers of any size become plain decimals; fractions and exponents keep their digits.
function formatNumber(source) {
    if (source.startsWith("#")) return source;
    const text = source.replaceAll("_", "");
    const negative = text.startsWith("-");
    const unsigned = text.replace(/^[+-]/, "");
    if (/^(0x[0-9a-fA-F]+|0o[0-7]+|0b[01]+|[0-9]+)$/.test(unsigned)) {
        const magnitude = BigInt(unsigned);
        return (negative && magnitude !== 0n ? "-" : "") + magnitude.toString();
    }
    const match = /^([0-9]+(?:\.[0-9]+)?)(?:[eE]([+-]?)([0-9]+))?$/.exec(unsigned);
    // Text the reference took for a number but that is none: shown as is, so it cannot match.
    if (!match) return `<number ${source}>`;
    const exponent = match[3] === undefined ? "" : `E${match[2] || "+"}${match[3]}`;
    return (negative ? "-" : "") + match[1] + exponent;
}

function formatValue(value) {
    const tag = value.tag ? `(${formatString(value.tag.name)})` : "";
    const v = value.value;
    if (typeof v === "string") return tag + formatString(v);
    if (typeof v === "number") return tag + formatNumber(value.representation);
    if (v === null) return tag + "#null";
    return tag + (v ? "#true" : "#false");
}

// Code point order, as a byte-wise comparison of UTF-8 would give.
function compareCodePoints(a, b) {
    const x = [...a].map((c) => c.codePointAt(0));
    const y = [...b].map((c) => c.codePointAt(0));
    for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
    return x.length - y.length;
}

function formatNode(node, depth, lines) {
    const indent = " ".repeat(depth * 4);
    const parts = [(node.tag ? `(${formatString(node.tag.name)})` : "") + formatString(node.name.name)];
    const properties = new Map();
    for (const entry of node.entries) {
        if (entry.name) properties.set(entry.name.name, entry.value);
        else parts.push(formatValue(entry.value));
    }
    for (const key of [...properties.keys()].sort(compareCodePoints)) {
        parts.push(`${formatString(key)}=${formatValue(properties.get(key))}`);
    }
    const children = node.children ? node.children.nodes : [];
    if (children.length === 0) {
        lines.push(indent + parts.join(" "));
        return;
    }
    lines.push(`${indent}${parts.join(" ")} {`);
    for (const child of children) formatNode(child, depth + 1, lines);
    lines.push(`${indent}}`);
}

export function formatDocument(document) {
    const lines = [];
    for (const node of document.nodes) formatNode(node, 0, lines);
    return lines.length === 0 ? "\n" : lines.join("\n") + "\n";
}

// {ok: true, text} with the normalised document, or {ok: false, reason}.
export function canonicalise(bytes) {
    let document;
    try {
        document = reference.parse(new Uint8Array(bytes));
    } catch (error) {
        return {ok: false, reason: String(error.message).split("\n")[0]};
    }
    return {ok: true, text: formatDocument(document)};
}

export function checkSuite(dir) {
    const failures = [];
    const names = readdirSync(join(dir, "input")).filter((name) => name.endsWith(".kdl")).sort();
    for (const name of names) {
        const result = canonicalise(readFileSync(join(dir, "input", name)));
        const expectedPath = join(dir, "expected_kdl", name);
        if (!existsSync(expectedPath)) {
            if (result.ok) failures.push(`${name}: accepted, must fail`);
            continue;
        }
        const expected = readFileSync(expectedPath, "utf8");
        if (!result.ok) failures.push(`${name}: rejected (${result.reason})`);
        else if (result.text !== expected) failures.push(`${name}: got ${JSON.stringify(result.text)}`);
    }
    return {count: names.length, failures};
}

function main(args) {
    if (args[0] === "--suite" && args.length === 2) {
        const {count, failures} = checkSuite(args[1]);
        for (const failure of failures) process.stderr.write(failure + "\n");
        process.stdout.write(`suite: ${count - failures.length} passed, ${failures.length} failed\n`);
        return failures.length === 0 ? 0 : 1;
    }
    if (args.length !== 1) {
        process.stderr.write("usage: node canon.mjs FILE | --suite DIR\n");
        return 2;
    }
    const result = canonicalise(readFileSync(args[0]));
    if (!result.ok) {
        process.stderr.write(`${args[0]}: ${result.reason}\n`);
        return 1;
    }
    process.stdout.write(result.text);
    return 0;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) process.exitCode = main(process.argv.slice(2));
