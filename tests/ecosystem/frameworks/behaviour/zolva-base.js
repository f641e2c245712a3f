'use strict'
// In-memory stand-in of the runtime package for the behaviour tests. It records what generated code
// passes in, serves group data the test seeds, answers fetches with the data the test set for the group
// or else holds them until the test settles them, holds calls likewise, counts the registrations still
// live and notes every use of a handle after its `unregister`.

class ZolvaError extends Error {}

const log = { registrations: [], fetches: [], calls: [], configured: [], misuse: [] }
const seeded = new Map()
const answers = new Map()

function reset() {
    for (const list of Object.values(log)) list.length = 0
    seeded.clear()
    answers.clear()
}

function live() {
    return log.registrations.filter((registration) => registration.active)
}

function registerContext(name, params, fetchFn, initialData) {
    const initial = initialData !== undefined ? initialData : seeded.get(name)
    let state = { data: initial ?? null, status: initial === undefined ? 'idle' : 'success', error: null }
    const listeners = new Set()
    const update = (next) => {
        state = next
        for (const listener of listeners) listener()
    }
    const registration = { name, params, initialData, active: true }
    log.registrations.push(registration)
    // Every use of the handle, and of what it hands out, must come before its registration ends.
    const guard = (what, use) => (...args) => {
        if (!registration.active) log.misuse.push(`${what} of ${name} ${JSON.stringify(params)} after unregister`)
        return use(...args)
    }
    return {
        getState: guard('getState', () => state),
        subscribe: guard('subscribe', (listener) => {
            listeners.add(listener)
            return guard('unsubscribe', () => listeners.delete(listener))
        }),
        refetch: guard('refetch', async () => {
            update({ ...state, status: 'loading' })
            try {
                const data = await fetchFn()
                update({ data, status: 'success', error: null })
            } catch (error) {
                update({ data: state.data, status: 'error', error })
            }
        }),
        unregister: guard('unregister', () => {
            registration.active = false
        }),
    }
}

// The settling functions are not enumerable, so a fetch compares equal to { name, params }.
function zolvaFetch(name, params) {
    return new Promise((resolve, reject) => {
        const fetch = { name, params }
        Object.defineProperties(fetch, { resolve: { value: resolve }, reject: { value: reject } })
        log.fetches.push(fetch)
        if (answers.has(name)) resolve(answers.get(name))
    })
}

function zolvaCall(name, args) {
    return new Promise((resolve, reject) => log.calls.push({ name, args, resolve, reject }))
}

function configure(options) {
    log.configured.push(options)
}

async function initSession() {}

module.exports = {
    ZolvaError,
    configure,
    initSession,
    registerContext,
    zolvaCall,
    zolvaFetch,
    // For the test only.
    log,
    live,
    reset,
    seed: (name, data) => seeded.set(name, data),
    answer: (name, data) => answers.set(name, data),
}

// For the tests that check subscriptions end: from the call on, each registration also counts the live
// subscriptions taken on its handle, in `subscriptions`.
function countSubscriptions() {
    const register = registerContext
    module.exports.registerContext = (name, params, fetchFn, initialData) => {
        const handle = register(name, params, fetchFn, initialData)
        const registration = log.registrations[log.registrations.length - 1]
        registration.subscriptions = 0
        const subscribe = (listener) => {
            const unsubscribe = handle.subscribe(listener)
            registration.subscriptions += 1
            let live = true
            return () => {
                if (live) registration.subscriptions -= 1
                live = false
                return unsubscribe()
            }
        }
        return { ...handle, subscribe }
    }
}

module.exports.countSubscriptions = countSubscriptions
