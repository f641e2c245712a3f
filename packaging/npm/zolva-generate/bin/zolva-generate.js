#!/usr/bin/env node
'use strict'
// Runs the platform's zolva-generate binary with this command's arguments and ends as it ended.
const { spawnSync } = require('node:child_process')
const { constants } = require('node:os')
const { findBinary } = require('../lib/index.js')

const FORWARDED_SIGNALS = ['SIGINT', 'SIGTERM']

function endAsSignalled(signal) {
    process.kill(process.pid, signal)
    // Still here: the signal is one node handles itself.
    process.exit(128 + constants.signals[signal])
}

function main() {
    const found = findBinary()
    if (found.problem) {
        process.stderr.write(found.problem)
        process.exit(1)
    }
    // Ctrl-C and a signal to the process group reach the binary as well, which ends its run cleanly (a
    // watch ends with status 0): the launcher waits for it instead of dying first.
    const wait = () => {}
    for (const signal of FORWARDED_SIGNALS) process.on(signal, wait)
    const result = spawnSync(found.path, process.argv.slice(2), { stdio: 'inherit' })
    for (const signal of FORWARDED_SIGNALS) process.off(signal, wait)
    if (result.error) {
        process.stderr.write(`zolva-generate: cannot run ${found.path}: ${result.error.message}\n`)
        process.exit(1)
    }
    if (result.signal) endAsSignalled(result.signal)
    process.exit(result.status)
}

main()
