// Calls the generated client the way an application would; the compiler checks every type.
import {
    callCreateTodo,
    callLogEvent,
    callPing,
    callReplaceTodo,
    fetchEmptyPanelContext,
    fetchGlobalContext,
    fetchTodoListContext,
    type Ack,
    type Choices,
    type EmptyPanelContextParams,
    type GlobalContextData,
    type Role,
    type Todo,
    type TodoListContextData,
    type TodoListContextParams,
    type User,
} from './out/index'

const role: Role = 'member'
const user: User = { id: 1, name: 'Ada', role, score: 0.5, active: true, nickname: '' }
const todo: Todo = {
    id: 1,
    title: 'write',
    done: false,
    tags: [{ label: 'a', color: 'red' }],
    labels: ['plain', { label: 'b' }],
    flags: ['urgent', 'blocked'],
    notes: [null, 'note'],
    assignee: user,
    grid: [[1, null], []],
    extra: null,
}
const choices: Choices = [{ label: 'c' }, user]
const params: TodoListContextParams = { owner: 7, search: 'x' }
const noParams: EmptyPanelContextParams = {}

export async function run(): Promise<unknown[]> {
    const created: Todo = await callCreateTodo({ title: 'new' })
    const replaced: Todo = await callReplaceTodo(todo)
    const logged: Ack = await callLogEvent({ kind: 'click', at: 3 })
    const pong: Ack = await callPing()
    const global: GlobalContextData = await fetchGlobalContext({})
    const list: TodoListContextData = await fetchTodoListContext(params)
    const current: User | null = global.current_user
    const firstChoice: Choices = list.todo_choices
    const edited: Todo = list.edit_todo_form
    const total: number = list.list_todos.total + global.site_stats.count
    await fetchEmptyPanelContext(noParams)
    return [created, replaced, logged, pong, current, firstChoice, edited, total, choices]
}
