// Random Zolva IR documents, deterministic given a seed: every shape the reader accepts, recursion,
// and names drawn from an alphabet meant to break emitters (keywords, separators, quotes, non-ASCII,
// names that collide once cased). Every reference resolves, so a document means something, except in
// the few documents given one undeclared reference on purpose, which every target must refuse.
//
//   node generate_ir.mjs --seed S      writes the document of seed S to stdout
import {pathToFileURL} from "node:url";
import {makeRandom} from "../seeded_random.mjs";

const WORDS = ["user", "todo", "item", "page", "stats", "owner", "title", "done", "tags", "status", "profile",
    "settings", "room", "message", "display", "name", "id", "created", "at", "request", "content", "cursor"];
const KEYWORDS = [
    // TypeScript, and globals the generated modules use
    "string", "number", "boolean", "Promise", "Record", "Array", "ReturnType", "object", "symbol", "never",
    "unknown", "any", "undefined", "null", "void", "this", "new", "delete", "default", "function", "interface",
    "export", "import", "let", "var", "const", "of",
    // Python, and what pydantic's BaseModel holds
    "def", "lambda", "None", "True", "False", "from", "pass", "with", "global", "nonlocal", "is", "not", "and",
    "or", "json", "copy", "dict", "schema", "model_config", "model_fields", "model_dump", "model_validate",
    "fields", "Any", "Literal", "BaseModel", "Callable", "ZolvaClient", "PyZolvaClient", "list", "str", "int",
    // Rust, and what generated modules use
    "self", "Self", "super", "crate", "mod", "type", "fn", "impl", "match", "move", "ref", "struct", "enum",
    "use", "where", "loop", "async", "await", "yield", "try", "union", "Result", "Value", "Option", "String",
    "Vec", "Box", "Serialize", "Deserialize",
    // shared
    "class", "for", "in", "if", "else", "return", "while", "break", "continue", "as", "true", "false",
    // names the generated methods and functions give their own parameters
    "callback", "params", "args", "client", "raw", "context",
];
const HOSTILE = ["2fa", "3d_model", "9", "display name", "say \"hi\"", "a\\b", "名前", "straße", "Ünïcode",
    "ключ", "🎉", "-", "__", "_private", "-lead", "trail-", "a.b.c", "x-request-id", "content-type", "it's",
    "tab\there", "new\nline", "a{{b}}", "${x}", "</script>", "#x", "a b", "é", "e\u0301", "", "a'b", "`tick`",
    // letters that Python folds (NFKC) into others: a keyword, an existing name
    "ｃｌａｓｓ", "ﬁeld", "ｕｓｅｒ", "a\u200db", "Ǆ"];
const VALUES = ["low", "medium", "high", "in-progress", "on_hold", "ON", "off", "say \"hi\"", "back\\slash",
    "tab\there", "naïve", "日本", "Ω", "2x", "", " ", "a-b", "a_b", "AB", "null", "true", "class", "self",
    "it's", "line\nbreak", "{{x}}", "\u0007bell", "ünïcödé"];

// `identifier` keeps to the spellings real backends give type and function names.
function joinWords(random, words, identifier) {
    const style = identifier ? random.pick([0, 3, 4]) : random.int(5);
    if (style === 0) return words.join("_");
    if (style === 1) return words.join("-");
    if (style === 2) return words.join(".");
    const upper = words.map((w) => w[0].toUpperCase() + w.slice(1));
    return style === 3 ? words[0] + upper.slice(1).join("") : upper.join("");
}

// Another spelling of a name that several casings turn into one identifier.
function recase(random, name) {
    const words = name.split(/[-._]|(?<=[a-z0-9])(?=[A-Z])/).filter(Boolean).map((w) => w.toLowerCase());
    if (words.length === 0 || random.chance(0.3)) return random.chance(0.5) ? name.toLowerCase() : name.toUpperCase();
    return joinWords(random, words);
}

