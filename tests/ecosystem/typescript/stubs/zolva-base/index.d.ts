// Stand-in for the runtime package: only the names, arguments and results that generated code uses.

export type ContextStatus = 'idle' | 'loading' | 'success' | 'error'

export declare class ZolvaError extends Error {
    constructor(message: string)
}

export interface ContextState<T> {
    data: T | null
    status: ContextStatus
    error: ZolvaError | null
}

export interface ContextHandle<T> {
    // The same object while nothing has changed.
    getState: () => ContextState<T>
    // Returns the function that removes the subscription.
    subscribe: (callback: (state: ContextState<T>) => void) => () => void
    refetch: () => Promise<void>
    unregister: () => void
}

export interface ConfigureOptions {
    baseUrl?: string
    session?: boolean
}

export declare function configure(options: ConfigureOptions): void

export declare function initSession(): Promise<void>

export declare function zolvaCall<T = unknown>(name: string, args: object): Promise<T>

export declare function zolvaFetch<T = unknown>(context: string, params: object): Promise<T>

export declare function registerContext<T>(
    name: string,
    params: object,
    fetchFn: () => Promise<T>,
    initialData?: T | null,
): ContextHandle<T>

// Last, so that `ReturnType<typeof registerContext>`, as the adapters name the handle, holds any
// group's state.
export declare function registerContext(
    name: string,
    params: object,
    fetchFn: () => Promise<unknown>,
    initialData?: unknown,
): ContextHandle<any>

// The stand-in's own, not the runtime package's: from the call on, `zolvaFetch(name, params)` answers
// with `data`, for the parameters given (equal by value) or, without them, for any parameters.
export declare function answer(name: string, data: unknown, params?: object): void
