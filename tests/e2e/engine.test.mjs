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

// True once a screenshot taken before `until` ms shows what `seen` accepts at the two sample points.
async function sees(m, until, seen) {
    while (Date.now() - m.startedAt < until) {
        const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
        if (seen(l, r)) return true;
    }
    return false;
}

test('an engine-composed show plays its photos and transitions and stops on the last', async () => {
    const file = path.join(dir, 'show.swf');
    execFileSync(path.join(build, 'tests/e2e_engine_show'), [file]);
    const summary = summarizeSwfFile(file);
    assert.ok(summary.tags.length > 10, 'swf-parser reads the movie');
    await withMovie(file, { width: 200, height: 150 }, async (m) => {
        assert.ok(await sees(m, 1900, (l, r) => near(l, RED) && near(r, RED)), 'the red photo');
        assert.ok(await sees(m, 3900, (l) => l[0] < 16 && l[1] < 16 && l[2] < 16), 'black between the photos');
        assert.ok(await sees(m, 5900, (l, r) => near(l, GREEN) && near(r, GREEN)), 'the green photo');
        assert.ok(await sees(m, 6900, (l, r) => near(l, GREEN) && near(r, BLUE)), 'the blue photo sliding in');
        await m.at(9000);
        const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
        assert.ok(near(l, BLUE) && near(r, BLUE), `stopped on the blue photo: ${l} ${r}`);
        assert.deepEqual(m.errors(), []);
    });
});