// hostility: the chance that one name is drawn from the hostile list; `derived` holds names the
// generated code makes of other items, for the namer to hand out again. A namer is called with the
// names already taken in its map and whether the name should look like an identifier.
function makeNamer(random, hostility, derived = []) {
    const given = [];
    const fresh = (identifier) => {
        const roll = random.int(100);
        if (random.chance(hostility)) return random.pick(HOSTILE);
        if (roll < 20) return random.pick(KEYWORDS);
        if (roll < 30 && given.length > 0) return recase(random, random.pick(given));
        if (roll < 36 && derived.length > 0) return random.pick(derived);
        const words = Array.from({length: random.range(1, 3)}, () => random.pick(WORDS));
        return joinWords(random, words, identifier);
    };
    return (taken = new Set(), identifier = false) => {
        let name = fresh(identifier);
        for (let i = 0; taken.has(name) && i < 20; ++i) name = fresh(identifier) + random.range(2, 99);
        given.push(name);
        return name;
    };
}

function makeValue(random, hostility) {
    if (random.chance(hostility * 2)) return random.pick(VALUES);
    return random.pick(VALUES.slice(0, 6));
}

const PRIMITIVES = ["integer", "number", "boolean", "string"];

// A shape at most `depth` deep, whose references name only `targets`.
function makeShape(random, context, targets, depth) {
    const roll = random.int(depth > 0 ? 100 : 55);
    if (roll < 35 || (roll < 55 && targets.length === 0)) return {kind: "primitive", word: random.pick(PRIMITIVES)};
    if (roll < 55) return {kind: "ref", name: random.pick(targets)};
    if (roll < 65) return {kind: "enum", values: makeValues(random, context)};
    if (roll < 78) return {kind: "list", element: makeShape(random, context, targets, depth - 1)};
    if (roll < 90) return {kind: "optional", inner: makeShape(random, context, targets, depth - 1)};
    const count = random.chance(context.hostility / 4) ? 0 : random.range(1, 3);
    const members = Array.from({length: count}, () => makeShape(random, context, targets, depth - 1));
    return {kind: "union", members};
}

// Repeated values only in hostile documents: they collide once turned into variants. Only those have
// enumerations without values, too.
function makeValues(random, context) {
    const count = random.chance(context.hostility / 4) ? 0 : random.range(1, 4);
    const values = Array.from({length: count}, () => makeValue(random, context.hostility));
    return random.chance(context.hostility) ? values : [...new Set(values)];
}

function makeDefault(random, context) {
    const roll = random.int(5);
    if (roll === 0) return random.range(-5, 100);
    if (roll === 1) return random.range(0, 99) + 0.5;
    if (roll === 2) return random.chance(0.5);
    if (roll === 3) return null;
    return makeValue(random, context.hostility);
}

function makeField(random, context, taken) {
    const field = {name: context.name(taken), shape: makeShape(random, context, context.allTypes, 3), required: true};
    taken.add(field.name);
    if (random.chance(0.35)) field.required = false;
    if (random.chance(0.15)) field.default = makeDefault(random, context);
    return field;
}

function makeBody(random, context, kind, earlier) {
    if (kind === "enum") return {kind, values: makeValues(random, context)};
    if (kind !== "struct") {
        // Lists and aliases refer to structs or to earlier types only: a cycle must pass through a struct.
        const targets = [...context.structs, ...earlier.filter((name) => !context.structs.includes(name))];
        const shape = makeShape(random, context, targets, 2);
        return kind === "list" ? {kind, element: shape} : {kind, target: shape};
    }
    const taken = new Set();
    return {kind, fields: Array.from({length: random.range(0, 5)}, () => makeField(random, context, taken))};
}

function makeTypes(random, context) {
    const taken = new Set();
    const planned = Array.from({length: random.range(1, 6)}, (_, i) => {
        const name = context.name(taken, true);
        taken.add(name);
        const kind = i === 0 ? "struct" : random.pick(["struct", "struct", "struct", "list", "enum", "alias"]);
        return {name, kind};
    });
    context.allTypes = planned.map((t) => t.name);
    context.structs = planned.filter((t) => t.kind === "struct").map((t) => t.name);
    const earlier = (i) => context.allTypes.slice(0, i);
    return planned.map((t, i) => ({name: t.name, body: makeBody(random, context, t.kind, earlier(i))}));
}

