'use strict'
// Drives the generated Vue module in a real Vue: mounted in a DOM, where the parameters, given as plain
// values, refs or getters, decide the one live registration; rendered on the server, and hydrated.
const { test, beforeEach, after } = require('node:test')
const assert = require('node:assert/strict')
const { Window } = require('happy-dom')

// Before Vue loads: its DOM renderer takes the document then; mounting tests elements' classes.
const window = new Window()
globalThis.window = window
for (const name of ['document', 'Element', 'HTMLElement', 'SVGElement']) globalThis[name] = window[name]
const { createApp, createSSRApp, defineComponent, h, nextTick, ref } = require('vue')
const { renderToString } = require('@vue/server-renderer')
const runtime = require('@zolva/base')
const generated = require('./index.js')

beforeEach(() => runtime.reset())
after(() => window.happyDOM.close())

// Each registration as [name, params, active, live subscriptions].
function registrations() {
    return runtime.log.registrations.map((r) => [r.name, r.params, r.active, r.subscriptions])
}

function mount(setup) {
    const app = createApp(defineComponent({ setup }))
    const el = document.createElement('div')
    app.mount(el)
    return { el, unmount: () => app.unmount() }
}

// Lets the fetches answer and Vue flush its watchers and renders.
async function settle() {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
}

function showStats(params) {
    const todos = generated.useTodoListContext(params)
    return () => h('p', JSON.stringify(todos.todoStats.value))
}

test('plain parameters are registered on mount, fetched once, and released with the subscription on unmount', async () => {
    runtime.answer('todo_list', { todo_stats: { open: 3, closed: 1 } })
    const view = mount(() => showStats({ owner: 3 }))
    await settle()
    assert.deepEqual(runtime.log.fetches, [{ name: 'todo_list', params: { owner: 3 } }])
    assert.deepEqual(registrations(), [['todo_list', { owner: 3 }, true, 1]])
    assert.equal(view.el.textContent, '{"open":3,"closed":1}')
    view.unmount()
    assert.deepEqual(registrations(), [['todo_list', { owner: 3 }, false, 0]])
})

test('a ref of parameters re-registers and fetches when a value changes, and not for an equal object', async () => {
    runtime.answer('todo_list', { todo_stats: { open: 1, closed: 0 } })
    const params = ref({ owner: 1 })
    const view = mount(() => showStats(params))
    await settle()
    params.value = { owner: 1 }
    await settle()
    assert.deepEqual(registrations(), [['todo_list', { owner: 1 }, true, 1]])

    runtime.answer('todo_list', { todo_stats: { open: 2, closed: 0 } })
    params.value = { owner: 2 }
    await settle()
    assert.deepEqual(registrations(), [
        ['todo_list', { owner: 1 }, false, 0],
        ['todo_list', { owner: 2 }, true, 1],
    ])
    assert.equal(view.el.textContent, '{"open":2,"closed":0}')

    params.value.owner = 3
    await settle()
    assert.deepEqual(runtime.log.fetches.map((f) => f.params), [{ owner: 1 }, { owner: 2 }, { owner: 3 }])
    assert.deepEqual(registrations().filter(([, , active]) => active), [['todo_list', { owner: 3 }, true, 1]])
    view.unmount()
    assert.deepEqual(registrations().filter(([, , active, subscriptions]) => active || subscriptions), [])
})

test('a getter of parameters is followed by the values it gives', async () => {
    const count = ref(1)
    const view = mount(() => showStats(() => ({ owner: Math.floor(count.value / 10) })))
    await settle()
    count.value = 2
    await settle()
    assert.deepEqual(registrations(), [['todo_list', { owner: 0 }, true, 1]])
    count.value = 12
    await settle()
    assert.deepEqual(registrations(), [
        ['todo_list', { owner: 0 }, false, 0],
        ['todo_list', { owner: 1 }, true, 1],
    ])
    assert.deepEqual(runtime.log.fetches.map((f) => f.params), [{ owner: 0 }, { owner: 1 }])
    view.unmount()
    assert.deepEqual(registrations()[1], ['todo_list', { owner: 1 }, false, 0])
})

