// The native renderer against the real player: for every transition recipe and the default one, at the stop
// points the transition checks use (before, in the middle of and after each transition), the renderer's
// frame of the same show at the same time and Ruffle's screenshot agree within the tolerance below; so they
// do for a few other shows (texts, a turning photo, the background at the end, a loop). And a published
// video plays in the browser's <video> element.
//
// The tolerance is that of lib/framediff.mjs. Set PICTAVO_E2E_SHOTS to a folder to keep both pictures of
// every stop, PICTAVO_E2E_VERBOSE to print every stop's figures.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { launchBrowser } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';
import { MEAN_LIMIT, P99_LIMIT, frameDifference } from './lib/framediff.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-render-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const SIZE = 160;
const LOOK_HEIGHT = 128; // the lowest 32 rows are left to a navigation bar
const DIPS = new Set([38, 39, 40, 41, 42, 43, 44, 45]);

// The same moments as the transition checks.
function mixtureTimes(recipe) {
    if (DIPS.has(recipe)) return [0.25, 0.5, 0.75];
    if (recipe >= 22 && recipe <= 25) return [0.25];
    if ((recipe >= 26 && recipe <= 29) || recipe === 8 || recipe === 9) return [0.75];
    return [0.5];
}

function schedule(recipes) {
    const stops = [];
    recipes.forEach((recipe, i) => {
        const S = (1 + 2 * i) * 1000;
        stops.push([S - 500, recipe]);
        for (const f of mixtureTimes(recipe)) stops.push([S + 1000 * f, recipe]);
        if (i === recipes.length - 1) stops.push([S + 1500, recipe]);
    });
    return stops;
}

/** Mean and 99th percentile of the per-channel differences of two RGBA pictures over the looked-at rows. */
export function difference(a, b) {
    return frameDifference(a, b, SIZE, LOOK_HEIGHT);
}

async function nextTrace(m, count, timeoutMs = 20_000) {
    const until = Date.now() + timeoutMs;
    while (m.traces().length <= count) {
        if (Date.now() > until) throw new Error(`no stop reached after ${m.traces().join(', ')}`);
        await m.waitMs(20);
    }
    return m.traces()[count];
}

const worst = { mean: 0, p99: 0 };

/** Compares every stop of the show of `recipes`; returns the stops out of tolerance. */
async function compareRecipes(name, recipes) {
    const stops = schedule(recipes);
    const times = stops.map(([time]) => time).join(',');
    const movie = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_transitions_show'), [movie, times, ...recipes.map(String)]);
    const frames = path.join(dir, `${name}-frames.swf`);
    execFileSync(path.join(build, 'tests/e2e_render_frames'), [frames, times, ...recipes.map(String)]);
    const faults = [];
    await withMovie(movie, { width: SIZE, height: SIZE, config: { allowScriptAccess: true } }, async (m) => {
        for (let k = 0; k < stops.length; k++) {
            const [time, recipe] = stops[k];
            assert.equal(await nextTrace(m, k), `stop ${time}`, 'the show stops where it was told');
            const png = await m.screenshot();
            const ours = path.join(dir, `${name}-frames-${time}.png`);
            const d = difference(decodePng(png), decodePng(readFileSync(ours)));
            if (process.env.PICTAVO_E2E_VERBOSE) console.log(`recipe ${recipe} at ${time}: mean ${d.mean.toFixed(2)} p99 ${d.p99}`);
            worst.mean = Math.max(worst.mean, d.mean);
            worst.p99 = Math.max(worst.p99, d.p99);
            if (shots) {
                writeFileSync(path.join(shots, `${name}-${time}-recipe${recipe}-ruffle.png`), png);
                copyFileSync(ours, path.join(shots, `${name}-${time}-recipe${recipe}-ours.png`));
            }
            if (d.mean > MEAN_LIMIT || d.p99 > P99_LIMIT)
                faults.push(`recipe ${recipe} at ${time} ms: mean ${d.mean.toFixed(2)}, 99th percentile ${d.p99}`);
            await m.page.evaluate(() => document.getElementById('player').resumeShow());
        }
        assert.deepEqual(m.errors(), []);
    });
    return faults;
}

