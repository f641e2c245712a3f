// A caller of the generated Svelte module: the types it states must hold.
import { get, type Readable } from 'svelte/store'
import {
    callCreateTodo,
    callDeleteTodo,
    callPing,
    configure,
    createGlobalContext,
    createTodoListContext,
    type ContextState,
    type GlobalContextData,
    type Pong,
    type Settings,
    type Todo,
    type TodoListContextData,
    type TodoPage,
    type TodoRef,
    type User,
} from './index'

export function start(): void {
    configure({ session: false })
    const global: Readable<ContextState<GlobalContextData>> = createGlobalContext()
    const user: User | null | undefined = get(global).data?.current_user
    const settings: Settings | undefined = get(global).data?.site_settings
    const todos: Readable<ContextState<TodoListContextData>> = createTodoListContext({ owner: 1 })
    const stop = todos.subscribe((state) => {
        const page: TodoPage | undefined = state.data?.list_todos
        void page
    })
    const created: Promise<Todo> = callCreateTodo({ title: 'write tests' })
    const removed: Promise<TodoRef> = callDeleteTodo({ id: 1 })
    const pong: Promise<Pong> = callPing()
    void [user, settings, created, removed, pong]
    stop()
}
