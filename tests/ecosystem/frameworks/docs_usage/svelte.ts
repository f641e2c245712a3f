// The Svelte example of the user guide, type-checked against the bundled example's output.
// docs:svelte
import { derived } from 'svelte/store'
import { callCreateTodo, configure, createGlobalContext, createTodoListContext } from './index'

configure({ baseUrl: '/api/zolva', session: false })

export const global = createGlobalContext()
export const todoList = createTodoListContext({ list_id: 1 })
export const titles = derived(todoList, ($state) => $state.data?.list_todos.items.map((todo) => todo.title) ?? [])
export const userName = derived(global, ($state) => $state.data?.current_user?.display_name ?? 'guest')

export async function addTodo(title: string): Promise<number> {
    const todo = await callCreateTodo({ list_id: 1, title, priority: 'normal' })
    return todo.id
}
// end
