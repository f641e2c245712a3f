// Stand-in declaration of the realtime channels runtime, written from what generated hooks use.

// One live subscription: P the parameters, D the messages the server sends, R those the client sends.
export interface ChannelSubscription<P, D, R> {
    readonly params: P
    readonly status: 'connecting' | 'open' | 'closed'
    readonly lastMessage: D | null
    send(message: R): void
    close(): void
}

// The message types come from the caller's declared result.
export function useChannel<P, D, R>(name: string, params: P): ChannelSubscription<P, D, R>

// The stand-in's own, not the runtime package's: hands `message` to every open subscription of the
// channel with parameters equal to `params`, as if the server had sent it; returns how many took it.
export function deliver(name: string, params: object, message: unknown): number
