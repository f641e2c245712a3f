import { useState } from 'react'
import { TodoListContext, ZolvaContext, useCurrentUser, useListTodos } from '../../generated/web'
import { useTodoUpdatesChannel } from '../../generated/web/channels.hooks'

const listIds = [1, 2]

function App() {
  const [listId, setListId] = useState(listIds[0])

  return (
    <ZolvaContext session={false}>
      <h1>To-do lists</h1>
      <SignedIn />
      <nav>
        {listIds.map((id) => (
          <button key={id} aria-pressed={id === listId} onClick={() => setListId(id)}>
            List {id}
          </button>
        ))}
      </nav>
      <TodoListContext list_id={listId}>
        <TodoList listId={listId} />
        <Updates listId={listId} />
      </TodoListContext>
    </ZolvaContext>
  )
}

function SignedIn() {
  const user = useCurrentUser()
  return <p id="user">{user ? `Signed in as ${user.display_name}` : 'Signing in…'}</p>
}

// The heading follows the provider's parameter; the rest shows the group's data for it.
function TodoList({ listId }: { listId: number }) {
  const page = useListTodos()

  return (
    <section id="list">
      <h2>List {listId}</h2>
      {page ? (
        <>
          <p>
            {page.title}: {Math.round(page.completion * 100)}% done
          </p>
          <ul>
            {page.items.map((todo) => (
              <li key={todo.id}>
                {todo.title}
                {todo.done ? ' ✓' : ''}
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>Loading…</p>
      )}
    </section>
  )
}

function Updates({ listId }: { listId: number }) {
  const updates = useTodoUpdatesChannel({ list_id: listId })
  const last = updates.lastMessage

  return (
    <p id="updates">
      Updates: {updates.status}
      {last ? `, last: ${last.kind} ${last.title ?? `#${last.todo_id}`}` : ''}
    </p>
  )
}

export default App
