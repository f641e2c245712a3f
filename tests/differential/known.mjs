// Disagreements where the reference parser is wrong, each explained in known_differences.md
// under the same name. Each one rewrites the document to take its trigger away, in a form the
// reference handles; it claims the disagreement only when both parsers agree on the rewritten
// document (and, where the rewrite means the same, our verdict stays), so an unrelated fault in
// the same document still fails the run.
import {DISALLOWED_RANGES, NEWLINES, UNICODE_SPACES, isIdentifierChar} from "./chars.mjs";

const hex = (cp) => `\\u{${cp.toString(16)}}`;
const DISALLOWED = new RegExp(
    `[${DISALLOWED_RANGES.filter(([low]) => low < 0xd800 || low > 0xdfff)
        .map(([low, high]) => `${hex(low)}-${hex(high)}`).join("")}]`, "gu");
const SPACE = `[${UNICODE_SPACES.map(hex).join("")}]`;
const NEWLINE = `(?:\\r\\n|[${NEWLINES.map(hex).join("")}])`;

// The code point index of our error's line:column, counted as the parser counts them.
function errorOffset(text, reason) {
    const match = /:(\d+):(\d+): [^\n]*$/.exec(reason);
    if (!match) return -1;
    const points = [...text];
    let line = 1;
    let at = 0;
    while (line < Number(match[1]) && at < points.length) {
        if (points[at] === "\r" && points[at + 1] === "\n") at++;
        if (NEWLINES.includes(points[at].codePointAt(0))) line++;
        at++;
    }
    const bom = line === 1 && points[0] === "\ufeff" ? 1 : 0;
    return line === Number(match[1]) ? at + bom + Number(match[2]) - 1 : -1;
}

const KNOWN = [
    {
        name: "hex-swallows-following-text",
        keepsOurVerdict: true,
        rewrite(text) {
            const trigger = /(?<![0-9A-Za-z_.])([+-]?0x[0-9a-fA-F_]*)([;=])/g;
            return trigger.test(text) ? text.replace(trigger, "$1 $2") : null;
        },
    },
    {
        name: "escaped-backslash-at-line-end",
        keepsOurVerdict: true,
        rewrite(text) {
            const trigger = new RegExp(`(?<!\\\\)((?:\\\\\\\\)+)(?=(?:${SPACE}|${NEWLINE}|\\\\)*"""|${NEWLINE})`, "gu");
            return trigger.test(text) ? text.replace(trigger, "$1x") : null;
        },
    },
    {
        name: "multi-line-closing-after-quotes",
        keepsOurVerdict: true,
        rewrite(text) {
            const trigger = /("+)(?="""#)/g;
            return trigger.test(text) ? text.replace(trigger, (quotes) => "x".repeat(quotes.length)) : null;
        },
    },
    {
        name: "disallowed-code-point-accepted",
        keepsOurVerdict: false,
        rewrite(text, ours) {
            if (ours.ok || !/U\+[0-9A-F]{4,6} may not appear literally/.test(ours.reason)) return null;
            const rewritten = text.replace(DISALLOWED, (match, offset) => (offset === 0 ? match : "x"));
            return rewritten === text ? null : rewritten;
        },
    },
    {
        name: "number-like-node-name",
        keepsOurVerdict: false,
        rewrite(text, ours) {
            if (ours.ok) return null;
            const points = [...text];
            const at = errorOffset(text, ours.reason);
            if (at < 0) return null;
            let end = at;
            while (end < points.length && isIdentifierChar(points[end])) end++;
            const token = points.slice(at, end).join("");
            if (!/^([+-]?\.[0-9]|0[xob]$)/.test(token)) return null;
            return [...points.slice(0, at), `"${token}"`, ...points.slice(end)].join("");
        },
    },
];

// The names of the known differences that explain this disagreement, or null. Their rewrites
// are applied one after another, as a document can hold more than one trigger; `check(bytes)`
// runs both parsers on a document and tells {agree, ours}.
export function knownDifference(bytes, ours, check) {
    let text = bytes.toString("utf8");
    if (!Buffer.from(text, "utf8").equals(bytes)) return null;
    const names = [];
    for (const known of KNOWN) {
        const rewritten = known.rewrite(text, ours);
        if (rewritten === null) continue;
        const result = check(Buffer.from(rewritten, "utf8"));
        if (known.keepsOurVerdict && result.ours.ok !== ours.ok) continue;
        names.push(known.name);
        if (result.agree) return names.join("+");
        [text, ours] = [rewritten, result.ours];
    }
    return null;
}
