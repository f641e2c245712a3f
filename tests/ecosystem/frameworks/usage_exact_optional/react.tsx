// A caller under exactOptionalPropertyTypes: the root provider's optional props take settings that may be
// undefined, as an environment's are; the rest of the output compiles under the option as it is.
import { TodoListContext, ZolvaContext, useTodoStats } from './index'

declare const env: { apiUrl: string | undefined; session: boolean | undefined }

function Stats() {
    return <p>{useTodoStats()?.open}</p>
}

export function App() {
    return (
        <ZolvaContext baseUrl={env.apiUrl} session={env.session}>
            <TodoListContext owner={1}>
                <Stats />
            </TodoListContext>
        </ZolvaContext>
    )
}
