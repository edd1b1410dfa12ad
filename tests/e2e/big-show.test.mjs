// A show of 2000 photos with the preloader and the navigation bar: far more slides than the IDs planned for
// the template parts leave room for. It composes, its characters keep apart, and Ruffle plays its first and
// its last photo. Long shows keep only the slides on the stage attached, also when played quickly through
// or moved deep into at once.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-big-show-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const COUNT = 2000;
const near = (p, rgb) => p.every((v, i) => Math.abs(v - rgb[i]) <= 16);
const RED = [255, 0, 0], BLUE = [0, 0, 255];

/** Every character ID a definition tag of the movie (or of its sprites) defines. */
function definedIds(tags) {
    return tags.flatMap((t) => [...(t.characterId !== undefined && t.name.startsWith('Define') ? [t.characterId] : []), ...definedIds(t.tags ?? [])]);
}

/** The number of slides attached when the last photo came on the stage, from the movie's probe. */
async function attachedAtLast(m, withinMs) {
    const since = Date.now();
    for (;;) {
        const line = m.traces().find((t) => t.startsWith('last on stage: '));
        if (line) return Number(line.split(' ')[3]);
        assert.ok(Date.now() - since < withinMs, `the last photo never came on the stage: ${m.traces().slice(-5)}`);
        await m.waitMs(100);
    }
}

/** Waits for the show's stop point, one second into the first photo, where the first photo stands. Ruffle takes
 *  a while to take in 2000 slides and then plays a few frames a second; on a busy machine reaching the stop has
 *  taken over 30 s, so the wait is long and only a show that never gets there fails. */
async function stopsOnFirst(m, { width, height }) {
    while (!m.traces().includes('stop 1000')) {
        assert.ok(Date.now() - m.startedAt < 120_000, `no stop: ${m.traces()}`);
        await m.waitMs(50);
    }
    const first = m.rgb(await m.pixel(width / 2, height / 4));
    assert.ok(near(first, RED), `the first photo: ${first}`);
}

/** Plays the show in `file`: the first photo at its stop point, then on until the show stops on the last. */
async function playsFirstAndLast(file, { width, height }, lastWithinMs) {
    await withMovie(file, { width, height, config: { allowScriptAccess: true } }, async (m) => {
        await stopsOnFirst(m, { width, height });
        await m.page.evaluate(() => document.getElementById('player').resumeShow());
        let last;
        const resumed = Date.now();
        do {
            await m.waitMs(500);
            last = m.rgb(await m.pixel(width / 2, height / 4));
        } while (!near(last, BLUE) && Date.now() - resumed < lastWithinMs);
        assert.ok(near(last, BLUE), `the last photo: ${last}`);
        // Each photo covers the stage: once one is fully in, the ones before it have left.
        assert.ok((await attachedAtLast(m, 5000)) <= 2, 'only the photos on the stage are attached');
        await m.waitMs(2500);
        assert.ok(near(m.rgb(await m.pixel(width / 2, height / 4)), BLUE), 'the show stays on the last photo');
        assert.deepEqual(m.errors(), []);
    });
}

// The photos between the first and the last have no actions here: Ruffle plays a few frames a second on the
// test machine, and playing 2000 photos of 10 ms through would take minutes.
test(`a show of ${COUNT} photos composes with every character ID apart and plays its first and last photo`, async () => {
    const file = path.join(dir, 'big.swf');
    execFileSync(path.join(build, 'tests/e2e_big_show'), [file, String(COUNT), '--sparse']);
    const summary = summarizeSwfFile(file);
    const ids = definedIds(summary.tags);
    assert.equal(new Set(ids).size, ids.length, 'no character ID is defined twice');
    assert.ok(Math.max(...ids) > 3 * COUNT, 'the slides run past the planned ranges');
    const exported = summary.tags.filter((t) => t.name === 'ExportAssets').flatMap((t) => t.assets.map((a) => a.name));
    assert.equal(exported.length, COUNT);
    assert.equal(exported.at(-1), `Slide${COUNT - 1}`);
    await playsFirstAndLast(file, { width: 64, height: 48 }, 20_000);
});

// 420 photos, each shown for 10 ms: a script of some 64 KB, pushed in pieces the player joins, and every
// photo attached and removed again in turn.
test('a show of 420 photos plays through every one of them to the last', async () => {
    const file = path.join(dir, 'played.swf');
    execFileSync(path.join(build, 'tests/e2e_big_show'), [file, '420']);
    const script = summarizeSwfFile(file).tags.find((t) => t.characterId === 1000).tags[0].actions;
    assert.ok(script.filter((a) => a.name === 'StringAdd').length >= 1, 'the script comes in pieces');
    await playsFirstAndLast(file, { width: 64, height: 48 }, 120_000);
});

// 2000 photos of 10 ms each, moved from the first photo to just before the last: the player puts on the stage
// only the photos seen then, instead of attaching every photo begun before (which blocked Ruffle for half a
// minute), and plays on to the last photo.
test('a show of 2000 photos moved deep into shows its last photo with only that photo attached', async () => {
    const file = path.join(dir, 'seek.swf'), size = { width: 64, height: 48 };
    execFileSync(path.join(build, 'tests/e2e_big_show'), [file, String(COUNT)]);
    const lastStart = 2000 + (COUNT - 2) * 10;
    await withMovie(file, { ...size, config: { allowScriptAccess: true } }, async (m) => {
        await stopsOnFirst(m, size);
        await m.page.evaluate((ms) => document.getElementById('player').seekShow(ms), lastStart - 100);
        assert.ok((await attachedAtLast(m, 60_000)) <= 2, 'only the photos on the stage are attached');
        await m.waitMs(1000);
        const last = m.rgb(await m.pixel(size.width / 2, size.height / 4));
        assert.ok(near(last, BLUE), `the last photo: ${last}`);
        assert.deepEqual(m.errors(), []);
    });
});
