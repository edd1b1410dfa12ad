// Movie names holding characters that mean something in a URL or in HTML ("#", "?", "%", "&", quotes,
// blanks, non-ASCII letters), given with --name or taken from the project's name: each page published with
// pictavo loads its own movie in Chromium, and Ruffle plays it with nothing logged against it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { decodePng } from './lib/png.mjs';
import { launchBrowser, settle } from './lib/browser.mjs';
import { servePublished, waitForPlayer, watchLog } from './published-page.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-names-'));
const out = path.join(dir, 'out');
const W = 160, H = 120;
const ORANGE = [230, 120, 20];

// Each name alone, then all of them in one; the last page takes its name from the project file.
const NAMES = ['#1', 'what?', '100%', 'Tom & Jerry', 'say "hi"', "it's", 'two  words', 'Été 写真', "all #?%&\"' é"];
const PROJECT_NAME = '"quoted" show';

let server, browser;

before(async () => {
    server = await servePublished(out);
});

after(async () => {
    await browser?.close().catch(() => {});
    await server?.close();
    if (process.env.PICTAVO_E2E_KEEP) console.log(`kept ${dir}`);
    else rmSync(dir, { recursive: true, force: true });
});

function run(args) {
    const r = spawnSync(pictavo, args, { encoding: 'utf8', env: { ...process.env, PICTAVO_SETTINGS: path.join(dir, 'settings.ini') } });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

const pages = [];  // [page file name, movie file name]

test('pictavo publishes a page for every name, each naming its own movie', () => {
    execFileSync('convert', ['-size', `${W}x${H}`, `xc:rgb(${ORANGE.join(',')})`, path.join(dir, 'photo.jpg')]);
    writeFileSync(path.join(dir, 'settings.ini'), `[Options]\r\nWidth=${W}\r\nHeight=${H}\r\nSlideDuration=60\r\nIsLoop=0\r\n`);
    const project = path.join(dir, `${PROJECT_NAME}.pvs`);
    const made = run(['new', project, path.join(dir, 'photo.jpg')]);
    assert.equal(made.status, 0, made.stderr);

    for (const name of NAMES) {
        const published = run(['publish', project, '--type', 'html', '--out', out, '--name', name]);
        assert.equal(published.status, 0, published.stderr);
        assert.deepEqual(published.stdout.trim().split('\n'), [path.join(out, `${name}.swf`), path.join(out, `${name}.html`), path.join(out, `${name}_start.jpg`), path.join(out, `${name}_photos/`)]);
        pages.push([`${name}.html`, `${name}.swf`]);
    }
    const unnamed = run(['publish', project, '--type', 'html', '--out', out]);
    assert.equal(unnamed.status, 0, unnamed.stderr);
    pages.push([`${PROJECT_NAME}.html`, `${PROJECT_NAME}.swf`]);
    for (const [page] of pages) assert.ok(statSync(path.join(out, page)).size > 0, page);
});

test('each page plays its own movie in Ruffle, with no error logged', async () => {
    assert.equal(pages.length, NAMES.length + 1, 'the pages were published');
    browser = await launchBrowser();
    // A window whose height leaves the stage its own size below the heading (the page scales it to the window).
    const context = await browser.newContext({ viewport: { width: 600, height: H + 120 }, deviceScaleFactor: 1 });
    for (const [pageFile, movieFile] of pages) {
        const page = await context.newPage();
        const log = watchLog(page);
        server.requests.length = 0;

        await page.goto(`${server.origin}/${encodeURIComponent(pageFile)}`);
        const { box } = await waitForPlayer(page);
        assert.deepEqual([Math.round(box.width), Math.round(box.height)], [W, H], pageFile);

        // The photo shows once the movie runs: the page's start picture, the same photo, is gone by then.
        await page.waitForFunction(() => !document.getElementById('pictavo-start'), null, { timeout: 30_000 });
        let seen;
        for (const deadline = Date.now() + 20_000; Date.now() < deadline;) {
            const png = decodePng(await page.screenshot({ clip: { x: box.x + W / 2, y: box.y + H / 2, width: 1, height: 1 } }));
            seen = [...png.rgba.subarray(0, 3)];
            if (seen.every((v, i) => Math.abs(v - ORANGE[i]) <= 24)) break;
        }
        assert.ok(seen.every((v, i) => Math.abs(v - ORANGE[i]) <= 24), `${pageFile}: the photo is shown, seen ${seen}`);
        assert.ok(server.requests.includes(`/${movieFile}`), `${pageFile} asked for its movie; asked for ${server.requests.join(', ')}`);
        const picture = movieFile.replace(/\.swf$/, '_start.jpg');
        assert.ok(server.requests.includes(`/${picture}`), `${pageFile} asked for its start picture; asked for ${server.requests.join(', ')}`);
        const photo = movieFile.replace(/\.swf$/, '_photos/1.jpg');
        assert.ok(server.requests.includes(`/${photo}`), `${pageFile} asked for its photo; asked for ${server.requests.join(', ')}`);
        await settle(page);
        assert.deepEqual(log.problems(), [], pageFile);
        await page.close();
    }
});
