// The stage 1 example of the user guide, type-checked against the bundled example's output.
// docs:stage1
import { callCreateTodo, fetchTodoListContext, type Todo } from './out/index'
import { configure } from '@zolva/base'

configure({ baseUrl: 'https://todo.example.com/api/zolva', session: false })

export async function firstOpenTodo(listId: number): Promise<Todo | undefined> {
    const { list_todos } = await fetchTodoListContext({ list_id: listId })
    return list_todos.items.find((todo) => !todo.done)
}

export async function addTodo(listId: number, title: string): Promise<Todo> {
    return callCreateTodo({ list_id: listId, title, priority: 'high' })
}
// end
