// A bundle that takes one call from the generated barrel holds what the call's own module gives it and
// nothing more: the React module's group contexts, marked free of side effects, are left out. Bundled by
// the pinned Vite, with React external (an app's bundle holds it anyway).
// Usage: node tree_shaking.mjs <folder holding the output in out/> <project source dir>
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { build } from 'vite'

const [work, root] = process.argv.slice(2)

// The bundle's code without the comments that name each module's path.
async function bundle(name, module) {
    const entry = join(work, name, 'entry.ts')
    mkdirSync(join(work, name))
    writeFileSync(entry, `import { callPing } from '${module}'\n\nconsole.log(callPing)\n`)
    const [result] = await build({
        configFile: false,
        logLevel: 'error',
        root: work,
        resolve: { alias: { '@zolva/base': join(root, 'tests/ecosystem/typescript/stubs/zolva-base/index.js') } },
        build: {
            write: false,
            minify: false,
            lib: { entry, formats: ['es'], fileName: name },
            rollupOptions: { external: [/^react($|\/)/], treeshake: { moduleSideEffects: 'no-external' } },
        },
    })
    return result.output[0].code.replace(/^\/\/ .*\n/gm, '')
}

test('one call taken from the barrel bundles as the call taken from its module, without the groups', async () => {
    const barrel = await bundle('barrel', '../out/index')
    const direct = await bundle('direct', '../out/functions/ping')
    assert.doesNotMatch(barrel, /createContext/)
    assert.equal(barrel, direct)
})
