// The npm launcher: which binary it finds, the message when there is none, and that it ends as the binary
// ended.
import assert from 'node:assert/strict'
import { spawnSync } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { after, test } from 'node:test'
import { fileURLToPath } from 'node:url'

const main = join(dirname(fileURLToPath(import.meta.url)), '../../packaging/npm/zolva-generate')
const require = createRequire(import.meta.url)
const { findBinary } = require(join(main, 'lib/index.js'))
const launcher = join(main, 'bin/zolva-generate.js')
const work = mkdtempSync(join(tmpdir(), 'zolva-launcher-'))
after(() => rmSync(work, { recursive: true, force: true }))

// A project folder whose node_modules holds the named platform packages.
function project(name, packages) {
    const folder = join(work, name)
    for (const key of packages) {
        const bin = join(folder, 'node_modules/@zolva-generate', key, 'bin')
        mkdirSync(bin, { recursive: true })
        writeFileSync(join(bin, '..', 'package.json'), JSON.stringify({ name: `@zolva-generate/${key}` }))
        writeFileSync(join(bin, 'zolva-generate'), '')
    }
    mkdirSync(folder, { recursive: true })
    return { folder, resolve: (request) => require.resolve(request, { paths: [folder] }) }
}

function script(name, body) {
    const path = join(work, name)
    writeFileSync(path, `#!/bin/sh\n${body}\n`)
    chmodSync(path, 0o755)
    return path
}

const OPTIONAL_LEFT_OUT =
    "Usually the install left optional dependencies out (npm's --omit=optional or --no-optional, yarn's " +
    "--ignore-optional, pnpm's --no-optional): install again without that setting. A node_modules folder " +
    'or a lock file made on another platform leaves it out too: install again on this machine.\n'
const SET_VARIABLE = 'Or set ZOLVA_GENERATE_BINARY to the path of a zolva-generate binary.\n'
const BUILD_FROM_SOURCE =
    "Build zolva-generate from source and set ZOLVA_GENERATE_BINARY to the binary's path.\n"

const cases = [
    {
        name: 'the platform package is installed',
        platform: 'linux',
        arch: 'x64',
        packages: ['linux-x64'],
        found: 'node_modules/@zolva-generate/linux-x64/bin/zolva-generate',
    },
    {
        name: 'the variable names the binary, whatever is installed',
        platform: 'linux',
        arch: 'x64',
        packages: [],
        env: { ZOLVA_GENERATE_BINARY: '/opt/zolva/zolva-generate' },
        found: '/opt/zolva/zolva-generate',
    },
    {
        name: 'the arm64 package on arm64',
        platform: 'linux',
        arch: 'arm64',
        packages: ['linux-x64', 'linux-arm64'],
        found: 'node_modules/@zolva-generate/linux-arm64/bin/zolva-generate',
    },
    {
        name: 'optional dependencies left out',
        platform: 'linux',
        arch: 'x64',
        packages: [],
        problem:
            'zolva-generate: the binary for linux-x64 is missing: @zolva-generate/linux-x64, an optional ' +
            'dependency of zolva-generate, is not installed.\n' +
            OPTIONAL_LEFT_OUT +
            SET_VARIABLE,
    },
    {
        name: 'node_modules from another platform',
        platform: 'linux',
        arch: 'x64',
        packages: ['linux-arm64'],
        problem:
            'zolva-generate: the binary for linux-x64 is missing: @zolva-generate/linux-x64, an optional ' +
            'dependency of zolva-generate, is not installed.\n' +
            'node_modules holds @zolva-generate/linux-arm64 (for linux-arm64) instead: it was installed on ' +
            'another platform and copied here. Install again on this machine.\n' +
            SET_VARIABLE,
    },
    {
        name: 'a platform named for later',
        platform: 'darwin',
        arch: 'arm64',
        packages: ['linux-x64'],
        problem:
            'zolva-generate: there is no build for darwin-arm64 yet (@zolva-generate/darwin-arm64 is not ' +
            'published); the packages carry binaries for linux-x64 and linux-arm64.\n' +
            BUILD_FROM_SOURCE,
    },
    {
        name: 'Windows',
        platform: 'win32',
        arch: 'x64',
        packages: [],
        problem:
            'zolva-generate: there is no build for win32-x64 yet (@zolva-generate/win32-x64 is not ' +
            'published); the packages carry binaries for linux-x64 and linux-arm64.\n' +
            BUILD_FROM_SOURCE,
    },
    {
        name: 'a platform never named',
        platform: 'freebsd',
        arch: 'x64',
        packages: [],
        problem:
            'zolva-generate: there is no build for freebsd-x64 yet; the packages carry binaries for ' +
            'linux-x64 and linux-arm64.\n' +
            BUILD_FROM_SOURCE,
    },
]

for (const [index, item] of cases.entries()) {
    test(`findBinary: ${item.name}`, () => {
        const { folder, resolve } = project(`case${index}`, item.packages)
        const found = findBinary({ platform: item.platform, arch: item.arch, env: item.env ?? {}, resolve })
        if (item.problem) {
            assert.deepEqual(found, { problem: item.problem })
        } else {
            const expected = item.found.startsWith('/') ? item.found : join(folder, item.found)
            assert.deepEqual(found, { path: expected })
        }
    })
}

function launch(binary, args = []) {
    return spawnSync(process.execPath, [launcher, ...args], {
        env: { ...process.env, ZOLVA_GENERATE_BINARY: binary },
        encoding: 'utf8',
    })
}

test('the launcher passes the arguments and the streams, and ends with the binary status', () => {
    const binary = script('status.sh', 'echo "out $*"; echo "err $1" >&2; exit 3')
    const result = launch(binary, ['--check', 'two words'])
    assert.deepEqual([result.status, result.signal, result.stdout, result.stderr], [
        3,
        null,
        'out --check two words\n',
        'err --check\n',
    ])
})

test('the launcher ends by the signal that ended the binary', () => {
    const result = launch(script('signal.sh', 'kill -TERM $$'))
    assert.deepEqual([result.status, result.signal, result.stderr], [null, 'SIGTERM', ''])
})

test('the launcher waits for the binary to end its run when the group is interrupted', () => {
    const binary = script('trap.sh', "trap 'echo stopped; exit 0' INT; kill -INT 0; sleep 5 & wait")
    const result = spawnSync('setsid', ['--wait', process.execPath, launcher], {
        env: { ...process.env, ZOLVA_GENERATE_BINARY: binary },
        encoding: 'utf8',
    })
    assert.deepEqual([result.status, result.signal, result.stdout], [0, null, 'stopped\n'])
})

test('a binary that cannot be run is reported', () => {
    const missing = join(work, 'no-such-binary')
    const result = launch(missing)
    assert.deepEqual([result.status, result.stderr], [
        1,
        `zolva-generate: cannot run ${missing}: spawnSync ${missing} ENOENT\n`,
    ])
})
