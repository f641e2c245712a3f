// The generated modules as Node loads them, without a bundler: each adapter's output from its own folder
// under MODULES, every module named with EXTENSION (".js": compiled; ".ts": the sources, types stripped,
// where the React modules cannot go). Node runs no DOM here, so the adapters render as on a server.
import { test, beforeEach } from 'node:test'
import assert from 'node:assert/strict'
import { createElement } from 'react'
import { renderToString as renderReact } from 'react-dom/server'
import { createSSRApp, defineComponent, h } from 'vue'
import { renderToString as renderVue } from 'vue/server-renderer'
import { get } from 'svelte/store'
import * as runtime from '@zolva/base'

const { MODULES: modules, EXTENSION: extension } = process.env
const load = (adapter, module) => import(`${modules}/${adapter}/out/${module}${extension}`)
const compiled = extension === '.js'

beforeEach(() => runtime.reset())

test('stage 1 reaches every module it re-exports, and its calls and fetches reach the runtime', async () => {
    const api = await load('svelte', 'index')
    runtime.answer('todo_list', { todo_stats: { open: 1, closed: 2 } }, { owner: 4 })
    assert.deepEqual(await api.fetchTodoListContext({ owner: 4 }), { todo_stats: { open: 1, closed: 2 } })
    const created = api.callCreateTodo({ title: 'write tests' })
    runtime.log.calls[0].resolve({ id: 7 })
    assert.deepEqual(await created, { id: 7 })
    assert.deepEqual(runtime.log.calls.map((call) => [call.name, call.args]), [['create_todo', { title: 'write tests' }]])
    assert.equal(api.configure, runtime.configure)
})

test('a Svelte store gives what the runtime holds', async () => {
    const { createGlobalContext } = await load('svelte', 'index')
    runtime.seed('global', { site_settings: { theme: 'dark', locale: 'en' } })
    assert.deepEqual(get(createGlobalContext()), {
        data: { site_settings: { theme: 'dark', locale: 'en' } },
        status: 'success',
        error: null,
    })
})

test('a Vue composable renders with the data it fetches', async () => {
    const { useTodoListContext } = await load('vue', 'index')
    runtime.answer('todo_list', { todo_stats: { open: 3, closed: 0 } })
    const Page = defineComponent({
        setup() {
            const todos = useTodoListContext({ owner: 1 })
            return () => h('p', `${todos.todoStats.value?.open} open`)
        },
    })
    assert.equal(await renderVue(createSSRApp(Page)), '<p>3 open</p>')
    assert.deepEqual(runtime.log.fetches, [{ name: 'todo_list', params: { owner: 1 } }])
})

test('a React provider renders what the runtime holds, and the channel modules load', { skip: !compiled }, async () => {
    const { ZolvaContext, TodoListContext, useTodoStats } = await load('react', 'index')
    const { CHANNELS } = await load('react', 'channels')
    const { useChatChannel } = await load('react', 'channels.hooks')
    runtime.seed('todo_list', { todo_stats: { open: 2, closed: 5 } })
    const Stats = () => createElement('p', null, `${useTodoStats()?.closed} closed`)
    const page = createElement(ZolvaContext, null, createElement(TodoListContext, { owner: 1 }, createElement(Stats)))
    assert.equal(renderReact(page), '<p>5 closed</p>')
    assert.equal(CHANNELS.chat.name, 'chat')
    assert.equal(typeof useChatChannel, 'function')
})
