// What the stand-in of the runtime answers, by group and parameters: it sends no request. With the real
// runtime and a backend, drop this module and its import in main.tsx.
import { answer } from '@zolva/base'
import type { GlobalContextData, Todo, TodoListContextData } from '../../generated/web'

function todo(id: number, list_id: number, title: string, done: boolean): Todo {
  return { id, list_id, title, done, priority: 'normal', tags: [] }
}

answer('global', {
  current_user: { id: 1, email: 'ada@example.com', display_name: 'Ada' },
  feature_flags: { bulk_edit: false, reminders: true, max_lists: 10 },
} satisfies GlobalContextData)

answer(
  'todo_list',
  {
    list_todos: {
      list_id: 1,
      title: 'Groceries',
      items: [todo(1, 1, 'Milk', true), todo(2, 1, 'Bread', false)],
      completion: 0.5,
    },
  } satisfies TodoListContextData,
  { list_id: 1 },
)

answer(
  'todo_list',
  {
    list_todos: {
      list_id: 2,
      title: 'Errands',
      items: [todo(3, 2, 'Post office', false)],
      completion: 0,
    },
  } satisfies TodoListContextData,
  { list_id: 2 },
)
