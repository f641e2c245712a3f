// A caller of the Svelte module generated from real backend shapes: the types it states must hold.
import { get } from 'svelte/store'
import {
    callFindUser,
    callPickQuote,
    createSessionInfoContext,
    type Array as NumberList,
    type Headers,
    type Quote,
} from './index'

export async function start(): Promise<unknown[]> {
    const session = createSessionInfoContext({ 'user-id': 1 })
    const headers: Headers | null | undefined = get(session).data?.headers
    const trace: string | undefined = get(session).data?.['x-trace-id']
    const numbers: NumberList | null | undefined = get(session).data?.numbers
    const found: Headers | null = await callFindUser({ 'content-type': 'a', '2fa': true, displayName: 'A', class: 4 })
    // @ts-expect-error a nullable call can answer null
    const sure: Headers = await callFindUser({ 'content-type': 'a', '2fa': true, displayName: 'A', class: 4 })
    const quote: Quote = await callPickQuote()
    return [headers, trace, numbers, found, sure, quote]
}