const ALL = [...Array(46).keys(), -1];

test('the renderer draws the first recipes as the player does', async () => {
    assert.deepEqual(await compareRecipes('first', ALL.slice(0, 24)), []);
    console.log(`largest differences so far: mean ${worst.mean.toFixed(2)}, 99th percentile ${worst.p99}`);
});

test('the renderer draws the other recipes and the default one as the player does', async () => {
    assert.deepEqual(await compareRecipes('second', ALL.slice(24)), []);
    console.log(`largest differences: mean ${worst.mean.toFixed(2)}, 99th percentile ${worst.p99}`);
});

// Shows beyond the transitions (render_cases.cpp): a photo with text overlays drawn onto it, a turning photo,
// the movie's background once the last slide is gone, and a looping show, whose second round the player
// draws as its first.
test('the renderer draws texts, a turning photo, the closing background and a second round as the player does', async () => {
    const faults = [];
    for (const name of ['text', 'rotation', 'background', 'loop']) {
        const movie = path.join(dir, `case-${name}.swf`);
        const stops = execFileSync(path.join(build, 'tests/e2e_render_cases'), [name, movie], { encoding: 'utf8' })
            .trim().split(',').map(Number);
        const firstRound = new Map();
        await withMovie(movie, { width: SIZE, height: SIZE, config: { allowScriptAccess: true } }, async (m) => {
            for (let k = 0; k < stops.length; k++) {
                const time = stops[k];
                assert.equal(await nextTrace(m, k), `stop ${time}`, `${name}: the show stops where it was told`);
                const png = await m.screenshot();
                const ruffle = decodePng(png);
                const round = firstRound.has(time) ? 2 : 1;
                const ours = path.join(dir, `case-${name}-${time}${round === 2 ? '-round2' : ''}.png`);
                const d = difference(ruffle, decodePng(readFileSync(ours)));
                if (process.env.PICTAVO_E2E_VERBOSE)
                    console.log(`${name} at ${time} (round ${round}): mean ${d.mean.toFixed(2)} p99 ${d.p99}`);
                if (shots) {
                    writeFileSync(path.join(shots, `case-${name}-${time}-round${round}-ruffle.png`), png);
                    copyFileSync(ours, path.join(shots, `case-${name}-${time}-round${round}-ours.png`));
                }
                if (d.mean > MEAN_LIMIT || d.p99 > P99_LIMIT)
                    faults.push(`${name} at ${time} ms, round ${round}: mean ${d.mean.toFixed(2)}, 99th percentile ${d.p99}`);
                if (round === 2) {
                    const again = difference(ruffle, firstRound.get(time));
                    if (again.mean > 0 || again.p99 > 0)
                        faults.push(`${name} at ${time} ms: the second round differs from the first by mean ${again.mean.toFixed(2)}`);
                } else {
                    firstRound.set(time, ruffle);
                }
                await m.page.evaluate(() => document.getElementById('player').resumeShow());
            }
            assert.deepEqual(m.errors(), []);
        });
    }
    assert.deepEqual(faults, []);
});

