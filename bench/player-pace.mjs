// The player's pace in Ruffle on long shows, where its per-frame work must not grow with the number of slides:
//  - play: a show of SLIDES photos each shown for 10 ms at 25 frames per second (four photos begin in every
//    frame), played from its stop point to the last photo; the movie traces its frame count and getTimer()
//    every 25 frames, from which the milliseconds per frame and frames per second come, and the time spent in
//    the player's own per-frame work (its tick) within them;
//  - seek: a show of SEEK_SLIDES such photos, moved from its stop point to just before its last photo; the
//    wall time from the seek to the trace of the last photo on the stage.
// In headless Chromium on a loaded test machine Ruffle gets only about five animation frames a second, so
// ms_per_frame cannot fall below some 200 ms whatever the show; player_ms_per_frame is the player's own share.
// Both report how many slides were attached when the last photo showed (memory stays flat when that is small).
// Build directories given after the counts are measured side by side in one run (to compare two players,
// build e2e_big_show in each); without them, PICTAVO_BUILD_DIR or build.
//   node bench/player-pace.mjs [SLIDES] [SEEK_SLIDES] [BUILD_DIR...]   (after building e2e_big_show)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from '../tests/e2e/lib/ruffle.mjs';

const slides = Number(process.argv[2] ?? 500), seekSlides = Number(process.argv[3] ?? 2000);
const builds = process.argv.length > 4 ? process.argv.slice(4) : [process.env.PICTAVO_BUILD_DIR ?? 'build'];
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-pace-'));
const WIDTH = 64, HEIGHT = 48, LIMIT_MS = 300_000;
// The show's timing as e2e_big_show writes it: the first photo for 2 s, then one photo every 10 ms.
const lastStart = (count) => 2000 + (count - 2) * 10;

function show(build, count) {
    const file = path.join(dir, `show${builds.indexOf(build)}-${count}.swf`);
    execFileSync(path.join(build, 'tests/e2e_big_show'), [file, String(count)]);
    return file;
}

async function waitFor(m, pattern, since) {
    for (;;) {
        const hit = m.traces().find((t) => pattern.test(t));
        if (hit) return hit;
        if (Date.now() - since > LIMIT_MS) throw new Error(`no ${pattern} within ${LIMIT_MS} ms`);
        await m.waitMs(20);
    }
}

function checkErrors(m) {
    const errors = m.errors();
    if (errors.length) throw new Error(JSON.stringify(errors));
}

async function play(build, count) {
    let result;
    await withMovie(show(build, count), { width: WIDTH, height: HEIGHT, config: { allowScriptAccess: true } }, async (m) => {
        await waitFor(m, /^stop /, Date.now());
        const resumed = Date.now();
        await m.page.evaluate(() => document.getElementById('player').resumeShow());
        const last = await waitFor(m, /^last on stage/, resumed);
        const wall = Date.now() - resumed;
        const pace = m.traces().filter((t) => t.startsWith('pace ')).map((t) => t.split(' ').map(Number));
        const [, f0, , ms0, tick0] = pace[0], [, f1, , ms1, tick1] = pace.at(-1);
        const msPerFrame = (ms1 - ms0) / (f1 - f0);
        checkErrors(m);
        result = {
            benchmark: 'player_pace_play', build, slides: count, frames_to_last: Math.ceil((lastStart(count) - 1000) / 40),
            wall_ms_to_last: wall, ms_per_frame: Math.round(msPerFrame * 10) / 10,
            player_ms_per_frame: Math.round((tick1 - tick0) / (f1 - f0) * 10) / 10,
            fps: Math.round(10000 / msPerFrame) / 10, attached_at_last: Number(last.split(' ')[3]),
        };
    });
    return result;
}

async function seek(build, count) {
    let result;
    await withMovie(show(build, count), { width: WIDTH, height: HEIGHT, config: { allowScriptAccess: true } }, async (m) => {
        await waitFor(m, /^stop /, Date.now());
        const asked = Date.now();
        await m.page.evaluate((ms) => document.getElementById('player').seekShow(ms), lastStart(count) - 30);
        const last = await waitFor(m, /^last on stage/, asked);
        checkErrors(m);
        result = {
            benchmark: 'player_pace_seek', build, slides: count, wall_ms_to_last: Date.now() - asked,
            attached_at_last: Number(last.split(' ')[3]),
        };
    });
    return result;
}

try {
    for (const build of builds) console.log(JSON.stringify(await play(build, slides)));
    for (const build of builds) console.log(JSON.stringify(await seek(build, seekSlides)));
} finally {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
}
