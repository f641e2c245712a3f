// A server module of React Server Components that imports from the generated barrel: run with
// client_references.mjs, so that the React module ('use client') reaches it as client references.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import * as runtime from '@zolva/base'
import * as barrel from './js/react/out/index.js'

test('the React module reaches the server as client references', () => {
    assert.equal(barrel.ZolvaContext.$$typeof, Symbol.for('react.client.reference'))
    assert.throws(() => barrel.useZolva(), { message: 'Attempted to call useZolva() from the server but useZolva is on the client' })
})

test("the barrel's configure, initSession and ZolvaError are the runtime's own", () => {
    assert.equal(barrel.configure, runtime.configure)
    assert.equal(barrel.initSession, runtime.initSession)
    assert.equal(barrel.ZolvaError, runtime.ZolvaError)
    barrel.configure({ baseUrl: '/api/zolva' })
    assert.deepEqual(runtime.log.configured, [{ baseUrl: '/api/zolva' }])
    assert.ok(new runtime.ZolvaError('refused') instanceof barrel.ZolvaError)
})

test('stage 1 calls run on the server', async () => {
    runtime.answer('global', { current_user: null, site_settings: { theme: 'dark', locale: 'en' } })
    assert.deepEqual(await barrel.fetchGlobalContext({}), { current_user: null, site_settings: { theme: 'dark', locale: 'en' } })
})
