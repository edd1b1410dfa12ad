// Every transition recipe played by Ruffle in an engine-composed show: before each transition the previous
// photo stands whole, in its middle the picture is a mixture of the two (in the way the recipe mixes them),
// after it the new photo stands whole. The show pauses at stop points, so every picture is taken at an exact
// time of the show's clock however slowly the machine runs; the page resumes it through an external call.
// Set PICTAVO_E2E_SHOTS to a folder to keep the screenshots.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { decodePng } from './lib/png.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-transitions-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin');
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const SIZE = 160;
const LOOK_HEIGHT = 128;  // the lowest 32 rows are left to a navigation bar
const RED = [255, 0, 0], YELLOW = [255, 255, 0], BLUE = [0, 0, 255], CYAN = [0, 255, 255], GREY = [128, 128, 128];
// Photo A is red over yellow, photo B blue over cyan; the top halves end at row 80.
const PHOTOS = { A: [RED, YELLOW], B: [BLUE, CYAN] };
const colourOf = (photo, y) => PHOTOS[photo][y < SIZE / 2 ? 0 : 1];
const DIPS = {
    38: [-255, -255, -255], 39: [255, 255, -255], 40: [255, -255, -255], 41: [-255, -255, 255],
    42: [-255, 255, -255], 43: [-255, 255, 255], 44: [-100, -255, 255], 45: [255, 255, 255],
};

const near = (p, q, tolerance = 48) => p.every((v, i) => Math.abs(v - q[i]) <= tolerance);
const clamp = (v) => Math.max(0, Math.min(255, v));
const offset = (c, o, f) => c.map((v, i) => clamp(v + o[i] * f));
const mix = (p, q, f) => p.map((v, i) => v * (1 - f) + q[i] * f);

