// Stand-in of the realtime channels runtime, an ES module for trying React output through a bundler
// alias. It opens no connection: a subscription is open once its component has mounted, what it sends is
// logged in `sent`, and `deliver` hands it a message as if the server had sent it.
import { useEffect, useRef, useState } from 'react'

export const sent = []
// Every open subscription, each as { name, key, receive }.
const open = new Set()

// Equal parameters give equal keys, whatever the order of their members.
function paramsKey(params) {
    return JSON.stringify(params, (_key, value) =>
        value !== null && typeof value === 'object' && !Array.isArray(value)
            ? Object.fromEntries(Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1)))
            : value,
    )
}

// Gives `message` to every open subscription of the channel `name` with parameters equal to `params`;
// returns how many took it.
export function deliver(name, params, message) {
    const key = paramsKey(params)
    const takers = [...open].filter((subscription) => subscription.name === name && subscription.key === key)
    for (const subscription of takers) subscription.receive(message)
    return takers.length
}

// One subscription per mounted component and parameter value: new parameters end the old one.
export function useChannel(name, params) {
    const key = paramsKey(params)
    const [state, setState] = useState({ key, status: 'connecting', lastMessage: null })
    const own = useRef(null)

    useEffect(() => {
        const subscription = {
            name,
            key,
            receive: (message) => setState((now) => (now.key === key ? { ...now, lastMessage: message } : now)),
        }
        own.current = subscription
        open.add(subscription)
        setState({ key, status: 'open', lastMessage: null })
        return () => {
            open.delete(subscription)
        }
    }, [name, key])

    // Until the effect has run for new parameters, nothing of the old subscription shows.
    const current = state.key === key ? state : { key, status: 'connecting', lastMessage: null }
    return {
        params,
        status: current.status,
        lastMessage: current.lastMessage,
        send: (message) => {
            if (current.status === 'open') sent.push({ name, params, message })
        },
        close: () => {
            const subscription = own.current
            if (!subscription || subscription.key !== key) return
            open.delete(subscription)
            setState((now) => (now.key === key ? { ...now, status: 'closed' } : now))
        },
    }
}
