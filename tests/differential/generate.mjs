// Random KDL documents near the language's corners, deterministic given a seed.
//
// A case is {bytes, expect, kind}: expect is "accept" for a document built only from valid
// pieces, "reject" when a known-invalid piece was put in, and "unknown" for a mutated document
// or a construct whose status is left to the parsers to agree on.
//
//   node generate.mjs --seed S --index I     writes case I of seed S to stdout
import {pathToFileURL} from "node:url";
import {makeRandom} from "../seeded_random.mjs";
import {DISALLOWED_RANGES, NEWLINES, UNICODE_SPACES, isIdentifierString} from "./chars.mjs";

const chr = (cp) => String.fromCodePoint(cp);
const SPACES = UNICODE_SPACES.map(chr);
const NEWLINE_SEQUENCES = ["\r\n", ...NEWLINES.map(chr)];
const DISALLOWED = DISALLOWED_RANGES.flatMap(([low, high]) => [low, high])
    .filter((cp) => cp < 0xd800 || cp > 0xdfff)
    .map(chr);
const LETTERS = [..."abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"];
const IDENT_SYMBOLS = [..."_~!$%&'*,:<>?@^|`"];
const UNICODE_TEXT = [
    "é", "ß", "Ж", "日本", "🎉", "𝔘", "\u0301", "\ue000", "\ufffd", "\u00ad", "\u200b", "\u200d",
    "\u2060", "\uffff", "\u{10ffff}", "\u180e", "\u00e9\u0301", "ℝ", "ǅ",
];
const HEX_CODE_POINTS = [
    0x0, 0x7, 0x8, 0x1f, 0x20, 0x22, 0x41, 0x5c, 0x7f, 0x85, 0xa0, 0xb, 0xc, 0xd, 0xa, 0x9, 0xe9,
    0x200e, 0x2028, 0x2029, 0xfeff, 0xd7ff, 0xe000, 0xffff, 0x1f389, 0x10ffff, 0x10000,
];

class Generator {
    constructor(random, flawRate) {
        this.r = random;
        this.flawRate = flawRate;
        this.flaws = [];
        this.uncertain = [];
        this.depth = 0;
    }

    // True when this site should carry the document's one known-invalid piece; records why.
    flaw(note) {
        if (this.flaws.length > 0 || !this.r.chance(this.flawRate)) return false;
        this.flaws.push(note);
        return true;
    }

    space() {
        return this.r.chance(0.7) ? " " : this.r.pick(SPACES);
    }

    newline() {
        return this.r.chance(0.6) ? "\n" : this.r.pick(NEWLINE_SEQUENCES);
    }

    commentText(allowNewlines) {
        const pieces = [...LETTERS, " ", "*x", "/x", "\"", "#", "\\", "{", "}", ";", ...UNICODE_TEXT, ...SPACES];
        if (allowNewlines) pieces.push(...NEWLINE_SEQUENCES);
        let text = "";
        for (let n = this.r.int(8); n > 0; n--) text += this.r.pick(pieces);
        if (this.r.chance(0.02)) {
            this.uncertain.push("disallowed code point in a comment");
            text += this.r.pick(DISALLOWED);
        }
        return text;
    }

    blockComment(depth = 0) {
        let text = "/*" + this.commentText(true);
        if (depth < 2 && this.r.chance(0.25)) text += this.blockComment(depth + 1) + this.commentText(true);
        return text + "*/";
    }

    lineComment() {
        return "//" + this.commentText(false) + this.newline();
    }

    ws() {
        return this.r.chance(0.85) ? this.space() : this.blockComment();
    }

    wsRun(min) {
        let text = "";
        for (let n = this.r.range(min, 2); n > 0; n--) text += this.ws();
        return text;
    }

    escline() {
        return this.wsRun(0) + "\\" + this.wsRun(0) + (this.r.chance(0.3) ? this.lineComment() : this.newline()) +
            this.wsRun(0);
    }

    nodeSpace() {
        return this.r.chance(0.08) ? this.escline() : this.wsRun(1);
    }

    optionalNodeSpace() {
        return this.r.chance(0.7) ? "" : this.nodeSpace();
    }

    lineSpace() {
        const roll = this.r.int(10);
        if (roll < 4) return this.nodeSpace();
        if (roll < 8) return this.newline();
        return this.lineComment();
    }

