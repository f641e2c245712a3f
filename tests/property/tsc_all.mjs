// Type-checks one TypeScript project and prints every diagnostic as tsc does ("file(line,col): error
// TSn: message"), semantic ones included: tsc itself stops at syntax errors, in any file, and would
// hide what is wrong with every other case of the batch.
//
//   node tsc_all.mjs ROOT TSCONFIG      (ROOT holds node_modules/typescript)
import {createRequire} from "node:module";
import {dirname, join, relative} from "node:path";

const [root, configPath] = process.argv.slice(2);
const ts = createRequire(join(root, "package.json"))("typescript");

const read = ts.readConfigFile(configPath, ts.sys.readFile);
if (read.error) throw new Error(ts.flattenDiagnosticMessageText(read.error.messageText, "\n"));
const config = ts.parseJsonConfigFileContent(read.config, ts.sys, dirname(configPath));
const program = ts.createProgram({rootNames: config.fileNames, options: config.options});

let errors = 0;
for (const d of ts.getPreEmitDiagnostics(program)) {
    if (d.category !== ts.DiagnosticCategory.Error) continue;
    ++errors;
    const message = ts.flattenDiagnosticMessageText(d.messageText, " ");
    if (!d.file) {
        console.log(`error TS${d.code}: ${message}`);
        continue;
    }
    const {line, character} = d.file.getLineAndCharacterOfPosition(d.start ?? 0);
    const file = relative(dirname(configPath), d.file.fileName);
    console.log(`${file}(${line + 1},${character + 1}): error TS${d.code}: ${message}`);
}
process.exit(errors === 0 ? 0 : 1);
