// The camera's motion, in the renderer and in the real player: a show published from a strip of moving
// photos (movies/motion_show.cpp: every preset, an off-centre zoom as the automatic motion makes, a zoom to
// 2 times and a photo smaller than the stage, joined by fades, a growing turn, a slide and shutters) is
// looked at by Ruffle at 0, 25, 50, 75 and 100 % of each photo's time and in the middle of its transitions,
// and the renderer's frame of each moment agrees with the screenshot within the renderer's tolerance
// (lib/framediff.mjs). Then the photo moves: no two moments of a photo's time look alike. Set
// PICTAVO_E2E_SHOTS to a folder to keep both pictures of every moment, PICTAVO_E2E_VERBOSE to print the
// figures.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { decodePng } from './lib/png.mjs';
import { MEAN_LIMIT, P99_LIMIT, frameDifference } from './lib/framediff.mjs';

const SIZE = 160;
const LOOK_HEIGHT = 128; // the lowest 32 rows are left to a navigation bar

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-motion-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

async function nextTrace(m, count, timeoutMs = 20_000) {
    const until = Date.now() + timeoutMs;
    while (m.traces().length <= count) {
        if (Date.now() > until) throw new Error(`no stop reached after ${m.traces().join(', ')}`);
        await m.waitMs(20);
    }
    return m.traces()[count];
}

test('the renderer moves every preset and the automatic motion as the player does, transitions included', async () => {
    const movie = path.join(dir, 'motion.swf');
    const moments = execFileSync(path.join(build, 'tests/e2e_motion_show'), [movie], { encoding: 'utf8' })
        .trim().split('\n').map((line) => {
            const space = line.indexOf(' ');
            return { time: Number(line.slice(0, space)), label: line.slice(space + 1) };
        });
    assert.ok(moments.length >= 35, `${moments.length} moments`);
    const faults = [];
    const worst = { mean: 0, p99: 0 };
    const seen = new Map();
    await withMovie(movie, { width: SIZE, height: SIZE, config: { allowScriptAccess: true } }, async (m) => {
        for (let k = 0; k < moments.length; k++) {
            const { time, label } = moments[k];
            assert.equal(await nextTrace(m, k), `stop ${time}`, 'the show stops where it was told');
            const png = await m.screenshot();
            const ruffle = decodePng(png);
            const ours = path.join(dir, `motion-${time}.png`);
            const d = frameDifference(ruffle, decodePng(readFileSync(ours)), SIZE, LOOK_HEIGHT);
            worst.mean = Math.max(worst.mean, d.mean);
            worst.p99 = Math.max(worst.p99, d.p99);
            if (process.env.PICTAVO_E2E_VERBOSE) console.log(`${label} (${time} ms): mean ${d.mean.toFixed(2)} p99 ${d.p99}`);
            if (shots) {
                writeFileSync(path.join(shots, `motion-${time}-ruffle.png`), png);
                copyFileSync(ours, path.join(shots, `motion-${time}-ours.png`));
            }
            if (d.mean > MEAN_LIMIT || d.p99 > P99_LIMIT)
                faults.push(`${label} (${time} ms): mean ${d.mean.toFixed(2)}, 99th percentile ${d.p99}`);
            for (const one of label.split('; ')) seen.set(one, ruffle);
            await m.page.evaluate(() => document.getElementById('player').resumeShow());
        }
        assert.deepEqual(m.errors(), []);
    });
    console.log(`largest differences: mean ${worst.mean.toFixed(2)}, 99th percentile ${worst.p99}`);
    assert.deepEqual(faults, []);
    // The player moves each photo: its quarter moments differ from one another (a still photo would show
    // the same picture at 25, 50 and 75 %).
    const still = [];
    const photos = new Set(moments.flatMap((x) => x.label.split('; ')).map((l) => l.replace(/ at \d+ %|, transition (in|out)/, '')));
    for (const label of photos) {
        const quarters = [25, 50, 75].map((s) => seen.get(`${label} at ${s} %`)).filter(Boolean);
        for (let i = 1; i < quarters.length; i++) {
            const d = frameDifference(quarters[i - 1], quarters[i], SIZE, LOOK_HEIGHT);
            if (d.mean < 1) still.push(`${label}: ${[25, 50, 75][i - 1]} % and ${[25, 50, 75][i]} % alike (mean ${d.mean.toFixed(2)})`);
        }
    }
    assert.deepEqual(still, []);
});
