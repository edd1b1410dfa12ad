// The template's preloader in an engine-composed show, served slowly: its progress bar in the preloader
// colour on the movie's background while the movie loads, then the show's first photo with the bar gone.
// The movie carries many small shapes so that the player takes several frames to load it.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-preloader-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const size = { width: 480, height: 360 };
const near = (p, rgb) => [p.r, p.g, p.b].every((v, i) => Math.abs(v - rgb[i]) <= 16);
const YELLOW = [255, 255, 0], BLACK = [0, 0, 0], RED = [255, 0, 0];

// The bar: 240 px wide, centred, 10 px high; its inside runs from x 122 to 358 on row 180.
const BAR_ROW = 180, INSIDE = [122, 358];

// What one screenshot shows: 'preloader' with the share of the bar filled, 'content', or something else.
function classify(img) {
    if (near(img.at(60, 60), RED) && near(img.at(240, BAR_ROW), RED)) return { state: 'content' };
    if (!near(img.at(60, 60), BLACK) || !near(img.at(INSIDE[0] + 1, BAR_ROW), YELLOW)) return { state: 'other' };
    let filled = 0;
    for (let x = INSIDE[0]; x < INSIDE[1]; x++) filled += near(img.at(x, BAR_ROW), YELLOW) ? 1 : 0;
    return { state: 'preloader', share: filled / (INSIDE[1] - INSIDE[0]) };
}

function show(name, ...options) {
    const file = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_template_show'), [file, '--preloader', '--extra', '55000', ...options]);
    return file;
}

for (const [name, options] of [['alone', []], ['with the navigation bar', ['--navbar', '1']]]) {
    test(`the preloader shows its progress, then the show (${name})`, async () => {
        const file = show(name.replace(/ /g, '-'), ...options);
        const summary = summarizeSwfFile(file);
        // The preloader's frame comes first; the show's frame is closed by a ShowFrame before the End.
        assert.equal(summary.frameCount, 2);
        const codes = summary.tags.map((t) => t.code);
        assert.deepEqual(codes.slice(-2), [1, 0]);
        const first = summary.tags.slice(0, codes.indexOf(1));
        assert.ok(first.some((t) => t.code === 26 && t.name === 'PRELOADER' && t.depth === 1), 'the preloader at depth 1');

        // The loading frames last a moment only; on a busy machine the screenshots may fall on either side of
        // them, so the movie is played again, up to three times, until one of them shows the bar.
        for (let attempt = 1; attempt <= 3; attempt++) {
            const sawBar = await withMovie(file, { ...size, bytesPerSecond: Math.ceil(statSync(file).size / 2) }, async (m) => {
                const seen = [];
                while (Date.now() - m.startedAt < 8000) {
                    const img = await m.image();
                    const what = classify(img);
                    if (what.state === 'preloader' && !seen.some((s) => s.state === 'preloader'))
                        await m.screenshot(path.join(dir, `${name}-loading.png`));
                    seen.push(what);
                    if (what.state === 'content') break;
                }
                const states = seen.map((s) => s.state);
                if (!states.includes('preloader') && attempt < 3) return false;
                const loading = seen.filter((s) => s.state === 'preloader');
                assert.ok(loading.length > 0, `the preloader's bar before the show: ${states}`);
                assert.equal(states.at(-1), 'content', `the first photo after loading: ${states}`);
                assert.ok(states.indexOf('content') > states.lastIndexOf('preloader'), 'the bar gone with the show');
                assert.ok(loading[0].share < 1, `the bar shows progress: ${loading.map((s) => s.share.toFixed(2))}`);
                await m.at(2500);
                const img = await m.image();
                assert.ok(near(img.at(240, BAR_ROW), RED) && near(img.at(120, BAR_ROW), RED), 'no bar over the photo');
                assert.deepEqual(m.errors().map((e) => e.text), []);
                return true;
            });
            if (sawBar) break;
        }
    });
}
