// The language's character classes, shared by the generator and the normaliser.
export const UNICODE_SPACES = [
    0x09, 0x20, 0xa0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200a, 0x202f, 0x205f, 0x3000,
];
// CRLF counts as one newline; the single code points are these.
export const NEWLINES = [0x0d, 0x0a, 0x85, 0x0b, 0x0c, 0x2028, 0x2029];
export const DISALLOWED_RANGES = [
    [0x00, 0x08], [0x0e, 0x1f], [0x7f, 0x7f], [0xd800, 0xdfff], [0x200e, 0x200f], [0x202a, 0x202e],
    [0x2066, 0x2069], [0xfeff, 0xfeff],
];

export const isUnicodeSpace = (cp) => UNICODE_SPACES.includes(cp);
export const isNewline = (cp) => NEWLINES.includes(cp);
export const isDisallowed = (cp) => DISALLOWED_RANGES.some(([low, high]) => cp >= low && cp <= high);

const KEYWORDS = new Set(["true", "false", "null", "inf", "-inf", "nan"]);
const NOT_IN_IDENTIFIER = new Set([..."\\/(){};[]\"#="]);

export function isIdentifierChar(c) {
    const cp = c.codePointAt(0);
    return !isUnicodeSpace(cp) && !isNewline(cp) && !NOT_IN_IDENTIFIER.has(c) && !isDisallowed(cp);
}

const isDigit = (c) => c !== undefined && c >= "0" && c <= "9";

// Whether the text can be written bare, as an identifier string.
export function isIdentifierString(text) {
    const cs = [...text];
    if (cs.length === 0 || KEYWORDS.has(text) || !cs.every(isIdentifierChar)) return false;
    let i = 0;
    if (cs[i] === "+" || cs[i] === "-") i++;
    if (cs[i] === ".") return !isDigit(cs[i + 1]);
    return !isDigit(cs[i]);
}