    lineSpaces(max) {
        let text = "";
        for (let n = this.r.int(max + 1); n > 0; n--) text += this.lineSpace();
        return text;
    }

    identChar(initial) {
        const roll = this.r.int(10);
        if (roll < 6) return this.r.pick(LETTERS);
        if (roll < 8) return this.r.pick(IDENT_SYMBOLS);
        if (roll < 9 || initial) return this.r.pick(UNICODE_TEXT);
        return this.r.pick([..."0123456789+-."]);
    }

    identTail(n) {
        let text = "";
        for (; n > 0; n--) text += this.identChar(false);
        return text;
    }

    validIdentifier() {
        const shape = this.r.int(10);
        let text;
        if (shape < 6) text = this.identChar(true) + this.identTail(this.r.int(6));
        else if (shape < 7) text = this.r.pick(["-", "+"]) + (this.r.chance(0.3) ? "" : this.r.pick([..."-+_x"]) + this.identTail(this.r.int(3)));
        else if (shape < 8) text = this.r.pick(["", "-", "+"]) + "." + (this.r.chance(0.3) ? "" : this.r.pick([..."._ex"]) + this.identTail(this.r.int(3)));
        else text = this.r.pick([
            "truex", "nullable", "inf_", "-infinity", "nan2", "True", "NULL", "Inf", "-nan", "+inf", "infinity",
            "_1", "e10", "x0", "-_1", "+-1", "--1", ".e", "-.e5", "..1", "-..1", "_0x10", "E", "one.two",
        ]);
        return isIdentifierString(text) ? text : "ident";
    }

    invalidIdentifier() {
        return this.r.pick([
            "true", "false", "null", "inf", "-inf", "nan", "1abc", ".5", "-5x", "+.5", "1.0v2", "-1em", "a[b",
            "a]", "0x", "1e", "-.1", "a#b",
        ]);
    }

    identifier() {
        return this.flaw("identifier that is a keyword or looks like a number") ? this.invalidIdentifier()
            : this.validIdentifier();
    }

    hexEscape() {
        const cp = this.r.chance(0.7) ? this.r.pick(HEX_CODE_POINTS) : this.r.int(0x10000);
        if (cp >= 0xd800 && cp <= 0xdfff) return "\\u{41}";
        let digits = cp.toString(16);
        digits = "0".repeat(this.r.int(7 - digits.length)) + digits;
        if (this.r.chance(0.5)) digits = digits.toUpperCase();
        return `\\u{${digits}}`;
    }

    // A `\` and whitespace, newlines too when `newlines`.
    wsEscape(newlines) {
        let text = "\\";
        for (let n = this.r.range(1, 3); n > 0; n--) text += newlines && this.r.chance(0.4) ? this.newline() : this.space();
        return text;
    }

    invalidEscape() {
        return this.r.pick([
            "\\x", "\\u{}", "\\u{1234567}", "\\u{d800}", "\\u{DFFF}", "\\u{110000}", "\\u41", "\\u{g}", "\\a", "\\0",
            "\\U{41}", "\\u{ 41}",
        ]);
    }

    // One piece of a quoted string's body; never a `"` that could join a neighbour into `"""`.
    quotedPiece(multiLine) {
        const roll = this.r.int(20);
        if (roll < 8) return this.r.pick(LETTERS);
        if (roll < 10) return this.r.pick([" ", "'", "/", "#", "*", "//", "/*", "{", "}", "=", ";", "(", ")"]);
        if (roll < 11) return this.r.pick(UNICODE_TEXT);
        if (roll < 12) return this.r.pick(SPACES);
        if (roll < 15) return this.r.pick(["\\\"", "\\\\", "\\b", "\\f", "\\n", "\\r", "\\t", "\\s"]);
        if (roll < 17) return this.hexEscape();
        if (roll < 18) return this.wsEscape(true) + this.r.pick(LETTERS);
        if (roll < 19 && multiLine) return this.r.pick(["\"", "\"\""]) + this.r.pick(LETTERS);
        if (this.flaw("invalid escape")) return this.invalidEscape();
        if (this.flaw("literal disallowed code point in a string")) return this.r.pick(DISALLOWED);
        if (!multiLine && this.flaw("literal newline in a single-line string")) return this.newline();
        return this.r.pick(LETTERS);
    }

    quotedBody(multiLine, max) {
        let text = "";
        for (let n = this.r.int(max + 1); n > 0; n--) text += this.quotedPiece(multiLine);
        return text;
    }

