// A show composed by the slideshow engine, with the player built into the program, played by Ruffle.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-engine-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const near = (p, rgb) => p.every((v, i) => Math.abs(v - rgb[i]) <= 16);
const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255];

// The show stands at each stop point while the picture is looked at, whatever the machine's pace:
// [time, what, seen(l, r)] at the left and right sample points.
const STOPS = [
    [1500, 'the red photo', (l, r) => near(l, RED) && near(r, RED)],
    [3000, 'black between the photos', (l) => l[0] < 16 && l[1] < 16 && l[2] < 16],
    [5000, 'the green photo', (l, r) => near(l, GREEN) && near(r, GREEN)],
    [6600, 'the blue photo sliding in', (l, r) => near(l, GREEN) && near(r, BLUE)],
    [8000, 'the blue photo', (l, r) => near(l, BLUE) && near(r, BLUE)],
];

test('an engine-composed show plays its photos and transitions and stops on the last', async () => {
    const file = path.join(dir, 'show.swf');
    execFileSync(path.join(build, 'tests/e2e_engine_show'), [file, STOPS.map(([t]) => t).join(',')]);
    const summary = summarizeSwfFile(file);
    assert.ok(summary.tags.length > 10, 'swf-parser reads the movie');
    await withMovie(file, { width: 200, height: 150, config: { allowScriptAccess: true } }, async (m) => {
        for (const [time, what, seen] of STOPS) {
            await m.reachStop(time);
            const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
            assert.ok(seen(l, r), `${what} at ${time} ms: ${l} ${r}`);
            await m.resumeShow();
        }
        // played to its end, it stays on the blue photo
        await m.waitMs(2000);
        const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
        assert.ok(near(l, BLUE) && near(r, BLUE), `stopped on the blue photo: ${l} ${r}`);
        assert.deepEqual(m.errors(), []);
    });
});
