// A caller of the React module generated from real backend shapes: the types it states must hold.
import {
    SessionInfoContext,
    ZolvaContext,
    useCurrentHeaders,
    useFindUser,
    useLastError,
    useListIds,
    useNumbers,
    usePickQuote,
    useRecord,
    useTraceId,
    useVerdict,
    useWrap,
    useWrapper,
    type Array as NumberList,
    type Error as BackendError,
    type Headers,
    type Promise as Settlement,
    type Quote,
    type Record as Entry,
    type ReturnType as Outcome,
    type TodoIds,
    type Wrapper,
} from './index'
import { useItsLiveChannel } from './channels.hooks'
import { CHANNELS } from './channels'

function Session() {
    const headers: Headers | null = useCurrentHeaders()
    const trace: string | null = useTraceId()
    const wrapper: Wrapper | null = useWrapper()
    const numbers: NumberList | null = useNumbers()
    const verdict: Outcome | null = useVerdict()
    const failure: BackendError | null = useLastError()
    const find = useFindUser()
    const found: Promise<Headers | null> = find.mutate({ 'content-type': 'text/plain', '2fa': false, displayName: 'A', class: 2 })
    const ids: Promise<TodoIds> = useListIds().mutate()
    const quote: Promise<Quote> = usePickQuote().mutate()
    const settled: Promise<Settlement> = useWrap().mutate({ text: 'x' })
    const entry: Promise<Entry> = useRecord().mutate()
    const live = useItsLiveChannel({ key: { text: 'room' } })
    const last: Wrapper | null = live.lastMessage
    live.send('say "hi"')
    void [found, ids, quote, settled, entry]
    return <p>{headers?.['content-type']}{trace}{wrapper?.count}{numbers?.length}{verdict}{failure?.message}{last?.inner.text}</p>
}

export function App() {
    const name: "it's-live" = CHANNELS["it's-live"].name
    return (
        <ZolvaContext>
            <SessionInfoContext user-id={1}>
                <Session />
                {name}
            </SessionInfoContext>
        </ZolvaContext>
    )
}