    quotedString() {
        return `"${this.quotedBody(false, 8)}"`;
    }

    rawBody(hashes, multiLine) {
        const pieces = [...LETTERS, " ", "\\", "\\n", "\"", "#", "\"#", "//", "/*", "*/", ...UNICODE_TEXT, ...SPACES];
        if (multiLine) pieces.push("\"\"\"", ...NEWLINE_SEQUENCES);
        let body = "";
        for (let n = this.r.int(8); n > 0; n--) body += this.r.pick(pieces);
        const close = (multiLine ? "\"\"\"" : "\"") + "#".repeat(hashes);
        // A single-line body may not open with `"` unless another character follows: `#"""` opens a multi-line one.
        const opensQuote = !multiLine && body.startsWith("\"") && (body.length === 1 || body[1] === "\"");
        const ambiguous = (body + close).indexOf(close) !== body.length || opensQuote;
        if (!ambiguous) return body;
        return multiLine ? "raw" : body.replaceAll("\"", "'");
    }

    rawString() {
        const hashes = this.r.chance(0.6) ? 1 : this.r.range(2, 4);
        const fence = "#".repeat(hashes);
        if (this.flaw("raw string with a disallowed code point or a newline")) {
            return `${fence}"a${this.r.chance(0.5) ? this.r.pick(DISALLOWED) : this.newline()}b"${fence}`;
        }
        // A newline before any closing quote and fence leaves it open for good.
        if (this.flaw("raw string closed with too few #")) return `${fence}"abc"${"#".repeat(hashes - 1)}\n`;
        return `${fence}"${this.rawBody(hashes, false)}"${fence}`;
    }

    // Lines of a multi-line string, each indented with the closing line's prefix unless blank.
    multiLineLines(prefix, raw, hashes) {
        const lines = [];
        for (let n = this.r.int(4); n > 0; n--) {
            if (this.r.chance(0.2)) {
                lines.push(this.r.chance(0.5) ? "" : this.space() + this.space());
                continue;
            }
            const body = raw ? this.rawBody(hashes, false).replace(/^[\s\u3000\u1680\u2000-\u200a\u202f\u205f\u00a0]+/u, "")
                : this.quotedBody(true, 6);
            const short = prefix !== "" && this.flaw("multi-line string line without the closing prefix");
            const ownPrefix = short ? prefix.slice(1) : prefix;
            const extra = !short && this.r.chance(0.3) ? this.space() : "";
            lines.push(ownPrefix + extra + (body === "" || /^\s/u.test(body) ? "x" + body : body));
        }
        return lines;
    }

    multiLineString() {
        const raw = this.r.chance(0.4);
        const hashes = raw ? this.r.range(1, 3) : 0;
        const fence = "#".repeat(hashes);
        let prefix = "";
        for (let n = this.r.int(4); n > 0; n--) prefix += this.space();
        const lines = this.multiLineLines(prefix, raw, hashes);
        let closing = prefix;
        if (!raw && this.r.chance(0.15)) closing += this.wsEscape(false);
        if (!raw && lines.length > 0 && this.r.chance(0.05)) {
            // A whitespace escape that swallows the last newline: valid only when the closing
            // line still matches, which is the parsers' call here.
            this.uncertain.push("whitespace escape before the closing line");
            lines[lines.length - 1] += this.wsEscape(false);
        }
        let text = `${fence}"""` + this.newline();
        for (const line of lines) text += line + this.newline();
        if (lines.length > 0 && this.flaw("multi-line string closed on a content line")) closing = "x";
        return text + closing + `"""${fence}`;
    }

    invalidMultiLine() {
        return this.r.pick([
            "\"\"\"one line\"\"\"", "\"\"\"text\n  \"\"\"", "#\"\"\"one\"\"\"#", "\"\"\"\n  a\n b\n  \"\"\"",
            "\"\"\"\n\ta\n  \"\"\"", "\"\"\"\n  a\\\n  \"\"\"", "\"\"\"\n  a\n  b\"\"\"",
        ]);
    }

    string() {
        const roll = this.r.int(20);
        if (roll < 10) return this.identifier();
        if (roll < 15) return this.quotedString();
        if (roll < 17) return this.rawString();
        if (this.flaw("malformed multi-line string")) return this.invalidMultiLine();
        return this.multiLineString();
    }

