'use strict'
// Drives the generated React module in a real React and a DOM: server rendering and hydration, mounted
// providers whose parameters change, StrictMode's double effects, and a mutation hook's state.
const { test, beforeEach, afterEach, after } = require('node:test')
const assert = require('node:assert/strict')
const { Window } = require('happy-dom')

// React DOM looks for a DOM when it loads.
const dom = new Window()
for (const name of ['window', 'document', 'navigator'])
    Object.defineProperty(globalThis, name, { value: name === 'window' ? dom : dom[name], configurable: true })
globalThis.IS_REACT_ACT_ENVIRONMENT = true

const React = require('react')
const { renderToString } = require('react-dom/server')
const { createRoot, hydrateRoot } = require('react-dom/client')
const runtime = require('@zolva/base')
const generated = require('./react.js')

const h = React.createElement
const act = React.act

// React reports misuse of hooks, hydration mismatches and uncached snapshots on the console.
let reported
const consoleError = console.error
beforeEach(() => {
    runtime.reset()
    reported = []
    console.error = (...args) => reported.push(args.map(String).join(' '))
})
afterEach(() => {
    console.error = consoleError
    delete window.__ZOLVA_SSR_DATA__
    document.body.innerHTML = ''
    assert.deepEqual(reported, [])
    assert.deepEqual(runtime.log.misuse, [])
})
after(() => dom.happyDOM.close())

function Show({ value }) {
    return h('span', null, JSON.stringify(value))
}

function ValueOf({ hook }) {
    return h(Show, { value: hook() })
}

function mount(element) {
    const container = document.createElement('div')
    document.body.appendChild(container)
    const root = createRoot(container)
    act(() => root.render(element))
    return {
        text: () => container.textContent,
        update: (next) => act(() => root.render(next)),
        unmount: () => act(() => root.unmount()),
    }
}

async function settle(fetch, data) {
    await act(async () => fetch.resolve(data))
}

const liveParams = () => runtime.live().map((r) => [r.name, r.params])

test('the server render shows the global group from the server-rendered data and leaves nothing live', () => {
    window.__ZOLVA_SSR_DATA__ = { current_user: { id: 1, name: 'Ada' } }
    const html = renderToString(h(generated.ZolvaContext, { baseUrl: '/api' }, h(ValueOf, { hook: generated.useCurrentUser })))
    assert.equal(html, '<span>{&quot;id&quot;:1,&quot;name&quot;:&quot;Ada&quot;}</span>')
    assert.deepEqual(runtime.log.configured, [{ baseUrl: '/api' }])
    assert.deepEqual(runtime.log.registrations.map((r) => [r.name, r.params, r.initialData]), [
        ['global', {}, { current_user: { id: 1, name: 'Ada' } }],
    ])
    assert.deepEqual(runtime.live(), [])
    assert.deepEqual(runtime.log.fetches, [])
})

test('a server-rendered group provider shows what the registry holds for its parameters', () => {
    runtime.seed('todo_list', { list_todos: { items: [], next: 2 } })
    const probe = h(React.Fragment, null, h(ValueOf, { hook: generated.useListTodos }), h(ValueOf, { hook: generated.useTodoStats }))
    const html = renderToString(h(generated.TodoListContext, { owner: 7, done: true }, probe))
    assert.equal(html, '<span>{&quot;items&quot;:[],&quot;next&quot;:2}</span><span>null</span>')
    assert.deepEqual(runtime.log.registrations.map((r) => [r.name, r.params]), [['todo_list', { owner: 7, done: true }]])
    assert.deepEqual(runtime.live(), [])
    assert.deepEqual(runtime.log.configured, [])
})

test('hydration starts from the server-rendered data: no mismatch, no fetch, one registration live', async () => {
    window.__ZOLVA_SSR_DATA__ = { current_user: { id: 1, name: 'Ada' } }
    const app = h(generated.ZolvaContext, null, h(ValueOf, { hook: generated.useCurrentUser }))
    const html = renderToString(app)
    const container = document.createElement('div')
    container.innerHTML = html
    document.body.appendChild(container)
    const rendered = container.firstChild
    const recovered = []
    let root
    await act(async () => {
        root = hydrateRoot(container, app, { onRecoverableError: (error) => recovered.push(error.message) })
    })
    assert.deepEqual(recovered, [])
    assert.equal(container.firstChild, rendered, 'the server-rendered node is kept')
    assert.equal(container.textContent, '{"id":1,"name":"Ada"}')
    assert.deepEqual(runtime.log.fetches, [])
    assert.deepEqual(liveParams(), [['global', {}]])
    assert.deepEqual(runtime.live()[0].initialData, { current_user: { id: 1, name: 'Ada' } })
    await act(async () => root.unmount())
    assert.deepEqual(runtime.live(), [])
})

test('a state hook outside its provider names the provider it needs', () => {
    assert.throws(() => renderToString(h(ValueOf, { hook: generated.useTodoListContext })), {
        message: 'useTodoListContext requires <TodoListContext>',
    })
})