/** The screenshot's looked-at part as a function of (x, y) giving [r, g, b]. */
function picture(png) {
    const img = decodePng(png);
    return (x, y) => {
        const i = (y * img.width + x) * 4;
        return [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
    };
}

/** Shares of the looked-at pixels that `expected(x, y)` accepts, for each named expectation. */
function shares(at, expectations) {
    const counts = Object.fromEntries(Object.keys(expectations).map((k) => [k, 0]));
    for (let y = 0; y < LOOK_HEIGHT; y++) {
        for (let x = 0; x < SIZE; x++) {
            const p = at(x, y);
            for (const [k, accepts] of Object.entries(expectations)) if (accepts(p, x, y)) counts[k]++;
        }
    }
    const n = SIZE * LOOK_HEIGHT;
    return Object.fromEntries(Object.entries(counts).map(([k, v]) => [k, v / n]));
}

// Points the new photo has reached first and the old one still holds, in the middle of a transition.
const SLIDE_FROM = { 0: [-1, 0], 1: [1, 0], 2: [0, -1], 3: [0, 1], 4: [-1, -1], 5: [1, -1], 6: [-1, 1], 7: [1, 1] };

/**
 * What the middle of the transition from photo `from` to photo `to` by `recipe` must show; returns a list of
 * failures (empty when all is well).
 */
function middleFaults(recipe, at, from, to) {
    const faults = [];
    const isOld = (p, x, y) => near(p, colourOf(from, y));
    const isNew = (p, x, y) => near(p, colourOf(to, y));
    const s = shares(at, { old: isOld, new: isNew, grey: (p) => near(p, GREY, 12) });
    const expect = (ok, what) => {
        if (!ok) faults.push(`${what} (old ${s.old.toFixed(2)}, new ${s.new.toFixed(2)}, grey ${s.grey.toFixed(2)})`);
    };
    const pixelIs = (x, y, colour, what) => {
        const p = at(x, y);
        if (!near(p, colour)) faults.push(`${what}: ${p} at ${x},${y}, not ${colour}`);
    };
    if (recipe < 0) {
        expect(s.new > 0.97, 'the default recipe shows the new photo at once');
        return faults;
    }
    expect(s.grey < 0.02, 'nothing shows the empty stage');
    expect(s.old < 0.95 && s.new < 0.95, 'neither photo alone');
    const [oldTop, oldBottom] = PHOTOS[from], [newTop, newBottom] = PHOTOS[to];
    if (SLIDE_FROM[recipe]) {
        const [dx, dy] = SLIDE_FROM[recipe];
        const newX = 80 + 60 * dx, newY = 40 + 80 * Math.max(dy, 0), oldX = 80 - 60 * dx, oldY = dy > 0 ? 40 : 120;
        const p = at(newX, newY);
        if (isOld(p, newX, newY) || !(near(p, newTop) || near(p, newBottom))) faults.push(`the new photo is not in at ${newX},${newY}: ${p}`);
        pixelIs(oldX, oldY, colourOf(from, oldY), 'the old photo stays on the far side');
    } else if (recipe === 8 || recipe === 9) {
        expect(s.old > 0.05 && s.new < 0.9, 'the old photo round the turned one');
    } else if (recipe === 10) {
        const blend = shares(at, { half: (p, x, y) => near(p, mix(colourOf(from, y), colourOf(to, y), 0.5), 24) });
        expect(blend.half > 0.9, 'half of each photo everywhere');
    } else if ((recipe >= 11 && recipe <= 30) || recipe === 36 || recipe === 37) {
        // Reveals: every pixel is one photo or the other, in place, and each holds a fair share.
        expect(s.old > 0.1 && s.new > 0.1 && s.old + s.new > 0.9, 'revealed in place, part of each');
        if (recipe >= 22 && recipe <= 29) {
            // Growing from the middle; with a hole, closing in from the edges.
            const hole = recipe >= 26;
            pixelIs(80, 80, hole ? oldBottom : newBottom, 'the middle');
            pixelIs(3, 3, hole ? newTop : oldTop, 'the corner');
        }
        if (recipe === 36 || recipe === 37) {
            // Half a sweep from twelve o'clock: clockwise has uncovered the right half.
            const [revealedX, coveredX] = recipe === 36 ? [130, 30] : [30, 130];
            pixelIs(revealedX, 40, newTop, 'the swept half');
            pixelIs(coveredX, 40, oldTop, 'the half not yet swept');
        }
    } else if (recipe === 31) {
        pixelIs(40, 40, newTop, 'the stretched left half');
        pixelIs(120, 40, oldTop, 'the right half');
    } else if (recipe === 32) {
        pixelIs(80, 20, newTop, 'the stretched top half');
        pixelIs(80, 120, oldBottom, 'the lower half');
    } else if (recipe === 33) {
        // Half size and half a turn, around the middle of the stage: upside down.
        pixelIs(80, 60, newBottom, 'the turned photo, upper half');
        pixelIs(80, 100, newTop, 'the turned photo, lower half');
        pixelIs(10, 10, oldTop, 'the old photo round it');
    }
    return faults;
}

/** A dip's picture at the share f of its time. */
function dipFaults(recipe, at, from, to, f) {
    const o = DIPS[recipe];
    // The old photo turns to the colour over the first half, the new one comes out of it over the second.
    const expected = (y) => {
        const old = offset(colourOf(from, y), o, Math.min(1, 2 * f));
        return f <= 0.5 ? old : mix(old, offset(colourOf(to, y), o, 2 - 2 * f), 2 * f - 1);
    };
    const s = shares(at, { dip: (p, x, y) => near(p, expected(y), 28) });
    return s.dip > 0.9 ? [] : [`at ${f} of its time ${s.dip.toFixed(2)} of the picture is as expected (${at(80, 40)})`];
}

function show(name, stops, recipes) {
    const file = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_transitions_show'), [file, stops.join(','), ...recipes.map(String)]);
    return file;
}

// When in its time each recipe's mixture is looked at: a square zoom is whole by half time and its hole
// opens only in the second half; a turn is judged at three quarters, where the turned photo stands on the
// stage whatever point it turns around; the middle for the others.
function mixtureTimes(recipe) {
    if (DIPS[recipe]) return [0.25, 0.5, 0.75];
    if (recipe >= 22 && recipe <= 25) return [0.25];
    if ((recipe >= 26 && recipe <= 29) || recipe === 8 || recipe === 9) return [0.75];
    return [0.5];
}

/** The stops of the show in order: [time, recipe, check] where check(at) returns faults. */
function schedule(recipes) {
    const stops = [];
    recipes.forEach((recipe, i) => {
        const S = (1 + 2 * i) * 1000, from = i % 2 ? 'B' : 'A', to = i % 2 ? 'A' : 'B';
        const whole = (photo, when) => (at) => {
            const s = shares(at, { ok: (p, x, y) => near(p, colourOf(photo, y)) });
            return s.ok > 0.97 ? [] : [`photo ${photo} is not whole ${when} (${s.ok.toFixed(2)})`];
        };
        stops.push([S - 500, recipe, whole(from, 'before the transition')]);
        for (const f of mixtureTimes(recipe)) {
            const check = DIPS[recipe] ? (at) => dipFaults(recipe, at, from, to, f) : (at) => middleFaults(recipe, at, from, to);
            stops.push([S + 1000 * f, recipe, check]);
        }
        if (i === recipes.length - 1) stops.push([S + 1500, recipe, whole(to, 'after the transition')]);
    });
    return stops;
}

async function nextTrace(m, count, timeoutMs = 20_000) {
    const until = Date.now() + timeoutMs;
    while (m.traces().length <= count) {
        if (Date.now() > until) throw new Error(`no stop reached after ${m.traces().join(', ')}`);
        await m.waitMs(20);
    }
    return m.traces()[count];
}

/** Plays the show of `recipes`, looks at every stop and returns the faults found. */
async function playRecipes(name, recipes) {
    const faults = [];
    const stops = schedule(recipes);
    const file = show(name, stops.map(([time]) => time), recipes);
    await withMovie(file, { width: SIZE, height: SIZE, config: { allowScriptAccess: true } }, async (m) => {
        for (let k = 0; k < stops.length; k++) {
            const [time, recipe, check] = stops[k];
            const trace = await nextTrace(m, k);
            assert.equal(trace, `stop ${time}`, 'the show stops where it was told');
            const png = await m.screenshot();
            if (shots) writeFileSync(path.join(shots, `${name}-${String(k).padStart(3, '0')}-recipe${recipe}-${time}.png`), png);
            for (const f of check(picture(png))) faults.push(`recipe ${recipe} at ${time} ms: ${f}`);
            await m.page.evaluate(() => document.getElementById('player').resumeShow());
        }
        assert.deepEqual(m.errors(), []);
    });
    return faults;
}

// Recipe 33 has a test of its own below.
const ALL = [...Array(46).keys(), -1].filter((r) => r !== 33);

test('the first half of the recipes mixes the photos the way each recipe says', async () => {
    assert.deepEqual(await playRecipes('first', ALL.slice(0, 23)), []);
});

test('the second half of the recipes and the default recipe', async () => {
    assert.deepEqual(await playRecipes('second', ALL.slice(23)), []);
});

// The recipe names a centre of 50 % and places the slide at half the movie's size: the slide's middle on
// the stage's middle, so the photo ends covering the whole stage.
test('recipe 33 grows from the middle of the stage, turning, to the whole photo', async () => {
    assert.deepEqual(await playRecipes('spin', [33]), []);
});

// The catalogue's preview movies: the engine plays each effect between an evening and a midday picture,
// over and over.
const catalogue = path.join(bin, 'Transitions');
const EVENING_SKY = [246, 173, 92], MIDDAY_SKY = [105, 170, 233];

function catalogueNames() {
    const ini = readFileSync(path.join(catalogue, 'transitions.ini'), 'latin1');
    return [...ini.matchAll(/^FileName=(.+?)\.bmp\r?$/gm)].map((m) => m[1]);
}

test('every catalogue entry has a preview movie that swf-parser reads', () => {
    const names = catalogueNames();
    assert.equal(names.length, 47);
    for (const name of names) {
        const summary = summarizeSwfFile(path.join(catalogue, `${name}.swf`));
        assert.equal(summary.actualLength, summary.fileLength, name);
        const exported = summary.tags.filter((t) => t.name === 'ExportAssets').flatMap((t) => t.assets?.map((a) => a.name) ?? []);
        assert.deepEqual(exported, ['Slide0', 'Slide1'], name);
        assert.ok(summary.tags.every((t) => t.parsed !== false), `${name}: every tag parses`);
    }
});

test('the clock preview sweeps the midday picture over the evening one, again and again', async () => {
    await withMovie(path.join(catalogue, 'Clock.swf'), { width: 160, height: 120 }, async (m) => {
        // The left and right of the sky: evening alone, midday sweeping in from the right, midday alone, and
        // then evening again.
        const wanted = ['evening', 'sweep', 'midday', 'evening'];
        let found = 0;
        while (Date.now() - m.startedAt < 20_000 && found < wanted.length) {
            const [l, r] = (await m.pixels([[20, 15], [140, 15]])).map((p) => m.rgb(p));
            const sky = (p) => (near(p, EVENING_SKY, 16) ? 'evening' : near(p, MIDDAY_SKY, 16) ? 'midday' : 'other');
            const state = sky(l) === sky(r) ? sky(l) : sky(l) === 'evening' && sky(r) === 'midday' ? 'sweep' : 'other';
            if (state === wanted[found]) found++;
        }
        if (shots) await m.screenshot(path.join(shots, 'preview-clock.png'));
        assert.deepEqual(wanted.slice(0, found), wanted);
        assert.deepEqual(m.errors(), []);
    });
});