    digits(alphabet, maxLength) {
        let text = this.r.pick(alphabet);
        const length = this.r.chance(0.1) ? this.r.range(15, 40) : this.r.int(maxLength);
        for (let n = length; n > 0; n--) text += this.r.chance(0.15) ? "_" : this.r.pick(alphabet);
        return text;
    }

    decimal() {
        const decimalDigits = [..."0123456789"];
        let text = this.digits(decimalDigits, 4);
        if (this.r.chance(0.4)) text += "." + this.digits(decimalDigits, 4);
        if (this.r.chance(0.3)) text += this.r.pick(["e", "E"]) + this.r.pick(["", "+", "-"]) + this.digits(decimalDigits, 2);
        return text;
    }

    radixNumber() {
        const [prefix, alphabet] = this.r.pick([
            ["0x", [..."0123456789abcdefABCDEF"]], ["0o", [..."01234567"]], ["0b", [..."01"]],
        ]);
        return prefix + this.digits(alphabet, 8);
    }

    invalidNumber() {
        return this.r.pick([
            "1.", "1._5", "1e", "1e_5", "0x", "0x_1", "0xG", "0o8", "0b2", "1__x", "0X10", "1.2.3", "1e5.0", "#+inf",
            "#infinity", "#Inf", "#NaN", "1.e5", "0b", "0o", "1e+", "+0x", "0x1.5", "1.0e1.0",
        ]);
    }

    number() {
        if (this.flaw("malformed number")) return this.invalidNumber();
        const roll = this.r.int(10);
        if (roll < 1) return this.r.pick(["#inf", "#-inf", "#nan"]);
        const sign = this.r.pick(["", "", "", "-", "+"]);
        return sign + (roll < 7 ? this.decimal() : this.radixNumber());
    }

    keyword() {
        if (this.flaw("bare or misspelt keyword")) {
            return this.r.pick(["true", "false", "null", "#TRUE", "#nul", "#True", "#yes", "#"]);
        }
        return this.r.pick(["#true", "#false", "#null"]);
    }

    typeAnnotation() {
        if (this.flaw("malformed type annotation")) return this.r.pick(["()", "(a b)", "(1)", "(#true)", "(a", "((a))"]);
        return "(" + this.optionalNodeSpace() + this.string() + this.optionalNodeSpace() + ")";
    }

    value() {
        const type = this.r.chance(0.2) ? this.typeAnnotation() + this.optionalNodeSpace() : "";
        const roll = this.r.int(10);
        if (roll < 4) return type + this.string();
        if (roll < 8) return type + this.number();
        return type + this.keyword();
    }

    entry(keys) {
        if (!this.r.chance(0.35)) return this.value();
        const key = keys.length > 0 && this.r.chance(0.3) ? this.r.pick(keys) : this.string();
        keys.push(key);
        if (this.flaw("slashdash on a property value")) return `${key}=/-${this.value()}`;
        return key + this.optionalNodeSpace() + "=" + this.optionalNodeSpace() + this.value();
    }

    slashdash() {
        return "/-" + this.lineSpaces(2);
    }

    entries() {
        let text = "";
        const keys = [];
        for (let n = this.r.int(4); n > 0; n--) {
            const separator = this.r.chance(0.15) ? "" : this.nodeSpace();
            if (this.r.chance(0.15) || separator === "") text += separator + this.slashdash() + this.entry(keys);
            else text += separator + this.entry(keys);
        }
        if (this.flaw("entries with no space between them")) text += " #true#false";
        return text;
    }

    childrenBlock() {
        if (this.depth >= 3) return "{}";
        this.depth++;
        const text = "{" + this.nodes(2, true) + "}";
        this.depth--;
        return text;
    }

    childrenBlocks() {
        let text = "";
        const dashed = () => this.optionalNodeSpace() + this.slashdash() + this.childrenBlock();
        if (this.r.chance(0.2)) text += dashed();
        const block = this.r.chance(0.4);
        if (block) text += this.optionalNodeSpace() + this.childrenBlock();
        if (this.r.chance(0.15)) text += dashed();
        if (text !== "" && this.flaw("entry or block after a children block")) {
            text += this.r.pick(block ? [" arg", " k=1", " {}", "{a}"] : [" arg", " k=1"]);
        }
        return text;
    }

