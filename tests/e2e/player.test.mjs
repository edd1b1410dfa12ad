// The template's player script playing a show laid out as the engine lays it out: a red slide fading to
// black, a green one fading in from black, a blue one sliding in from the right, then the end element.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-player-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = process.env.PICTAVO_BIN_DIR ?? 'build/bin';
const size = { width: 200, height: 150 };

function show(name, ...options) {
    const file = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_player_show'), ['template/player.as', file, ...options]);
    return file;
}

// Left and right sample points of every screenshot taken until `until` ms; true once `seen` accepts one.
async function sees(m, until, seen) {
    while (Date.now() - m.startedAt < until) {
        const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
        if (seen(l, r)) return true;
    }
    return false;
}

const near = (p, rgb) => p.every((v, i) => Math.abs(v - rgb[i]) <= 12);
const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255];
const both = (rgb) => (l, r) => near(l, rgb) && near(r, rgb);
// The slide clips on the stage, as the movie's probe traced them, without the times.
const shown = (m) => m.traces().filter((t) => !/ sound /.test(t)).map((t) => t.split(' ')[1] ?? '');

test('the player shows, fades, slides in and stops on the last slide', async () => {
    await withMovie(show('stop'), size, async (m) => {
        assert.ok(await sees(m, 1800, both(RED)), 'the first slide fully shown');
        assert.ok(await sees(m, 3100, (l, r) => l[0] > 40 && l[0] < 215 && l[1] < 12 && near(l, r)),
            'the first slide half faded to black');
        assert.ok(await sees(m, 4100, (l) => l[1] > 30 && l[1] < 215 && l[0] < 12), 'the second fading in');
        assert.ok(await sees(m, 5100, (l, r) => near(l, GREEN) && near(r, BLUE)), 'the third sliding in');
        await m.at(8000);
        const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
        assert.ok(near(l, BLUE) && near(r, BLUE), `halted on the last slide: ${l} ${r}`);
        // Slide0 has no actions and never shows; each slide goes once a covering one has finished.
        assert.deepEqual(shown(m), ['Slide1', 'Slide1,Slide2', 'Slide2,Slide3', 'Slide3']);
        assert.deepEqual(m.errors(), []);
    });
});

test('Replay plays the show once more, on the real-time clock', async () => {
    await withMovie(show('replay', '--end', '<Replay repeat="1"/>', '--sync'), size, async (m) => {
        await m.at(5600);
        assert.ok(await sees(m, 7600, both(RED)), 'the first slide again');
        await m.at(14000);
        const [l] = (await m.pixels([[50, 75]])).map((p) => m.rgb(p));
        assert.ok(near(l, BLUE), `halted after the replay: ${l}`);
        const once = ['Slide1', 'Slide1,Slide2', 'Slide2,Slide3', 'Slide3'];
        assert.deepEqual(shown(m), [...once, ...once]);
        assert.deepEqual(m.errors(), []);
    });
});

