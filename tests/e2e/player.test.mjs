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

const near = (p, rgb) => p.every((v, i) => Math.abs(v - rgb[i]) <= 12);
const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255];
const both = (rgb) => (l, r) => near(l, rgb) && near(r, rgb);
// The slide clips on the stage, as the movie's probe traced them, without the times.
const shown = (m) => m.traces().filter((t) => !/ sound | stop /.test(t) && !/^stop /.test(t)).map((t) => t.split(' ')[1] ?? '');
const held = { config: { allowScriptAccess: true } };

// The left and right sample points.
async function points(m) {
    return (await m.pixels([[50, 75], [150, 75]])).map((p) => m.rgb(p));
}

// The show is looked at while it stands at its stop points (--hold), so every picture is taken at an exact time
// of its clock however slowly the machine plays it: [time, what, seen(l, r)].
async function lookAtStops(m, stops) {
    for (const [time, what, seen] of stops) {
        await m.reachStop(time);
        const [l, r] = await points(m);
        assert.ok(seen(l, r), `${what} at ${time} ms: ${l} ${r}`);
        await m.resumeShow();
    }
}

test('the player shows, fades, slides in and stops on the last slide', async () => {
    await withMovie(show('stop', '--stop', '1500,2500,3500,4500,4900', '--hold'), { ...size, ...held }, async (m) => {
        await lookAtStops(m, [
            [1500, 'the first slide fully shown', both(RED)],
            [2500, 'the first slide half faded to black', (l, r) => l[0] > 40 && l[0] < 215 && l[1] < 12 && near(l, r)],
            [3500, 'the second fading in', (l) => l[1] > 30 && l[1] < 215 && l[0] < 12],
            [4500, 'the third sliding in', (l, r) => near(l, GREEN) && near(r, BLUE)],
            [4900, 'the third almost in', (l, r) => near(l, BLUE) && near(r, BLUE)],
        ]);
        // the end: halted on the last slide, the covered ones gone
        assert.ok(await m.eventually(() => shown(m).at(-1) === 'Slide3'), `slides on the stage: ${shown(m)}`);
        const [l, r] = await points(m);
        assert.ok(near(l, BLUE) && near(r, BLUE), `halted on the last slide: ${l} ${r}`);
        // Slide0 has no actions and never shows; each slide goes once a covering one has finished.
        assert.deepEqual(shown(m), ['Slide1', 'Slide1,Slide2', 'Slide2,Slide3', 'Slide3']);
        assert.deepEqual(m.errors(), []);
    });
});

test('Replay plays the show once more, on the real-time clock', async () => {
    await withMovie(show('replay', '--end', '<Replay repeat="1"/>', '--sync'), size, async (m) => {
        const once = ['Slide1', 'Slide1,Slide2', 'Slide2,Slide3', 'Slide3'];
        assert.ok(await m.eventually(() => shown(m).length >= 8), `slides on the stage: ${shown(m)}`);
        assert.deepEqual(shown(m), [...once, ...once], 'the first slide again, then the same show');
        // halted after the replay: the picture stays on the last slide
        await m.waitMs(1500);
        assert.deepEqual(shown(m).length, 8, 'no third round');
        const [l] = await points(m);
        assert.ok(near(l, BLUE), `halted after the replay: ${l}`);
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
        const file = show('effect', '--third', `<Start /><Finish />${effect}`, '--stop', '4500,5800', '--hold');
        await withMovie(file, { ...size, ...held }, async (m) => {
            const split = early === 'left' ? (l, r) => near(l, BLUE) && near(r, GREEN) : (l, r) => near(l, GREEN) && near(r, BLUE);
            await lookAtStops(m, [
                [4500, `the ${early} point revealed first`, split],
                [5800, 'the slide shown whole', both(BLUE)],
            ]);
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
        await withMovie(show('shape', '--third', third, '--stop', '5800', '--hold'), { ...size, ...held }, async (m) => {
            await m.reachStop(5800);
            const px = (await m.pixels([...blue, ...green])).map((p) => m.rgb(p));
            assert.deepEqual(px.map((p, i) => near(p, i < blue.length ? BLUE : GREEN)), px.map(() => true), `${px}`);
            assert.deepEqual(shown(m).at(-1), 'Slide2,Slide3', 'a slide that leaves the stage partly bare keeps the one below');
        });
    });
}

test('the show pauses at a stop point until resumed (by the movie, two seconds later)', async () => {
    await withMovie(show('stop-point', '--sync', '--stop', '1500'), size, async (m) => {
        // paused before the fade for two seconds of the real-time clock, then on to the green slide
        assert.ok(await m.eventually(() => shown(m).includes('Slide1,Slide2')), `the show goes on after the resume: ${m.traces()}`);
        const moments = m.traces().filter((t) => /Slide/.test(t)).map((t) => [Number(t.split(' ')[0]), t.split(' ')[1]]);
        const red = moments.find(([, s]) => s === 'Slide1'), green = moments.find(([, s]) => s === 'Slide1,Slide2');
        assert.ok(red && green && green[0] - red[0] >= 3000 + 2000 - 200, `the pause delayed the green slide: ${m.traces()}`);
        assert.deepEqual(m.errors(), []);
    });
});

test('a sound plays over its action and stops at its end', async () => {
    const source = path.join(dir, 'tone.wav'), mp3 = path.join(dir, 'tone.mp3');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', source, 'synth', '3', 'sine', '440'], { stdio: 'ignore' });
    execFileSync('lame', ['-S', '-b', '64', source, mp3], { stdio: 'ignore' });
    await withMovie(show('sound', '--sync', '--sound', mp3), size, async (m) => {
        const sound = () => m.traces().filter((t) => / sound /.test(t)).map((t) => t.split(' '));
        assert.ok(await m.eventually(() => sound().some((t) => t[2] === 'off')), `the sound: ${m.traces()}`);
        assert.deepEqual(sound().map((t) => t[2]), ['on', 'heard', 'off']);
        const length = Number(sound()[2][0]) - Number(sound()[0][0]);
        // the tone lasts 3 s: stopped at the action's end (1 s), give or take the frames the probe looks at
        assert.ok(length > 700 && length < 2000, `played for ${length} ms`);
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
