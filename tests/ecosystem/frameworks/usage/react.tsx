// A caller of the generated React module and channel hooks: the types it states must hold.
import {
    GlobalContextProvider,
    TodoListContext,
    ZolvaContext,
    ZolvaError,
    configure,
    useCreateTodo,
    useCurrentUser,
    useDeleteTodo,
    useGlobalContext,
    useListTodos,
    usePing,
    useSiteSettings,
    useTodoListContext,
    useTodoStats,
    useEditTodoForm,
    useZolva,
    type ContextState,
    type GlobalContextData,
    type Pong,
    type Settings,
    type Todo,
    type TodoPage,
    type TodoRef,
    type TodoStats,
    type User,
} from './index'
import { useChatChannel, useHeartbeatChannel, usePresenceFeedChannel } from './channels.hooks'
import { CHANNELS, type ChatOut, type Presence } from './channels'

function Todos() {
    const page: TodoPage | null = useListTodos()
    const stats: TodoStats | null = useTodoStats()
    const form: TodoPage | null = useEditTodoForm()
    const state = useTodoListContext()
    const status: 'idle' | 'loading' | 'success' | 'error' = state.status
    const create = useCreateTodo()
    const created: Promise<Todo> = create.mutate({ title: 'write tests' })
    const remove = useDeleteTodo()
    const removed: Promise<TodoRef> = remove.mutate({ id: 1 })
    const ping = usePing()
    const pong: Promise<Pong> = ping.mutate()
    const pending: boolean = create.isPending
    const failure: Error | null = remove.error
    void [created, removed, pong]
    return <p>{page?.items.length}{stats?.open}{form?.next}{status}{String(pending)}{failure?.message}</p>
}

function Header() {
    const user: User | null = useCurrentUser()
    const settings: Settings | null = useSiteSettings()
    const global: ContextState<GlobalContextData> = useGlobalContext()
    const chat = useChatChannel({ room: 'lobby' })
    const message: ChatOut | null = chat.lastMessage
    chat.send({ text: 'hello' })
    const presence = usePresenceFeedChannel()
    const seen: Presence | null = presence.lastMessage
    const beat = useHeartbeatChannel()
    const { call, fetch } = useZolva()
    const answer: Promise<Pong> = call<Pong>('ping', {})
    void [fetch, answer]
    return <h1>{user?.name}{settings?.theme}{global.data?.site_settings.locale}{message?.text}{seen}{beat.status}</h1>
}

export function App() {
    configure({ baseUrl: '/api/zolva', session: false })
    const failure: Error = new ZolvaError('unreachable')
    const name: 'chat' = CHANNELS.chat.name
    const hasParams: false = CHANNELS.heartbeat.hasParams
    return (
        <ZolvaContext baseUrl="/api/zolva" session={false}>
            <GlobalContextProvider>
                <Header />
            </GlobalContextProvider>
            <TodoListContext owner={1} done={false}>
                <Todos />
            </TodoListContext>
            <TodoListContext owner={2}>
                {failure.message}{name}{String(hasParams)}
            </TodoListContext>
        </ZolvaContext>
    )
}
