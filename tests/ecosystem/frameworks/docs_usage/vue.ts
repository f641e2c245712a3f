// The Vue example of the user guide, type-checked against the bundled example's output.
// docs:vue
import { defineComponent, h } from 'vue'
import { configure, useCreateTodo, useGlobalContext, useTodoListContext } from './index'

configure({ baseUrl: '/api/zolva', session: false })

export default defineComponent({
    props: { listId: { type: Number, required: true } },
    setup(props) {
        const { currentUser } = useGlobalContext()
        const { listTodos, loading, error } = useTodoListContext(() => ({ list_id: props.listId }))
        const create = useCreateTodo()
        const add = () => create.mutate({ list_id: props.listId, title: 'Buy milk', priority: 'normal' })
        return () => {
            if (error.value) return h('p', `Could not load: ${error.value.message}`)
            if (loading.value || !listTodos.value) return h('p', 'Loading…')
            return h('div', [
                h('h1', `${listTodos.value.title} for ${currentUser.value?.display_name ?? 'guest'}`),
                h('button', { disabled: create.isPending.value, onClick: add }, 'Add'),
            ])
        }
    },
})
// end
