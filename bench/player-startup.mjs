// The player's start-up in Ruffle: from the moment the page asks Ruffle to load a show to the moment the
// show's first photo is on the stage (the movie traces it), for a show of 500 photos beside one of 2, side
// by side in one browser. Each is measured several times after a warm-up that compiles Ruffle once.
//   node bench/player-startup.mjs [RUNS]     (after building e2e_big_show; PICTAVO_BUILD_DIR as for tests)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from '../tests/e2e/lib/ruffle.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const runs = Number(process.argv[2] ?? 3);
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-startup-'));
const WIDTH = 640, HEIGHT = 480;

function show(count) {
    const file = path.join(dir, `show${count}.swf`);
    execFileSync(path.join(build, 'tests/e2e_big_show'), [file, String(count), String(WIDTH), String(HEIGHT)]);
    return file;
}

/** Milliseconds from the load request to the trace of the first photo. */
async function startup(file) {
    const asked = Date.now();
    let shown;
    await withMovie(file, { width: WIDTH, height: HEIGHT }, async (m) => {
        while (!m.traces().includes('shown Slide0')) {
            if (Date.now() - asked > 120_000) throw new Error(`${file}: the first photo never showed`);
            await m.waitMs(5);
        }
        shown = Date.now();
        const errors = m.errors();
        if (errors.length) throw new Error(`${file}: ${JSON.stringify(errors)}`);
    });
    return shown - asked;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

try {
    const files = { 2: show(2), 500: show(500) };
    await startup(files[2]);  // Ruffle's WebAssembly is compiled once, here
    const times = { 2: [], 500: [] };
    for (let r = 0; r < runs; r++) for (const count of [2, 500]) times[count].push(await startup(files[count]));
    for (const count of [2, 500]) {
        console.log(JSON.stringify({
            benchmark: 'player_startup', slides: count, photo: `${WIDTH}x${HEIGHT}`,
            movie_KB: Math.round(statSync(files[count]).size / 1024), runs_ms: times[count], median_ms: median(times[count]),
        }));
    }
} finally {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
}
