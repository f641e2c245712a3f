// Calls the client generated from real backend shapes; the compiler checks every type, null included.
import {
    callFindUser,
    callListIds,
    callPickQuote,
    callRecord,
    callUserHandle,
    callWrap,
    fetchSessionInfoContext,
    type Array as NumberList,
    type boolean as Verdict,
    type Error as BackendError,
    type Headers,
    type number as Count,
    type Promise as Settlement,
    type Quote,
    type Record as Entry,
    type ReturnType as Outcome,
    type SessionInfoContextData,
    type string as Text,
    type TodoIds,
    type Wrapper,
} from './out/index'

const headers: Headers = {
    'content-type': 'application/json',
    '2fa': true,
    displayName: 'Ada',
    class: 1,
}
const quotes: Quote[] = ['say "hi"', 'back\\slash', 'tab\there', 'naïve', '日本語']
const text: Text = { text: 'plain' }
const count: Count = 3
const verdict: Verdict = 'yes'
const entry: Entry = { key: text }
const list: NumberList = [count, 4]
const outcome: Outcome = 'no'
const wrapper: Wrapper = { inner: text, count, items: list, pending: { settled: false } }

export async function run(): Promise<unknown[]> {
    const found: Headers | null = await callFindUser(headers)
    // @ts-expect-error a nullable call can answer null
    const sure: Headers = await callFindUser(headers)
    const ids: TodoIds = await callListIds()
    const quote: Quote = await callPickQuote()
    const handle: string = await callUserHandle()
    const settled: Settlement = await callWrap(text)
    const recorded: Entry = await callRecord()
    const data: SessionInfoContextData = await fetchSessionInfoContext({ 'user-id': 1 })
    const current: Headers | null = data.headers
    // @ts-expect-error a nullable member can be null
    const present: Headers = data.headers
    const numbers: NumberList | null = data.numbers
    const failure: BackendError | null = data.last_error
    const trace: string = data['x-trace-id']
    return [found, sure, ids, quote, handle, settled.settled, recorded, current, present, numbers, failure?.message,
        trace, data.wrapper.items, data.verdict, quotes, verdict, entry, outcome, wrapper, headers['x-request-id']]
}