// Effects that reveal the left sample point before the right one (Clock: clockwise from twelve, so the
// right first), the third slide then shown whole and its mask gone.
for (const [effect, early] of [
    ['<Clock out="0" direction="1"/>', 'right'],
    ['<Mosaic xcount="2" ycount="1" mode="1" out="0"/>', 'left'],
    ['<Liquid count="3" out="0"/>', 'left'],
]) {
    test(`an effect reveals the slide: ${effect}`, async () => {
        await withMovie(show('effect', '--sync', '--third', `<Start /><Finish />${effect}`), size, async (m) => {
            await m.at(3900);
            const split = early === 'left' ? (l, r) => near(l, BLUE) && near(r, GREEN) : (l, r) => near(l, GREEN) && near(r, BLUE);
            assert.ok(await sees(m, 5100, split), `the ${early} point revealed first`);
            await m.at(5800);
            const [l, r] = (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
            assert.ok(near(l, BLUE) && near(r, BLUE), `the slide shown whole: ${l} ${r}`);
            assert.deepEqual(m.errors(), []);
        });
    });
}

// The third slide at half size or turned by a quarter around its centre: the second shows around it.
for (const [name, third, blue, green] of [
    ['scaled around its centre', '<Start xscale="50" yscale="50" xcenter="50" ycenter="50" />' +
        '<Finish xscale="50" yscale="50" xcenter="50" ycenter="50" />', [[100, 75], [60, 50]], [[20, 20], [180, 130]]],
    ['turned around its centre', '<Start rotation="90" xcenter="50" ycenter="50" />' +
        '<Finish rotation="90" xcenter="50" ycenter="50" />', [[100, 10], [30, 75]], [[10, 75], [190, 75]]],
]) {
    test(`a slide ${name}`, async () => {
        await withMovie(show('shape', '--sync', '--third', third), size, async (m) => {
            await m.at(5800);
            const px = (await m.pixels([...blue, ...green])).map((p) => m.rgb(p));
            assert.deepEqual(px.map((p, i) => near(p, i < blue.length ? BLUE : GREEN)), px.map(() => true), `${px}`);
            assert.deepEqual(shown(m).at(-1), 'Slide2,Slide3', 'a slide that leaves the stage partly bare keeps the one below');
        });
    });
}

test('the show pauses at a stop point until resumed (by the movie, two seconds later)', async () => {
    await withMovie(show('stop-point', '--sync', '--stop', '1500'), size, async (m) => {
        await m.at(3200);
        assert.deepEqual(m.rgb(await m.pixel(50, 75)), RED, 'paused before the fade');
        assert.ok(await sees(m, 8000, both(GREEN)), 'the show goes on after the resume');
        assert.deepEqual(m.errors(), []);
    });
});

test('a sound plays over its action and stops at its end', async () => {
    const source = path.join(dir, 'tone.wav'), mp3 = path.join(dir, 'tone.mp3');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', source, 'synth', '3', 'sine', '440'], { stdio: 'ignore' });
    execFileSync('lame', ['-S', '-b', '64', source, mp3], { stdio: 'ignore' });
    await withMovie(show('sound', '--sync', '--sound', mp3), size, async (m) => {
        await m.at(3000);
        const sound = m.traces().filter((t) => / sound /.test(t)).map((t) => t.split(' '));
        assert.deepEqual(sound.map((t) => t[2]), ['on', 'heard', 'off']);
        const length = Number(sound[2][0]) - Number(sound[0][0]);
        assert.ok(length > 700 && length < 1400, `played for ${length} ms`);
        assert.deepEqual(m.errors(), []);
    });
});

test('pictavo-template builds the player part and packs it into the resource', () => {
    const part = path.join(dir, 'player.swf'), resource = path.join(dir, 'template.bin');
    execFileSync(path.join(bin, 'pictavo-template'), ['-o', part, '--resource', resource, 'template/player.as']);
    const tags = summarizeSwfFile(part).tags;
    const ids = tags.filter((t) => t.characterId !== undefined).map((t) => t.characterId);
    assert.ok(ids.length > 0 && ids.every((id) => id < 1000), `character IDs ${ids}`);
    const container = tags.filter((t) => t.code === 26 && t.name === 'ScriptContainer');
    assert.equal(container.length, 1);
    assert.ok(tags.filter((t) => t.code === 26).every((t) => t.depth !== 1000), 'depth 1000 stays free');
    assert.ok(tags.some((t) => t.code === 12 && t.parsed), 'the player script is a DoAction');

    // Three parts, each a 3-byte length and the inverted tag stream; the preloader and bar are empty here.
    const swf = readFileSync(part), packed = readFileSync(resource);
    const header = 8 + Math.ceil((5 + 4 * (swf[8] >> 3)) / 8) + 4;
    const length = packed.readUIntLE(0, 3);
    assert.equal(length, swf.length - header);
    assert.deepEqual(packed.subarray(3, 3 + length).map((b) => ~b & 0xff), swf.subarray(header));
    assert.deepEqual([...packed.subarray(3 + length)], [0, 0, 0, 0, 0, 0]);
});
