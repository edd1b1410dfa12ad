// A published page of 300 photos served over a slow connection: the show starts with its first photos while
// the others are still arriving, asks for them in the order it shows them, waits for a photo that is late
// rather than going on without it, and shows every photo in order up to the last.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser } from './lib/browser.mjs';
import { watchLog } from './published-page.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const build = path.resolve(process.env.PICTAVO_BUILD_DIR ?? 'build');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-long-page-'));
const out = path.join(dir, 'out');
const COUNT = 300, SHOWN_MS = 80;
const PHOTO_DELAY_MS = 40;  // every photo comes this late, in two halves
const LATE = 40, LATE_MS = 1500;  // and this one much later
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm', '.swf': 'application/x-shockwave-flash', '.jpg': 'image/jpeg' };

let server, origin, browser;
const asked = [];  // photo numbers in the order asked for
const served = new Set();  // photo numbers fully sent

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

before(async () => {
    execFileSync(path.join(build, 'tests/e2e_long_page'), [out, bin, String(COUNT), String(SHOWN_MS)]);
    server = createServer(async (req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        if (name === '/favicon.ico') return res.writeHead(204).end();
        const file = path.resolve(out, '.' + name);
        let body;
        try {
            if (!file.startsWith(out + path.sep) || !statSync(file).isFile()) throw new Error();
            body = readFileSync(file);
        } catch {
            return res.writeHead(404).end();
        }
        res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
        const photo = /^\/show_photos\/(\d+)\.jpg$/.exec(name);
        if (!photo) return res.end(body);
        const n = Number(photo[1]);
        asked.push(n);
        await wait(n === LATE ? LATE_MS : PHOTO_DELAY_MS / 2);
        res.write(body.subarray(0, body.length >> 1));
        await wait(PHOTO_DELAY_MS / 2);
        res.end(body.subarray(body.length >> 1));
        served.add(n);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close().catch(() => {});
    server?.closeAllConnections?.();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    if (process.env.PICTAVO_E2E_KEEP) console.log(`kept ${dir}`);
    else rmSync(dir, { recursive: true, force: true });
});

test('a long page plays its photos as they arrive, each in its turn, up to the last', async () => {
    const page = await browser.newPage({ viewport: { width: 400, height: 400 } });
    const log = watchLog(page);
    // Each slide the movie puts on the stage, with the photos sent by then.
    const shown = [];
    // (the page also calls in by itself, without a slide, when the player never does)
    await page.exposeFunction('pictavoTestShown', (slide) => {
        if (slide !== undefined) shown.push({ slide, served: served.size, asked: asked.length });
    });
    await page.addInitScript(() => {
        document.addEventListener('DOMContentLoaded', () => {
            const own = window.pictavoShown;
            window.pictavoShown = (slide) => {
                window.pictavoTestShown(slide);
                return own(slide);
            };
        });
    });
    await page.goto(`${origin}/show.html`);
    const last = `Slide${COUNT}`;
    const since = Date.now();
    while (!shown.some((s) => s.slide === last)) {
        assert.ok(Date.now() - since < 240_000, `the last photo never came: ${shown.slice(-3).map((s) => s.slide)}, ${served.size} photos sent`);
        await wait(200);
    }
    await page.close();

    const first = shown.find((s) => s.slide === 'Slide3');
    assert.ok(first, 'the third photo was shown');
    assert.ok(first.asked < 20, `the show started after asking for only its first photos: ${first.asked} asked`);
    assert.ok(first.served < COUNT, 'the show started while the photos were still arriving');

    const order = [];
    for (const s of shown) if (!order.includes(s.slide)) order.push(s.slide);
    assert.deepEqual(order, Array.from({ length: COUNT }, (_, i) => `Slide${i + 1}`), 'every photo in its turn');
    assert.deepEqual(asked, [...asked].sort((a, b) => a - b), 'the photos are asked for in the order the show needs them');
    assert.equal(new Set(asked).size, COUNT, 'each photo is asked for once');
    assert.deepEqual(log.problems(), []);
});
