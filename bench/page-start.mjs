// A published page's start, served over http, for a show of 5 photos beside one of 2000, side by side in one
// browser: when the first photo is visible as the page's picture (from the start of the navigation), and when
// the movie itself shows its first photo and takes over.
//   node bench/page-start.mjs [RUNS]     (after building; PICTAVO_BIN_DIR as for tests)
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { servePublished } from '../tests/e2e/published-page.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const runs = Number(process.argv[2] ?? 3);
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-page-start-'));
const out = path.join(dir, 'out');

function publish(count) {
    const photos = [];
    for (let i = 0; i < Math.min(count, 50); i++) {
        const file = path.join(dir, `p${i}.jpg`);
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${(i * 37) % 256},${(i * 71) % 256},${(i * 13) % 256})`, '-quality', '90', file]);
        photos.push(file);
    }
    const settings = path.join(dir, 'settings.ini');
    writeFileSync(settings, '[Options]\r\nWidth=640\r\nHeight=480\r\nSlideDuration=3\r\nTransDuration=1\r\nIsLoop=0\r\n');
    const env = { ...process.env, PICTAVO_SETTINGS: settings };
    const project = path.join(dir, `show${count}.pvs`);
    const list = Array.from({ length: count }, (_, i) => photos[i % photos.length]);
    for (const args of [['new', project, ...list], ['publish', project, '--type', 'html', '--out', out, '--name', `show${count}`]]) {
        const r = spawnSync(path.join(bin, 'pictavo'), args, { encoding: 'utf8', env, maxBuffer: 1 << 26 });
        if (r.status !== 0) throw new Error(r.stderr);
    }
    return `show${count}.html`;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const pages = { 5: publish(5), 2000: publish(2000) };
const server = await servePublished(out);
const browser = await launchBrowser();
try {
    const measure = async (file) => {
        const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
        await page.addInitScript(() => {
            window.__start = {};
            new MutationObserver(() => {
                if (window.__start.movie === undefined && document.getElementById('pictavo-stage') && !document.getElementById('pictavo-start'))
                    window.__start.movie = performance.now();
            }).observe(document, { childList: true, subtree: true });
        });
        await page.goto(`${server.origin}/${file}`, { waitUntil: 'commit' });
        await page.waitForFunction(() => {
            const img = document.getElementById('pictavo-start');
            if (img?.complete && img.naturalWidth > 0 && window.__start.picture === undefined) window.__start.picture = performance.now();
            return window.__start.picture !== undefined || window.__start.movie !== undefined;
        }, null, { polling: 'raf', timeout: 120_000 });
        await page.waitForFunction(() => window.__start.movie !== undefined, null, { timeout: 300_000 });
        const t = await page.evaluate(() => window.__start);
        await page.close();
        return t;
    };
    await measure(pages[5]);  // Ruffle's WebAssembly is compiled once, here
    const times = { 5: { picture: [], movie: [] }, 2000: { picture: [], movie: [] } };
    for (let r = 0; r < runs; r++) {
        for (const count of [5, 2000]) {
            const t = await measure(pages[count]);
            times[count].picture.push(Math.round(t.picture));
            times[count].movie.push(Math.round(t.movie));
        }
    }
    for (const count of [5, 2000]) {
        console.log(JSON.stringify({
            benchmark: 'page_start', photos: count, picture_ms: times[count].picture, movie_ms: times[count].movie,
            picture_median_ms: median(times[count].picture), movie_median_ms: median(times[count].movie),
        }));
    }
    // The movie's first photo for 2000 photos against 5 (2 or less is the aim).
    console.log(JSON.stringify({ benchmark: 'page_start_ratio', photos: '2000/5',
                                 movie_ratio: Math.round(median(times[2000].movie) / median(times[5].movie) * 100) / 100 }));
} finally {
    await browser.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
}
