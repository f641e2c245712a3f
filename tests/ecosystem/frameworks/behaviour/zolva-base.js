'use strict'
// In-memory stand-in of the runtime package for the React behaviour test. It records what generated
// code passes in, serves group data the test seeds or answers, and holds calls until the test settles them.

class ZolvaError extends Error {}

const log = { registrations: [], fetches: [], calls: [], configured: [] }
const seeded = new Map()
const answers = new Map()

function reset() {
    for (const list of Object.values(log)) list.length = 0
    seeded.clear()
    answers.clear()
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
    return {
        getState: () => state,
        subscribe: (listener) => {
            listeners.add(listener)
            return () => listeners.delete(listener)
        },
        refetch: async () => {
            update({ ...state, status: 'loading' })
            try {
                update({ data: await fetchFn(), status: 'success', error: null })
            } catch (error) {
                update({ data: state.data, status: 'error', error })
            }
        },
        unregister: () => {
            registration.active = false
        },
    }
}

function zolvaFetch(name, params) {
    log.fetches.push({ name, params })
    return Promise.resolve(answers.get(name))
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
