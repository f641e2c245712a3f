// Renders the example app in headless Chromium, served by Vite twice: from its sources (vite dev, with
// React's development build, where StrictMode renders and runs effects twice) and built (vite preview).
// Each time it switches the to-do list's group provider to another list id and checks every text the
// list showed on the way: no render shows one list's data under the other's heading.
// Usage: render_example.mjs <app folder, built> <chromium>
import assert from 'node:assert/strict'
import { realpathSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { createServer, preview } from 'vite'

const [app, executablePath] = process.argv.slice(2)
const ecosystem = realpathSync(fileURLToPath(new URL('..', import.meta.url)))
const limit = 30_000

const list1 = 'List 1\n\nGroceries: 50% done\n\nMilk ✓\nBread'
const list2 = 'List 2\n\nErrands: 0% done\n\nPost office'
const loading = (id) => `List ${id}\n\nLoading…`

// Runs in the page before the app: every text the list shows, each once in a row.
function recordListTexts() {
    window.listTexts = []
    const record = () => {
        const list = document.getElementById('list')
        if (list && window.listTexts.at(-1) !== list.innerText) window.listTexts.push(list.innerText)
    }
    new MutationObserver(record).observe(document, { subtree: true, childList: true, characterData: true })
}

// A page with what it wrote on its console and what went wrong in it.
async function openPage(browser) {
    const view = { page: await browser.newPage(), messages: [], problems: [] }
    view.page.on('pageerror', (error) => view.problems.push(`page error: ${error.message}`))
    view.page.on('console', (message) => {
        view.messages.push(message.text())
        if (message.type() === 'error') view.problems.push(`console: ${message.text()}`)
    })
    return view
}

// Waits for the element to show the text; if it does not, says what it shows, what the list showed and
// what went wrong in the page.
async function waitForText({ page, problems }, id, expected) {
    const shows = ([id, expected]) => document.getElementById(id)?.innerText === expected
    try {
        await page.waitForFunction(shows, [id, expected], { timeout: limit })
    } catch (error) {
        const [actual, texts] = await page.evaluate(
            (id) => [document.getElementById(id)?.innerText ?? null, window.listTexts], id)
        const seen = `#${id} shows ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`
        const wrong = problems.map((problem) => `\n  ${problem}`).join('')
        throw new Error(`${seen}; the list showed ${JSON.stringify(texts)}${wrong}`, { cause: error })
    }
}

// The stand-ins' own controls, imported by the address the dev server serves them to the app at, so
// from the module instances the app uses.
async function checkStandIns(view) {
    const { page, messages } = view
    assert.ok(messages.some((text) => text.includes('Download the React DevTools')), "React's development build")
    const base = `/@fs${ecosystem}/typescript/stubs/zolva-base/index.js`
    const channels = `/@fs${ecosystem}/frameworks/stubs/zolva-channels/index.js`
    const live = await page.evaluate(async (base) => (await import(base)).live().map((r) => [r.name, r.params]), base)
    assert.deepEqual(live, [['global', {}], ['todo_list', { list_id: 2 }]])
    const event = { kind: 'created', todo_id: 4, title: 'Stamps' }
    const deliver = (listId) => page.evaluate(async ([channels, listId, event]) =>
        (await import(channels)).deliver('todo_updates', { list_id: listId }, event), [channels, listId, event])
    assert.equal(await deliver(1), 0)
    assert.equal(await deliver(2), 1)
    await waitForText(view, 'updates', 'Updates: open, last: created Stamps')
}

async function visit(browser, url, more) {
    const view = await openPage(browser)
    const { page } = view
    await page.addInitScript(recordListTexts)
    await page.goto(url)
    await waitForText(view, 'list', list1)
    await waitForText(view, 'user', 'Signed in as Ada')
    await waitForText(view, 'updates', 'Updates: open')

    await page.getByRole('button', { name: 'List 2' }).click()
    await waitForText(view, 'list', list2)
    await waitForText(view, 'updates', 'Updates: open')
    assert.deepEqual(await page.evaluate(() => window.listTexts), [loading(1), list1, loading(2), list2])
    await more(view)
    assert.deepEqual(view.problems, [])
    await page.close()
}

async function served(start, what) {
    const server = await start()
    try {
        await what(server.resolvedUrls.local[0])
    } finally {
        await server.close()
    }
}

const local = { host: '127.0.0.1', port: 0 }
const browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
})
try {
    // The dev server first: a preview server set NODE_ENV to production for the rest of the process.
    const dev = () => createServer({ root: app, logLevel: 'error', server: local }).then((server) => server.listen())
    await served(dev, (url) => visit(browser, url, checkStandIns))
    const built = () => preview({ root: app, logLevel: 'error', preview: local })
    await served(built, (url) => visit(browser, url, async () => {}))
} finally {
    await browser.close()
}
