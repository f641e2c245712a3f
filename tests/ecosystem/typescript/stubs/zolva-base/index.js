// In-memory stand-in of the runtime package, an ES module: the behaviour tests load it with require(),
// an app tries its output on it through a bundler alias. It makes no network request. It records what
// generated code passes in, serves group data a test seeds, answers fetches from a table of answers by
// group name and parameters (an app fills it with `answer`) or else holds them until a test settles
// them, holds calls likewise, counts the registrations still live with the subscriptions taken on each,
// and notes every use of a handle after its `unregister`.

export class ZolvaError extends Error {}

export const log = { registrations: [], fetches: [], calls: [], configured: [], misuse: [] }
const seeded = new Map()
// Group name to answers keyed by parameters; the key `any` holds the answer for every parameter value.
const answers = new Map()
const any = Symbol('any parameters')

// Equal parameters give equal keys, whatever the order of their members.
function paramsKey(params) {
    return JSON.stringify(params, (_key, value) =>
        value !== null && typeof value === 'object' && !Array.isArray(value)
            ? Object.fromEntries(Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1)))
            : value,
    )
}

export function reset() {
    for (const list of Object.values(log)) list.length = 0
    seeded.clear()
    answers.clear()
}

export function live() {
    return log.registrations.filter((registration) => registration.active)
}

// What the registry holds for a group before any fetch, whatever its parameters.
export function seed(name, data) {
    seeded.set(name, data)
}

// From now on, zolvaFetch(name, params) answers with `data`: for the parameters given, equal by value,
// or, without them, for any parameters the group has no answer of its own for.
export function answer(name, data, params) {
    if (!answers.has(name)) answers.set(name, new Map())
    answers.get(name).set(params === undefined ? any : paramsKey(params), data)
}

function answerFor(name, params) {
    const table = answers.get(name)
    if (!table) return undefined
    const key = paramsKey(params)
    return table.has(key) ? { data: table.get(key) } : table.has(any) ? { data: table.get(any) } : undefined
}

export function registerContext(name, params, fetchFn, initialData) {
    const initial = initialData !== undefined ? initialData : seeded.get(name)
    let state = { data: initial ?? null, status: initial === undefined ? 'idle' : 'success', error: null }
    const listeners = new Set()
    const update = (next) => {
        state = next
        for (const listener of listeners) listener()
    }
    const registration = { name, params, initialData, active: true, subscriptions: 0 }
    log.registrations.push(registration)
    // Every use of the handle, and of what it hands out, must come before its registration ends.
    const guard =
        (what, use) =>
        (...args) => {
            if (!registration.active)
                log.misuse.push(`${what} of ${name} ${JSON.stringify(params)} after unregister`)
            return use(...args)
        }
    const subscribe = (listener) => {
        listeners.add(listener)
        registration.subscriptions += 1
        let subscribed = true
        return guard('unsubscribe', () => {
            if (subscribed) registration.subscriptions -= 1
            subscribed = false
            listeners.delete(listener)
        })
    }
    return {
        getState: guard('getState', () => state),
        subscribe: guard('subscribe', subscribe),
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
export function zolvaFetch(name, params) {
    return new Promise((resolve, reject) => {
        const fetch = { name, params }
        Object.defineProperties(fetch, { resolve: { value: resolve }, reject: { value: reject } })
        log.fetches.push(fetch)
        const answered = answerFor(name, params)
        if (answered) resolve(answered.data)
    })
}

export function zolvaCall(name, args) {
    return new Promise((resolve, reject) => log.calls.push({ name, args, resolve, reject }))
}

export function configure(options) {
    log.configured.push(options)
}

export async function initSession() {}