test('a group without parameters registers an empty object and keeps it until unmount', async () => {
    runtime.answer('global', { site_settings: { theme: 'dark', locale: 'en' } })
    const view = mount(() => {
        const global = generated.useGlobalContext()
        return () => h('p', global.siteSettings.value?.theme ?? 'none')
    })
    await settle()
    assert.equal(view.el.textContent, 'dark')
    assert.deepEqual(registrations(), [['global', {}, true, 1]])
    view.unmount()
    assert.deepEqual(registrations(), [['global', {}, false, 0]])
})

test('server rendering waits for the data and leaves no registration live', async () => {
    runtime.answer('global', { site_settings: { theme: 'light', locale: 'en' } })
    runtime.answer('todo_list', { todo_stats: { open: 5, closed: 2 } })
    const owner = ref(7)
    const app = createSSRApp(defineComponent({
        setup() {
            const global = generated.useGlobalContext()
            const todos = generated.useTodoListContext(() => ({ owner: owner.value }))
            return () => h('p', `${global.siteSettings.value?.theme} ${todos.todoStats.value?.open}`)
        },
    }))
    assert.equal(await renderToString(app), '<p>light 5</p>')
    assert.deepEqual(runtime.log.fetches, [
        { name: 'global', params: {} },
        { name: 'todo_list', params: { owner: 7 } },
    ])
    assert.deepEqual(registrations(), [
        ['global', {}, false, 0],
        ['todo_list', { owner: 7 }, false, 0],
    ])
})

test('a page rendered on the server hydrates from what the runtime holds: no mismatch, no fetch, one live registration a group', async () => {
    const settings = { site_settings: { theme: 'light', locale: 'en' } }
    const stats = { todo_stats: { open: 5, closed: 2 } }
    const Page = defineComponent({
        setup() {
            const global = generated.useGlobalContext()
            const todos = generated.useTodoListContext({ owner: 7 })
            return () =>
                todos.todoStats.value
                    ? h('div', [h('h1', `${todos.todoStats.value.open} open`), h('p', global.siteSettings.value?.theme)])
                    : h('p', 'Loading…')
        },
    })
    runtime.answer('global', settings)
    runtime.answer('todo_list', stats)
    const html = await renderToString(createSSRApp(Page))
    assert.equal(html, '<div><h1>5 open</h1><p>light</p></div>')

    // The browser's runtime holds the data the server rendered with, as the page hands it over.
    runtime.reset()
    runtime.seed('global', settings)
    runtime.seed('todo_list', stats)
    const el = document.createElement('div')
    el.innerHTML = html
    const reported = []
    const { warn, error } = console
    console.warn = console.error = (...args) => reported.push(args.map(String).join(' '))
    const app = createSSRApp(Page)
    try {
        app.mount(el)
        await settle()
    } finally {
        console.warn = warn
        console.error = error
    }
    assert.deepEqual(reported, [])
    assert.equal(el.innerHTML, html)
    assert.deepEqual(runtime.log.fetches, [])
    assert.deepEqual(registrations(), [
        ['global', {}, true, 1],
        ['todo_list', { owner: 7 }, true, 1],
    ])
    app.unmount()
    assert.deepEqual(runtime.live(), [])
    assert.deepEqual(runtime.log.misuse, [])
})

test('a mutation composable is pending while its call runs and keeps the error of a failed one', async () => {
    let create
    const view = mount(() => {
        create = generated.useCreateTodo()
        return () => null
    })
    const done = create.mutate({ title: 'write tests' })
    assert.equal(create.isPending.value, true)
    assert.deepEqual(runtime.log.calls.map((c) => [c.name, c.args]), [['create_todo', { title: 'write tests' }]])
    runtime.log.calls[0].resolve({ id: 1 })
    assert.deepEqual(await done, { id: 1 })
    assert.equal(create.isPending.value, false)
    assert.equal(create.error.value, null)

    const failed = create.mutate({ title: 'again' })
    runtime.log.calls[1].reject(new runtime.ZolvaError('refused'))
    await assert.rejects(failed, { message: 'refused' })
    assert.equal(create.error.value.message, 'refused')
    assert.equal(create.isPending.value, false)
    view.unmount()
})
