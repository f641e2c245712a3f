// What a React Server Components bundler makes of a client module (one that opens with 'use client')
// that server code imports: each of its exports becomes a client reference, a function that throws when
// the server calls it, and nothing of the module runs on the server.
import ts from 'typescript'

function isClientModule(file) {
    for (const statement of file.statements) {
        if (!ts.isExpressionStatement(statement) || !ts.isStringLiteral(statement.expression)) return false
        if (statement.expression.text === 'use client') return true
    }
    return false
}

const hasModifier = (statement, kind) => statement.modifiers?.some((modifier) => modifier.kind === kind) ?? false

function exportNames(file) {
    return file.statements.flatMap((statement) => {
        if (ts.isExportDeclaration(statement)) {
            if (!statement.exportClause) throw new Error(`export * in the client module ${file.fileName}`)
            return statement.exportClause.elements.map((element) => element.name.text)
        }
        if (ts.isExportAssignment(statement)) return ['default']
        if (!hasModifier(statement, ts.SyntaxKind.ExportKeyword)) return []
        if (ts.isVariableStatement(statement))
            return statement.declarationList.declarations.map((declaration) => declaration.name.text)
        return [hasModifier(statement, ts.SyntaxKind.DefaultKeyword) ? 'default' : statement.name.text]
    })
}

function references(url, names) {
    const exports = names.map((name) =>
        name === 'default' ? "export default reference('default')" : `export const ${name} = reference('${name}')`,
    )
    return [
        'const reference = (name) =>',
        '    Object.defineProperties(',
        '        function () {',
        '            throw new Error(`Attempted to call ${name}() from the server but ${name} is on the client`)',
        '        },',
        `        { $$typeof: { value: Symbol.for('react.client.reference') }, $$id: { value: '${url}#' + name } },`,
        '    )',
        ...exports,
    ].join('\n')
}

export async function load(url, context, nextLoad) {
    const loaded = await nextLoad(url, context)
    if (loaded.format !== 'module') return loaded
    const text = typeof loaded.source === 'string' ? loaded.source : new TextDecoder().decode(loaded.source)
    const file = ts.createSourceFile(url, text, ts.ScriptTarget.Latest)
    if (!isClientModule(file)) return loaded
    return { format: 'module', source: references(url, exportNames(file)), shortCircuit: true }
}
