'use strict'
// Where the zolva-generate binary is: the file that ZOLVA_GENERATE_BINARY names, else the one in the package
// for this platform, an optional dependency that package managers install on its own platform only.
const BINARY_VARIABLE = 'ZOLVA_GENERATE_BINARY'

// Every platform a package is published for, and those named for later, so that the message can tell a
// platform without a build from a package that was left out.
const PLATFORMS = [
    { key: 'linux-x64', os: 'linux', cpu: 'x64', built: true },
    { key: 'linux-arm64', os: 'linux', cpu: 'arm64', built: true },
    { key: 'darwin-x64', os: 'darwin', cpu: 'x64', built: false },
    { key: 'darwin-arm64', os: 'darwin', cpu: 'arm64', built: false },
    { key: 'win32-x64', os: 'win32', cpu: 'x64', built: false },
    { key: 'win32-arm64', os: 'win32', cpu: 'arm64', built: false },
].map((platform) => ({
    ...platform,
    package: `@zolva-generate/${platform.key}`,
    binary: platform.os === 'win32' ? 'bin/zolva-generate.exe' : 'bin/zolva-generate',
}))

function builtKeys() {
    return PLATFORMS.filter((platform) => platform.built).map((platform) => platform.key).join(' and ')
}

function resolves(resolve, request) {
    try {
        return resolve(request)
    } catch {
        return undefined
    }
}

function noBuild(key, platform) {
    const reserved = platform ? ` (${platform.package} is not published)` : ''
    return (
        `zolva-generate: there is no build for ${key} yet${reserved}; the packages carry binaries for ` +
        `${builtKeys()}.\n` +
        `Build zolva-generate from source and set ${BINARY_VARIABLE} to the binary's path.\n`
    )
}

function missingPackage(platform, resolve) {
    const other = PLATFORMS.find(
        (candidate) => candidate !== platform && resolves(resolve, `${candidate.package}/package.json`),
    )
    const cause = other
        ? `node_modules holds ${other.package} (for ${other.key}) instead: it was installed on another ` +
          'platform and copied here. Install again on this machine.\n'
        : "Usually the install left optional dependencies out (npm's --omit=optional or --no-optional, " +
          "yarn's --ignore-optional, pnpm's --no-optional): install again without that setting. A " +
          'node_modules folder or a lock file made on another platform leaves it out too: install again ' +
          'on this machine.\n'
    return (
        `zolva-generate: the binary for ${platform.key} is missing: ${platform.package}, an optional ` +
        'dependency of zolva-generate, is not installed.\n' +
        cause +
        `Or set ${BINARY_VARIABLE} to the path of a zolva-generate binary.\n`
    )
}

// `{ path }` of the binary, or `{ problem }`: the message that says why there is none.
function findBinary({
    platform = process.platform,
    arch = process.arch,
    env = process.env,
    resolve = require.resolve,
} = {}) {
    if (env[BINARY_VARIABLE]) return { path: env[BINARY_VARIABLE] }
    const key = `${platform}-${arch}`
    const entry = PLATFORMS.find((candidate) => candidate.key === key)
    if (!entry || !entry.built) return { problem: noBuild(key, entry) }
    const found = resolves(resolve, `${entry.package}/${entry.binary}`)
    return found ? { path: found } : { problem: missingPackage(entry, resolve) }
}

// The binary's path, for scripts that run it themselves and skip node's start-up.
function binaryPath() {
    const found = findBinary()
    if (found.problem) throw new Error(found.problem.trimEnd())
    return found.path
}

module.exports = { binaryPath, findBinary, PLATFORMS, BINARY_VARIABLE }
