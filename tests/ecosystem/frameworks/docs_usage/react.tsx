// The React and channel examples of the user guide, type-checked against the bundled example's output.
// docs:react-root
import { ZolvaContext } from './index'

export function App() {
    return (
        <ZolvaContext baseUrl="/api/zolva" session={false}>
            <TodoScreen listId={1} />
        </ZolvaContext>
    )
}
// end

// docs:react-group
import { TodoListContext, useCurrentUser, useListTodos, useTodoListContext } from './index'

function TodoScreen({ listId }: { listId: number }) {
    return (
        <TodoListContext list_id={listId}>
            <TodoTitle />
        </TodoListContext>
    )
}

function TodoTitle() {
    const user = useCurrentUser()
    const { status, error } = useTodoListContext()
    const page = useListTodos()
    if (status === 'error') return <p>Could not load: {error?.message}</p>
    if (!page) return <p>Loading…</p>
    return <h1>{page.title} ({page.items.length}) for {user?.display_name ?? 'guest'}</h1>
}
// end

// docs:react-mutation
import { useCreateTodo } from './index'

export function AddTodo({ listId }: { listId: number }) {
    const create = useCreateTodo()
    async function add(title: string) {
        try {
            const todo = await create.mutate({ list_id: listId, title, priority: 'normal' })
            console.log('created', todo.id)
        } catch {
            // create.error holds the failure, shown below.
        }
    }
    return (
        <button disabled={create.isPending} onClick={() => add('Buy milk')}>
            {create.error ? `Failed: ${create.error.message}` : 'Add'}
        </button>
    )
}
// end

// docs:react-ssr
import { hydrateRoot } from 'react-dom/client'
import type { GlobalContextData } from './index'

// Set by a script the server writes into the page, before the app's bundle.
declare global {
    interface Window {
        __ZOLVA_SSR_DATA__?: GlobalContextData
    }
}

hydrateRoot(document.getElementById('root')!, <App />)
// end

// docs:channels
import { CHANNELS } from './channels'
import { usePresenceChannel, useTodoUpdatesChannel } from './channels.hooks'

export function LiveUpdates({ listId }: { listId: number }) {
    const updates = useTodoUpdatesChannel({ list_id: listId })
    const presence = usePresenceChannel()
    const event = updates.lastMessage
    return (
        <div>
            <p>{CHANNELS.todo_updates.name}: {updates.status}</p>
            {event && <p>{event.kind} #{event.todo_id}</p>}
            <p>online: {presence.lastMessage?.display_name}</p>
            <input onFocus={() => updates.send({ typing: true })} />
        </div>
    )
}
// end