function makeContexts(random, context) {
    const taken = new Set();
    return Array.from({length: random.range(0, 3)}, () => {
        const name = context.name(taken);
        taken.add(name);
        const paramNames = new Set();
        const params = Array.from({length: random.range(0, 3)}, () => {
            const param = {name: context.name(paramNames), type: random.pick(PRIMITIVES), required: random.chance(0.5)};
            paramNames.add(param.name);
            if (random.chance(0.2)) param.sharedBy = [context.name()];
            return param;
        });
        return {name, params, functions: []};
    });
}

function makeFunction(random, context, groups) {
    const fn = {name: context.name(), camel: context.name(new Set(), true), output: random.pick(context.allTypes)};
    fn.outputNullable = random.chance(0.3);
    if (random.chance(0.5)) {
        fn.hasInput = true;
        if (random.chance(0.9)) fn.input = random.pick(context.structs);
    } else if (random.chance(0.1)) {
        fn.input = random.pick(context.structs);
    }
    if (random.chance(0.3)) fn.transport = random.pick(["http", "websocket", "both"]);
    if (groups.length > 0 && random.chance(0.45)) {
        fn.context = random.pick(groups).name;
        groups.find((g) => g.name === fn.context).functions.push(fn.name);
    }
    if (random.chance(0.15)) {
        fn.isForm = true;
        if (random.chance(0.7)) fn.formName = context.name();
        if (random.chance(0.5)) fn.formRole = random.pick(["create", "update", "edit"]);
    }
    fn.affects = groups.length > 0 && random.chance(0.35) ? [random.pick(groups).name] : [];
    fn.merge = random.chance(0.1) ? [context.name()] : [];
    return fn;
}

function makeChannel(random, context) {
    const channel = {name: context.name(), pascalName: context.name(new Set(), true)};
    for (const slot of ["params", "reactMessage", "djangoMessage"]) {
        if (random.chance(0.5)) channel[slot] = random.pick(context.allTypes);
    }
    return channel;
}

const pascal = (name) => name.split(/[-._]/).filter(Boolean).map((p) => p[0].toUpperCase() + p.slice(1)).join("");

// What the TypeScript, Python and Rust output names after one context group.
function derivedNames(group) {
    const p = pascal(group);
    return [`${p}ContextData`, `${p}ContextParams`, `${p}Context`, `${p}Ctx`, `use${p}Context`, `fetch${p}Context`];
}

// Where one reference can point: a field's shape, a function's output, group or affected group, a
// channel's type. Returns false when the document has no such place.
function danglingSlots(types, functions, channels) {
    const fields = types.flatMap((t) => (t.body.kind === "struct" ? t.body.fields : []));
    return [
        ...fields.map((field) => (name) => { field.shape = {kind: "list", element: {kind: "ref", name}}; }),
        ...functions.flatMap((fn) => [
            (name) => { fn.output = name; },
            (name) => { fn.context = name; },
            (name) => { fn.affects = [...fn.affects, name]; },
        ]),
        ...channels.map((channel) => (name) => { channel.reactMessage = name; }),
    ];
}

// Drawn after everything else, so that the documents without one stay those of earlier runs.
function addDanglingReference(random, context, model) {
    const slots = danglingSlots(model.types, model.functions, model.channels);
    if (slots.length === 0 || !random.chance(0.1)) return null;
    const declared = new Set([...model.types.map((t) => t.name), ...model.contexts.map((g) => g.name)]);
    let name = context.name(declared, true);
    while (declared.has(name)) name += "Missing";
    random.pick(slots)(name);
    return name;
}

// hostility per document: most documents stay tame enough to reach the compilers. `undeclared` is the
// name of the one reference the IR does not declare, or null.
export function generateIr(seed) {
    const random = makeRandom(seed);
    const hostility = random.pick([0, 0, 0, 0.02, 0.05, 0.15, 0.4]);
    const context = {hostility};
    const derived = [];
    context.name = makeNamer(random, hostility, derived);
    const contexts = makeContexts(random, context);
    derived.push(...contexts.flatMap((group) => derivedNames(group.name)));
    const types = makeTypes(random, context);
    const functions = Array.from({length: random.range(0, 6)}, () => makeFunction(random, context, contexts));
    const channels = Array.from({length: random.range(0, 2)}, () => makeChannel(random, context));
    const model = {types, contexts, functions, channels};
    const undeclared = addDanglingReference(random, context, model);
    return {text: writeDocument(model), undeclared};
}