// A video published from the command line, served over HTTP, played by Chromium's <video> element.
test('a published video plays in the browser', async () => {
    const settings = path.join(dir, 'settings.ini');
    writeFileSync(settings, '[Options]\r\nWidth=320\r\nHeight=240\r\nIsLoop=0\r\n');
    const env = { ...process.env, PICTAVO_SETTINGS: settings };
    const pictures = ['red-blue', 'green-yellow'].map((c, i) => {
        const f = path.join(dir, `p${i}.jpg`);
        execFileSync('convert', ['-size', '320x240', `plasma:${c}`, f]);
        return f;
    });
    const tune = path.join(dir, 'tune.wav');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', tune, 'synth', '6', 'sine', '440']);
    const project = path.join(dir, 'video.pvs');
    execFileSync(path.join(bin, 'pictavo'), ['new', project, ...pictures, '--music', tune], { env });
    const out = path.join(dir, 'video-out');
    execFileSync(path.join(bin, 'pictavo'), ['publish', project, '--type', 'mp4', '--out', out, '--fps', '25'], { env });
    const video = path.join(out, 'video.mp4');

    const server = createServer((req, res) => {
        if (req.url === '/') {
            res.writeHead(200, { 'content-type': 'text/html' });
            res.end('<!doctype html><video id="v" src="/video.mp4" muted playsinline></video>');
            return;
        }
        const bytes = readFileSync(video);
        res.writeHead(200, { 'content-type': 'video/mp4', 'content-length': bytes.length });
        res.end(bytes);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const browser = await launchBrowser();
    try {
        const page = await browser.newPage();
        await page.goto(`http://127.0.0.1:${server.address().port}/`);
        const state = await page.evaluate(async () => {
            const v = document.getElementById('v');
            await new Promise((resolve, reject) => {
                if (v.readyState >= 2) resolve();
                v.addEventListener('loadeddata', resolve, { once: true });
                v.addEventListener('error', () => reject(new Error(`video error ${v.error && v.error.code}`)), { once: true });
            });
            await v.play();
            await new Promise((resolve) => setTimeout(resolve, 1500));
            return { width: v.videoWidth, height: v.videoHeight, time: v.currentTime, duration: v.duration, error: v.error };
        });
        assert.equal(state.error, null);
        assert.equal(state.width, 320);
        assert.equal(state.height, 240);
        assert.ok(state.time > 0.5, `it plays: at ${state.time} s after 1.5 s`);
        // two slides of 2 s, and a transition of 2 s unless the random one is a cut: the video lasts its show
        assert.ok(state.duration >= 3.99, `duration ${state.duration}`);
    } finally {
        await browser.close();
        server.close();
    }
});

// What the command says to video sizes and frame rates it cannot use, before it reads the project's photos.
test('pictavo publish --type mp4 refuses unusable sizes and frame rates by name and rounds odd sizes', () => {
    const settings = path.join(dir, 'cli-settings.ini');
    writeFileSync(settings, '[Options]\r\nWidth=160\r\nHeight=120\r\nIsLoop=0\r\n');
    const env = { ...process.env, PICTAVO_SETTINGS: settings };
    const photo = path.join(dir, 'cli.jpg');
    execFileSync('convert', ['-size', '160x120', 'plasma:red-blue', photo]);
    const project = path.join(dir, 'cli.pvs');
    execFileSync(path.join(bin, 'pictavo'), ['new', project, photo], { env, stdio: 'ignore' });
    const out = path.join(dir, 'cli-out');
    const publish = (...extra) =>
        spawnSync(path.join(bin, 'pictavo'), ['publish', project, '--type', 'mp4', '--out', out, ...extra], { env, encoding: 'utf8' });
    const refused = [
        [['--video-size', '0x0'], /The video size 0 x 0 is too small/],
        [['--video-size', '100000x100000'], /The video size 100000 x 100000 is too large/],
        [['--fps', '0'], /The frame rate 0 cannot be used: a video has from 1 to 120 frames per second/],
        [['--fps', '1000'], /The frame rate 1000 cannot be used/],
    ];
    for (const [args, message] of refused) {
        const r = publish(...args);
        assert.equal(r.status, 1, args.join(' '));
        assert.match(r.stderr, message);
        assert.equal(existsSync(path.join(out, 'cli.mp4')), false);
    }
    const wrong = publish('--video-size', 'big');
    assert.equal(wrong.status, 2);
    assert.match(wrong.stderr, /--video-size is WIDTHxHEIGHT, such as 1280x720/);
    const odd = publish('--video-size', '161x121', '--fps', '10');
    assert.equal(odd.status, 0, odd.stderr);
    assert.match(odd.stderr, /H\.264 video needs even sizes: the video is made at 160 x 120 instead of 161 x 121/);
    const probe = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=width,height,r_frame_rate', '-of', 'csv=p=0',
        path.join(out, 'cli.mp4')], { encoding: 'utf8' });
    assert.equal(probe.trim(), '160,120,10/1');
});
