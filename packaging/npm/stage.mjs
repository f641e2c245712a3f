// Lays out the npm packages of one version for `npm pack`: the main package with its optional dependency on
// each platform package at that exact version, and one package per built platform carrying its binary.
// Usage: node stage.mjs VERSION OUT_DIR PLATFORM=BINARY...   (PLATFORM as linux-x64)
import { chmodSync, copyFileSync, cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const { PLATFORMS } = createRequire(import.meta.url)('./zolva-generate/lib/index.js')

function writeJson(file, value) {
    writeFileSync(file, JSON.stringify(value, null, 2) + '\n')
}

function stageMain(version, out, built) {
    const folder = join(out, 'zolva-generate')
    cpSync(join(here, 'zolva-generate'), folder, { recursive: true })
    const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'))
    const optionalDependencies = Object.fromEntries(built.map((platform) => [platform.package, version]))
    writeJson(join(folder, 'package.json'), { ...manifest, version, optionalDependencies })
}

function stagePlatform(version, out, platform, binary) {
    const folder = join(out, platform.key)
    mkdirSync(dirname(join(folder, platform.binary)), { recursive: true })
    copyFileSync(binary, join(folder, platform.binary))
    chmodSync(join(folder, platform.binary), 0o755)
    writeJson(join(folder, 'package.json'), {
        name: platform.package,
        version,
        description: `The zolva-generate binary for ${platform.key}, run by the zolva-generate package`,
        os: [platform.os],
        cpu: [platform.cpu],
        files: ['bin/'],
        preferUnplugged: true,
    })
}

const [version, out, ...binaries] = process.argv.slice(2)
const given = new Map(
    binaries.map((argument) => {
        const split = argument.indexOf('=')
        return [argument.slice(0, split), argument.slice(split + 1)]
    }),
)
const built = PLATFORMS.filter((platform) => platform.built)
for (const platform of built) {
    if (!given.has(platform.key)) throw new Error(`no binary given for ${platform.key}`)
    stagePlatform(version, out, platform, given.get(platform.key))
}
stageMain(version, out, built)
