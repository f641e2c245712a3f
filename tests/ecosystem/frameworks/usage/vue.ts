// A caller of the generated Vue module: the types it states must hold.
import { defineComponent, h, ref, type ComputedRef, type Ref } from 'vue'
import {
    configure,
    useCreateTodo,
    useDeleteTodo,
    useGlobalContext,
    usePing,
    useTodoListContext,
    type Pong,
    type Settings,
    type Todo,
    type TodoPage,
    type TodoRef,
    type TodoStats,
    type User,
} from './index'

export default defineComponent({
    setup() {
        configure({ baseUrl: '/api/zolva' })
        const global = useGlobalContext()
        const user: ComputedRef<User | null> = global.currentUser
        const settings: Settings | null = global.siteSettings.value
        const todos = useTodoListContext({ owner: 1, done: true })
        const owner = ref(2)
        const followed = useTodoListContext(() => ({ owner: owner.value }))
        const fromRef = useTodoListContext(ref({ owner: 3, done: false }))
        const page: TodoPage | null = todos.listTodos.value
        const stats: TodoStats | null = todos.todoStats.value
        const form: TodoPage | null = todos.editTodoForm.value
        const loading: boolean = todos.loading.value
        const error: Error | null = todos.error.value
        const create = useCreateTodo()
        const created: Promise<Todo> = create.mutate({ title: 'write tests' })
        const remove = useDeleteTodo()
        const removed: Promise<TodoRef> = remove.mutate({ id: 1 })
        const ping = usePing()
        const pong: Promise<Pong> = ping.mutate()
        const pending: Ref<boolean> = create.isPending
        void [created, removed, pong]
        return () => h('p', [user.value?.name, settings?.theme, page?.items.length, stats?.open, form?.next,
            String(loading), error?.message, String(pending.value), followed.listTodos.value?.next,
            fromRef.todoStats.value?.closed])
    },
})