const ESCAPES = {"\"": "\\\"", "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"};

function kdlString(text) {
    const body = [...text].map((c) => {
        if (ESCAPES[c]) return ESCAPES[c];
        const code = c.codePointAt(0);
        return code < 0x20 || code === 0x7f ? `\\u{${code.toString(16)}}` : c;
    });
    return `"${body.join("")}"`;
}

function kdlValue(value) {
    if (value === null) return "#null";
    if (typeof value === "boolean") return value ? "#true" : "#false";
    if (typeof value === "number") return Number.isInteger(value) ? String(value) : value.toFixed(1);
    return kdlString(value);
}

function writeShape(shape, indent) {
    const pad = "    ".repeat(indent);
    if (shape.kind === "primitive") return `${pad}primitive ${shape.word}\n`;
    if (shape.kind === "ref") return `${pad}ref ${kdlString(shape.name)}\n`;
    if (shape.kind === "enum") return `${pad}enum ${shape.values.map(kdlString).join(" ")}\n`;
    const children = {list: [shape.element], optional: [shape.inner], union: shape.members}[shape.kind];
    return `${pad}${shape.kind} {\n${children.map((c) => writeShape(c, indent + 1)).join("")}${pad}}\n`;
}

function writeField(field) {
    let props = field.required ? "" : " required=#false";
    if ("default" in field) props += ` default=${kdlValue(field.default)}`;
    return `        field ${kdlString(field.name)}${props} {\n${writeShape(field.shape, 3)}        }\n`;
}

function writeType({name, body}) {
    let inner;
    if (body.kind === "struct") inner = `    struct {\n${body.fields.map(writeField).join("")}    }\n`;
    else if (body.kind === "enum") inner = `    enum ${body.values.map(kdlString).join(" ")}\n`;
    else inner = `    ${body.kind} {\n${writeShape(body.kind === "list" ? body.element : body.target, 2)}    }\n`;
    return `type ${kdlString(name)} {\n${inner}}\n`;
}

function writeContext({name, params, functions}) {
    const lines = functions.map((f) => `    function ${kdlString(f)}\n`);
    for (const p of params) {
        const shared = (p.sharedBy ?? []).map((s) => `        shared-by ${kdlString(s)}\n`).join("");
        const required = `        required ${kdlValue(p.required)}\n`;
        lines.push(`    param ${kdlString(p.name)} {\n        type ${p.type}\n${required}${shared}    }\n`);
    }
    return `context ${kdlString(name)} {\n${lines.join("")}}\n`;
}

const FUNCTION_CHILDREN = [["camel", "camel"], ["input", "input"], ["has-input", "hasInput"], ["output", "output"],
    ["output-nullable", "outputNullable"], ["transport", "transport"], ["context", "context"], ["is-form", "isForm"],
    ["form-name", "formName"], ["form-role", "formRole"]];

function writeFunction(fn) {
    const lines = FUNCTION_CHILDREN.filter(([, key]) => fn[key] !== undefined)
        .map(([child, key]) => `    ${child} ${kdlValue(fn[key])}\n`);
    for (const a of fn.affects) lines.push(`    affects ${kdlString(a)}\n`);
    for (const m of fn.merge) lines.push(`    merge ${kdlString(m)}\n`);
    return `function ${kdlString(fn.name)} {\n${lines.join("")}}\n`;
}

function writeChannel(channel) {
    const slots = [["pascal-name", "pascalName"], ["params", "params"], ["react-message", "reactMessage"],
        ["django-message", "djangoMessage"]];
    const lines = slots.filter(([, key]) => channel[key] !== undefined)
        .map(([child, key]) => `    ${child} ${kdlString(channel[key])}\n`);
    return `channel ${kdlString(channel.name)} {\n${lines.join("")}}\n`;
}

function writeDocument({types, contexts, functions, channels}) {
    return [...types.map(writeType), ...contexts.map(writeContext), ...functions.map(writeFunction),
        ...channels.map(writeChannel)].join("");
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const seed = Number(process.argv[process.argv.indexOf("--seed") + 1]);
    process.stdout.write(generateIr(seed).text);
}
