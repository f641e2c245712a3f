'use strict'
// Drives the generated Svelte stores through svelte/store in a browser's globals: a store registers its
// group when its first subscriber arrives and ends the registration when its last one leaves. And renders
// a component on the server, where there is no window.
const { test, beforeEach, after } = require('node:test')
const assert = require('node:assert/strict')
const { writeFileSync } = require('node:fs')
const { join } = require('node:path')
const { pathToFileURL } = require('node:url')
const { Window } = require('happy-dom')
const { get } = require('svelte/store')
const { compile } = require('svelte/compiler')
const { render } = require('svelte/server')
const runtime = require('@zolva/base')
const generated = require('./index.js')

const window = new Window()
beforeEach(() => {
    runtime.reset()
    globalThis.window = window
})
after(() => window.happyDOM.close())

// Each registration as [name, params, active, live subscriptions].
function registrations() {
    return runtime.log.registrations.map((r) => [r.name, r.params, r.active, r.subscriptions])
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

test('a store registers nothing until it is subscribed to', () => {
    generated.createTodoListContext({ owner: 1 })
    generated.createGlobalContext()
    assert.deepEqual(registrations(), [])
    assert.deepEqual(runtime.log.fetches, [])
})

test('get registers, fetches and ends the registration before it returns', () => {
    const state = get(generated.createGlobalContext())
    assert.deepEqual(state, { data: null, status: 'loading', error: null })
    assert.deepEqual(registrations(), [['global', {}, false, 0]])
    assert.deepEqual(runtime.log.fetches, [{ name: 'global', params: {} }])
})

test('the first subscriber registers, later ones share it, and the last to leave ends it', async () => {
    runtime.answer('todo_list', { todo_stats: { open: 4, closed: 0 } })
    const store = generated.createTodoListContext({ owner: 2, done: false })
    const first = []
    const second = []
    const stopFirst = store.subscribe((state) => first.push(state.status))
    const stopSecond = store.subscribe((state) => second.push(state.status))
    await settle()
    assert.deepEqual(registrations(), [['todo_list', { owner: 2, done: false }, true, 1]])
    assert.deepEqual(runtime.log.fetches, [{ name: 'todo_list', params: { owner: 2, done: false } }])
    assert.deepEqual(get(store).data, { todo_stats: { open: 4, closed: 0 } })
    assert.deepEqual(first, ['loading', 'success'])
    assert.deepEqual(second, ['loading', 'success'])

    stopFirst()
    assert.deepEqual(registrations(), [['todo_list', { owner: 2, done: false }, true, 1]])
    stopSecond()
    assert.deepEqual(registrations(), [['todo_list', { owner: 2, done: false }, false, 0]])

    const stopAgain = store.subscribe(() => {})
    assert.deepEqual(registrations().map(([, , active]) => active), [false, true])
    stopAgain()
    assert.deepEqual(registrations().filter(([, , active, subscriptions]) => active || subscriptions), [])
})

// A page that shows two groups' stores, compiled for the server.
async function serverPage() {
    const source = `<script>
    let { global, todos } = $props()
</script>

<p>{$global.status} {$global.data?.site_settings.theme} {$todos.status}</p>
`
    const file = join(__dirname, 'page.server.mjs')
    writeFileSync(file, compile(source, { generate: 'server', filename: 'Page.svelte' }).js.code)
    return (await import(pathToFileURL(file).href)).default
}

test('server rendering shows what the runtime holds, starts no fetch and leaves nothing registered', async () => {
    delete globalThis.window
    const Page = await serverPage()
    runtime.seed('global', { site_settings: { theme: 'dark', locale: 'en' } })
    const props = { global: generated.createGlobalContext(), todos: generated.createTodoListContext({ owner: 2 }) }
    const { body } = render(Page, { props })
    assert.equal(body.replace(/<!--[^]*?-->/g, ''), '<p>success dark idle</p>')
    assert.deepEqual(runtime.log.fetches, [])
    assert.deepEqual(registrations(), [
        ['global', {}, false, 0],
        ['todo_list', { owner: 2 }, false, 0],
    ])
    assert.deepEqual(runtime.log.misuse, [])
})
