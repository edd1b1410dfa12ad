// The player's start-up in Ruffle: from the moment the page asks Ruffle to load a show to the moment the
// show's first photo is on the stage (the movie traces it), for a show of 2000 photos beside one of 2, side
// by side in one browser, with the photos beside the movie as a page keeps them ("beside") and inside it as
// the movie alone keeps them ("inside"). Each is measured several times after a warm-up that compiles Ruffle
// once.
//   node bench/player-startup.mjs [RUNS] [COUNT]   (after building e2e_big_show; PICTAVO_BUILD_DIR as for tests)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from '../tests/e2e/lib/ruffle.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const runs = Number(process.argv[2] ?? 3);
const COUNTS = [2, Number(process.argv[3] ?? 2000)];
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-startup-'));
const WIDTH = 640, HEIGHT = 480;

function show(count, layout) {
    const file = path.join(dir, `${layout}${count}.swf`);
    execFileSync(path.join(build, 'tests/e2e_big_show'),
                 [file, String(count), String(WIDTH), String(HEIGHT), ...(layout === 'beside' ? ['--beside'] : [])]);
    return file;
}

/** Milliseconds from the load request to the trace of the first photo. */
async function startup(file) {
    const asked = Date.now();
    let shown;
    const timed = withMovie(file, { width: WIDTH, height: HEIGHT }, async (m) => {
        while (!m.traces().includes('shown Slide0')) {
            if (Date.now() - asked > 120_000) throw new Error(`${file}: the first photo never showed`);
            await m.waitMs(5);
        }
        shown = Date.now();
        let rgb = m.rgb(await m.pixel(WIDTH / 2, HEIGHT / 2));
        for (let i = 0; i < 20 && !(rgb[0] > 200); i++) {  // drawn a frame or two after it is put on the stage
            await m.waitMs(100);
            rgb = m.rgb(await m.pixel(WIDTH / 2, HEIGHT / 2));
        }
        if (!(rgb[0] > 200 && rgb[1] < 60 && rgb[2] < 60)) throw new Error(`${file}: the first photo is not on the stage (${rgb})`);
        const errors = m.errors();
        if (errors.length) throw new Error(`${file}: ${JSON.stringify(errors)}`);
    });
    // What the player logs once it is removed comes after the figure: told, not fatal to the run.
    await timed.catch((e) => {
        if (shown === undefined || !/while it was removed/.test(e.message)) throw e;
        console.error(`${path.basename(file)}: ${e.message}`);
    });
    return shown - asked;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

try {
    const cases = [];
    for (const layout of ['beside', 'inside']) for (const count of COUNTS) cases.push({ layout, count, file: show(count, layout), times: [] });
    await startup(cases[0].file);  // Ruffle's WebAssembly is compiled once, here
    for (let r = 0; r < runs; r++) for (const c of cases) c.times.push(await startup(c.file));
    for (const c of cases) {
        console.log(JSON.stringify({
            benchmark: 'player_startup', photos: c.layout, slides: c.count, photo: `${WIDTH}x${HEIGHT}`,
            movie_KB: Math.round(statSync(c.file).size / 1024), runs_ms: c.times, median_ms: median(c.times),
        }));
    }
    for (const layout of ['beside', 'inside']) {
        const [few, many] = cases.filter((c) => c.layout === layout);
        console.log(JSON.stringify({ benchmark: 'player_startup_ratio', photos: layout, slides: `${many.count}/${few.count}`,
                                     ratio: Math.round(median(many.times) / median(few.times) * 100) / 100 }));
    }
} finally {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
}