    node() {
        let text = this.r.chance(0.1) ? this.slashdash() : "";
        if (this.r.chance(0.2)) text += this.typeAnnotation() + this.optionalNodeSpace();
        text += this.string() + this.entries() + this.childrenBlocks();
        return text + (this.r.chance(0.3) ? this.wsRun(1) : "");
    }

    terminator() {
        const roll = this.r.int(10);
        if (roll < 6) return this.newline();
        if (roll < 8) return ";";
        return this.lineComment();
    }

    // Nodes and the space around them; the last one may go without a terminator.
    nodes(max, inBlock) {
        let text = this.lineSpaces(2);
        const count = this.r.int(max + 1);
        for (let i = 0; i < count; i++) {
            text += this.node();
            if (i + 1 < count || this.r.chance(0.6)) text += this.terminator() + this.lineSpaces(2);
            else if (!inBlock) text += this.r.chance(0.3) ? "\\" : "";
        }
        if (inBlock && this.flaw("unbalanced brace")) text += "}";
        return text;
    }

    document() {
        let text = "";
        if (this.r.chance(0.1)) text += "\ufeff";
        if (this.r.chance(0.1)) {
            text += "/-" + this.r.pick(["", " ", "\t"]) + "kdl-version" + this.r.pick([" ", "\u3000", "  "]) +
                this.r.pick(["1", "2"]) + this.r.pick(["", " "]) + this.newline();
        }
        text += this.nodes(4, false);
        if (text !== "" && this.flaw("byte order mark after the start")) text += "\ufeffnode";
        if (this.flaw("unclosed block comment")) text += "/* open";
        if (this.r.chance(0.05)) text += "//" + this.commentText(false);
        return text;
    }
}

const MUTATION_TEXT = [
    "\"", "#", "\\", "/", "*", "-", "{", "}", "(", ")", ";", "=", ".", "0", "e", "_", " ", "\n", "\r", "\u3000",
    "\u0085", "\u2028", "\u0007", "\ufeff", "x", "'", "+",
];

// Deletes, duplicates or inserts code points (and now and then breaks a UTF-8 sequence).
function mutate(random, text) {
    const points = [...text];
    for (let n = random.range(1, 3); n > 0; n--) {
        const at = random.int(points.length + 1);
        const roll = random.int(3);
        if (roll === 0 && points.length > 0) points.splice(Math.min(at, points.length - 1), 1);
        else if (roll === 1 && at < points.length) points.splice(at, 0, points[at]);
        else points.splice(at, 0, random.pick(MUTATION_TEXT));
    }
    const bytes = Buffer.from(points.join(""), "utf8");
    if (!random.chance(0.05) || bytes.length === 0) return bytes;
    const at = random.int(bytes.length);
    return Buffer.concat([bytes.subarray(0, at), Buffer.from([random.pick([0xff, 0x80, 0xc3, 0xed])]), bytes.subarray(at)]);
}

// Case `index` of `seed`: a fresh generator per case, so any case can be rebuilt alone.
export function generateCase(seed, index) {
    const random = makeRandom(Math.imul(seed >>> 0, 0x9e3779b1) ^ Math.imul(index + 1, 0x85ebca6b));
    const kind = random.pick(["valid", "valid", "flawed", "mutated"]);
    const generator = new Generator(random, kind === "flawed" ? 0.06 : 0);
    const text = generator.document();
    if (kind === "mutated") return {bytes: mutate(random, text), expect: "unknown", kind, notes: []};
    // An uncertain construct can also undo a flaw (a whitespace escape that joins the flawed line
    // to the closing one), so it leaves the verdict to the parsers.
    const expect = generator.uncertain.length > 0 ? "unknown" : generator.flaws.length > 0 ? "reject" : "accept";
    return {bytes: Buffer.from(text, "utf8"), expect, kind, notes: [...generator.flaws, ...generator.uncertain]};
}

function main(args) {
    const option = (name) => {
        const at = args.indexOf(name);
        return at >= 0 ? Number(args[at + 1]) : NaN;
    };
    const seed = option("--seed");
    const index = option("--index");
    if (!Number.isInteger(seed) || !Number.isInteger(index)) {
        process.stderr.write("usage: node generate.mjs --seed S --index I\n");
        return 2;
    }
    const generated = generateCase(seed, index);
    process.stderr.write(`expect ${generated.expect} (${generated.kind}) ${generated.notes.join("; ")}\n`);
    process.stdout.write(generated.bytes);
    return 0;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) process.exitCode = main(process.argv.slice(2));
