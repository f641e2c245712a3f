// A caller of the Vue module generated from real backend shapes: the types it states must hold.
import { defineComponent, h } from 'vue'
import {
    useFindUser,
    usePickQuote,
    useSessionInfoContext,
    useWrap,
    type Array as NumberList,
    type Error as BackendError,
    type Headers,
    type Promise as Settlement,
    type Quote,
    type ReturnType as Outcome,
} from './index'

export default defineComponent({
    setup() {
        const session = useSessionInfoContext({ 'user-id': 1 })
        const headers: Headers | null = session.currentHeaders.value
        const trace: string | null = session.traceId.value
        const numbers: NumberList | null = session.numbers.value
        const verdict: Outcome | null = session.verdict.value
        const failure: BackendError | null = session.lastError.value
        const found: Promise<Headers | null> = useFindUser().mutate({
            'content-type': 'text/plain',
            '2fa': true,
            displayName: 'A',
            class: 3,
        })
        const quote: Promise<Quote> = usePickQuote().mutate()
        const settled: Promise<Settlement> = useWrap().mutate({ text: 'x' })
        void [found, quote, settled]
        return () => h('p', [headers?.displayName, trace, numbers?.length, verdict, failure?.message])
    },
})
