'use strict'
// Drives the generated React module in a real React: server rendering for the providers and value
// hooks, the test renderer for effects, fetches and a mutation hook's state.
const { test, beforeEach } = require('node:test')
const assert = require('node:assert/strict')
const React = require('react')
const { renderToString } = require('react-dom/server')
const TestRenderer = require('react-test-renderer')
const runtime = require('@zolva/base')
const generated = require('./react.js')

const h = React.createElement
globalThis.IS_REACT_ACT_ENVIRONMENT = true

beforeEach(() => runtime.reset())

function Show({ value }) {
    return h('span', null, JSON.stringify(value))
}

function ValueOf({ hook }) {
    return h(Show, { value: hook() })
}

test('the root provider mounts the global group with the server-rendered data', () => {
    globalThis.window = { __ZOLVA_SSR_DATA__: { current_user: { id: 1, name: 'Ada' } } }
    try {
        const html = renderToString(h(generated.ZolvaContext, { baseUrl: '/api' }, h(ValueOf, { hook: generated.useCurrentUser })))
        assert.equal(html, '<span>{&quot;id&quot;:1,&quot;name&quot;:&quot;Ada&quot;}</span>')
    } finally {
        delete globalThis.window
    }
    assert.deepEqual(runtime.log.configured, [{ baseUrl: '/api' }])
    assert.equal(runtime.log.registrations.length, 1)
    assert.equal(runtime.log.registrations[0].name, 'global')
    assert.deepEqual(runtime.log.registrations[0].params, {})
})

test('a group provider registers its parameters and its value hooks read their slots', () => {
    runtime.seed('todo_list', { list_todos: { items: [], next: 2 } })
    const probe = h(React.Fragment, null, h(ValueOf, { hook: generated.useListTodos }), h(ValueOf, { hook: generated.useTodoStats }))
    const html = renderToString(h(generated.TodoListContext, { owner: 7, done: true }, probe))
    assert.equal(html, '<span>{&quot;items&quot;:[],&quot;next&quot;:2}</span><span>null</span>')
    assert.deepEqual(runtime.log.registrations.map((r) => [r.name, r.params]), [['todo_list', { owner: 7, done: true }]])
    assert.deepEqual(runtime.log.configured, [])
})

test('a state hook outside its provider names the provider it needs', () => {
    assert.throws(() => renderToString(h(ValueOf, { hook: generated.useTodoListContext })), {
        message: 'useTodoListContext requires <TodoListContext>',
    })
})

test('a mounted provider fetches once with its parameters and shows the answer', async () => {
    runtime.answer('todo_list', { todo_stats: { open: 3, closed: 1 } })
    let renderer
    await React.act(async () => {
        renderer = TestRenderer.create(h(generated.TodoListContext, { owner: 3 }, h(ValueOf, { hook: generated.useTodoStats })))
    })
    assert.deepEqual(runtime.log.fetches, [{ name: 'todo_list', params: { owner: 3 } }])
    assert.deepEqual(renderer.toJSON().children, ['{"open":3,"closed":1}'])
    await React.act(async () => renderer.unmount())
    assert.equal(runtime.log.registrations[0].active, false)
})

function mountMutation(hook) {
    const seen = { current: null }
    function Probe() {
        seen.current = hook()
        return null
    }
    React.act(() => {
        TestRenderer.create(h(Probe))
    })
    return seen
}

test('a mutation hook is pending while its call runs and clears on success', async () => {
    const hook = mountMutation(generated.useCreateTodo)
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, null)
    let result
    await React.act(async () => {
        result = hook.current.mutate({ title: 'write tests' })
    })
    assert.equal(hook.current.isPending, true)
    assert.deepEqual(runtime.log.calls.map((c) => [c.name, c.args]), [['create_todo', { title: 'write tests' }]])
    await React.act(async () => {
        runtime.log.calls[0].resolve({ id: 9 })
        assert.deepEqual(await result, { id: 9 })
    })
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, null)
})

test('a mutation hook keeps the error of a failed call and passes it on', async () => {
    const hook = mountMutation(generated.usePing)
    let result
    await React.act(async () => {
        result = hook.current.mutate()
    })
    assert.deepEqual(runtime.log.calls.map((c) => [c.name, c.args]), [['ping', {}]])
    const failure = new runtime.ZolvaError('backend unreachable')
    await React.act(async () => {
        runtime.log.calls[0].reject(failure)
        await assert.rejects(result, failure)
    })
    assert.equal(hook.current.isPending, false)
    assert.equal(hook.current.error, failure)
    await React.act(async () => {
        result = hook.current.mutate()
    })
    assert.equal(hook.current.error, null, 'a new call clears the last error')
    await React.act(async () => {
        runtime.log.calls[1].resolve('pong')
        await result
    })
})