test('a mounted provider fetches once with its parameters, shows the answer and ends on unmount', async () => {
    const app = mount(h(generated.TodoListContext, { owner: 3 }, h(ValueOf, { hook: generated.useTodoStats })))
    assert.deepEqual(runtime.log.fetches.map((f) => [f.name, f.params]), [['todo_list', { owner: 3 }]])
    assert.deepEqual(liveParams(), [['todo_list', { owner: 3 }]])
    assert.equal(app.text(), 'null')
    await settle(runtime.log.fetches[0], { todo_stats: { open: 3, closed: 1 } })
    assert.equal(app.text(), '{"open":3,"closed":1}')
    app.unmount()
    assert.deepEqual(runtime.live(), [])
})

test('new parameters end the old registration, fetch for the new ones and never show the old data', async () => {
    const tree = (owner) => h(generated.TodoListContext, { owner }, h(ValueOf, { hook: generated.useTodoStats }))
    const app = mount(tree(1))
    await settle(runtime.log.fetches[0], { todo_stats: { open: 1, closed: 0 } })
    assert.equal(app.text(), '{"open":1,"closed":0}')

    app.update(tree(2))
    assert.deepEqual(liveParams(), [['todo_list', { owner: 2 }]])
    assert.deepEqual(runtime.log.fetches.map((f) => f.params), [{ owner: 1 }, { owner: 2 }])
    assert.equal(app.text(), 'null')
    await settle(runtime.log.fetches[1], { todo_stats: { open: 2, closed: 5 } })
    assert.equal(app.text(), '{"open":2,"closed":5}')

    app.update(tree(3))
    app.update(tree(4))
    await settle(runtime.log.fetches[2], { todo_stats: { open: 3, closed: 0 } })
    assert.equal(app.text(), 'null', 'a late answer for parameters left behind is not shown')
    await settle(runtime.log.fetches[3], { todo_stats: { open: 4, closed: 0 } })
    assert.equal(app.text(), '{"open":4,"closed":0}')
    assert.deepEqual(liveParams(), [['todo_list', { owner: 4 }]])
    app.unmount()
    assert.deepEqual(runtime.live(), [])
})

test('the same values in a new object, in another order, keep the registration', async () => {
    const tree = (params) => h(generated.TodoListContext, params, h(ValueOf, { hook: generated.useTodoStats }))
    const app = mount(tree({ owner: 5, done: true }))
    await settle(runtime.log.fetches[0], { todo_stats: { open: 5, closed: 0 } })
    const registrations = runtime.log.registrations.length
    app.update(tree({ done: true, owner: 5 }))
    app.update(tree({ owner: 5, done: true }))
    assert.equal(runtime.log.registrations.length, registrations)
    assert.equal(runtime.log.fetches.length, 1)
    assert.equal(app.text(), '{"open":5,"closed":0}')
    app.unmount()
    assert.deepEqual(runtime.live(), [])
})

test('under StrictMode one registration is live after mount, none after unmount', async () => {
    const app = mount(h(React.StrictMode, null, h(generated.TodoListContext, { owner: 8 }, h(ValueOf, { hook: generated.useTodoStats }))))
    assert.deepEqual(liveParams(), [['todo_list', { owner: 8 }]])
    for (const fetch of runtime.log.fetches) await settle(fetch, { todo_stats: { open: 8, closed: 8 } })
    assert.equal(app.text(), '{"open":8,"closed":8}')
    app.unmount()
    assert.deepEqual(runtime.live(), [])
})

function mountMutation(hook) {
    const seen = { current: null }
    function Probe() {
        seen.current = hook()
        return null
    }
    mount(h(Probe))
    return seen
}

test('a mutation hook is pending while its call runs and clears on success', async () => {
    const hook = mountMutation(generated.useCreateTodo)
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, null)
    let result
    await act(async () => {
        result = hook.current.mutate({ title: 'write tests' })
    })
    assert.equal(hook.current.isPending, true)
    assert.deepEqual(runtime.log.calls.map((c) => [c.name, c.args]), [['create_todo', { title: 'write tests' }]])
    await act(async () => {
        runtime.log.calls[0].resolve({ id: 9 })
        assert.deepEqual(await result, { id: 9 })
    })
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, null)
})

test('a mutation hook keeps the error of a failed call and passes it on', async () => {
    const hook = mountMutation(generated.usePing)
    let result
    await act(async () => {
        result = hook.current.mutate()
    })
    assert.equal(hook.current.isPending, true)
    assert.deepEqual(runtime.log.calls.map((c) => [c.name, c.args]), [['ping', {}]])
    const failure = new runtime.ZolvaError('backend unreachable')
    await act(async () => {
        runtime.log.calls[0].reject(failure)
        await assert.rejects(result, failure)
    })
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, failure)
    await act(async () => {
        result = hook.current.mutate()
    })
    assert.equal(hook.current.error, null, 'a new call clears the last error')
    await act(async () => {
        runtime.log.calls[1].resolve('pong')
        await result
    })
})
