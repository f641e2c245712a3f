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
