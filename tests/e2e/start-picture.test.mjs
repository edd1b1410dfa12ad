// A published page shows the show's first frame as a plain picture at once, where the movie will show its
// first photo and as big, then hands over to the movie when the movie says it shows that photo; the stage
// is scaled to the window keeping its shape, whole on a phone held upright and on a wide screen.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, settle } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';
import { hideRendererNotice, servePublished, watchLog } from './published-page.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-start-'));
const out = path.join(dir, 'out');
const W = 640, H = 480;

let server, browser;

before(async () => {
    // A red first photo with a white block off its centre (where and how big it lands is seen), then others;
    // each photo stands 10 s, so that a busy machine still looks at the first one after the hand-over.
    execFileSync('convert', ['-size', `${W}x${H}`, 'xc:#c82828', '-fill', 'white', '-draw', 'rectangle 400,80 559,199', path.join(dir, 'a.png')]);
    for (const [name, colour] of [['b.png', '#2840c8'], ['c.png', '#28a03c']])
        execFileSync('convert', ['-size', `${W}x${H}`, `xc:${colour}`, path.join(dir, name)]);
    const settings = path.join(dir, 'settings.ini');
    writeFileSync(settings, `[Options]\r\nWidth=${W}\r\nHeight=${H}\r\nSlideDuration=10\r\nTransDuration=1\r\nIsLoop=0\r\n`);
    const env = { ...process.env, PICTAVO_SETTINGS: settings };
    const project = path.join(dir, 'show.pvs');
    for (const args of [['new', project, ...['a.png', 'b.png', 'c.png'].map((n) => path.join(dir, n))],
                        ['publish', project, '--type', 'html', '--out', out, '--name', 'show']]) {
        const r = spawnSync(pictavo, args, { encoding: 'utf8', env });
        assert.equal(r.status, 0, r.stderr);
    }
    server = await servePublished(out);
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close().catch(() => {});
    await server?.close();
    if (process.env.PICTAVO_E2E_KEEP) console.log(`kept ${dir}`);
    else rmSync(dir, { recursive: true, force: true });
});

// The stage's rectangle on the page, and a screenshot of it scaled to the movie's pixels by sampling.
async function stageShot(page, file) {
    const box = await page.locator('#pictavo-stage').boundingBox();
    const png = await page.screenshot({ clip: box });
    writeFileSync(path.join(dir, file), png);
    const img = decodePng(png);
    const s = img.width / W;
    img.atStage = (x, y) => {
        const i = (Math.min(img.height - 1, Math.round(y * s)) * img.width + Math.min(img.width - 1, Math.round(x * s))) * 4;
        return [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
    };
    return { box, img };
}

const near = (p, q, tolerance = 40) => p.every((v, i) => Math.abs(v - q[i]) <= tolerance);
// Points of the first photo: red field, white block, and their colours.
const POINTS = [[100, 300, [200, 40, 40]], [480, 140, [255, 255, 255]], [600, 40, [200, 40, 40]], [380, 140, [200, 40, 40]]];

for (const [name, viewport] of [['a phone held upright', { width: 390, height: 844 }], ['a wide screen', { width: 1920, height: 1080 }]]) {
    test(`on ${name} the first photo shows at once, whole, and the movie takes over where it lies`, async () => {
        const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
        const page = await context.newPage();
        const log = watchLog(page);
        await page.addInitScript(() => {
            window.__handover = {};
            document.addEventListener('loadeddata', () => { window.__handover.loaded = performance.now(); }, true);
            new MutationObserver(() => {
                if (!document.getElementById('pictavo-start') && window.__handover.shownAt === undefined && document.getElementById('pictavo-stage'))
                    window.__handover.shownAt = performance.now();
            }).observe(document, { childList: true, subtree: true });
        });
        // The web player is held back until the picture has been looked at.
        let release;
        const held = new Promise((resolve) => { release = resolve; });
        await page.route('**/ruffle/ruffle.js', async (route) => { await held; await route.continue(); });
        await page.goto(`${server.origin}/show.html`, { waitUntil: 'commit' });
        await page.waitForFunction(() => document.getElementById('pictavo-start')?.complete);

        // At the page's load the picture is there, before the web player has shown anything.
        const start = await page.evaluate(() => {
            const img = document.getElementById('pictavo-start');
            return img && { complete: img.complete, width: img.naturalWidth, height: img.naturalHeight };
        });
        assert.deepEqual(start, { complete: true, width: W, height: H }, 'the start picture is loaded with the page');
        const before = await stageShot(page, `${viewport.width}-picture.png`);
        const { box } = before;
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.5 && box.y + box.height <= viewport.height + 0.5,
            `the whole stage is in the window: ${JSON.stringify(box)}`);
        assert.ok(Math.abs(box.width / box.height - W / H) < 0.01, 'the stage keeps its shape');
        assert.ok(box.width >= Math.min(viewport.width - 16, (viewport.height - 120) * W / H) - 1, 'as large as the window allows');
        for (const [x, y, rgb] of POINTS) assert.ok(near(before.img.atStage(x, y), rgb), `picture at ${x},${y}: ${before.img.atStage(x, y)}`);
        release();

        // The movie says when its first photo is on the stage, long before the fallback 5 s after loading.
        await page.waitForFunction(() => window.__handover.shownAt !== undefined, null, { timeout: 60_000 });
        const handover = await page.evaluate(() => window.__handover);
        assert.ok(handover.loaded !== undefined && handover.shownAt - handover.loaded < 4000,
            `handed over when the movie showed its photo: ${JSON.stringify(handover)}`);
        const player = await page.locator('ruffle-object, ruffle-embed').first().boundingBox();
        assert.deepEqual([player.x, player.y, player.width, player.height].map(Math.round), [box.x, box.y, box.width, box.height].map(Math.round),
            'the player fills the stage the picture filled');
        await hideRendererNotice(page);
        const afterShot = await stageShot(page, `${viewport.width}-movie.png`);
        for (const [x, y, rgb] of POINTS) assert.ok(near(afterShot.img.atStage(x, y), rgb), `movie at ${x},${y}: ${afterShot.img.atStage(x, y)}`);

        await settle(page);
        assert.deepEqual(log.problems(), []);
        await context.close();
    });
}
