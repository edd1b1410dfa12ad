// The template's navigation bar in engine-composed shows (480 x 360; red 0-4 s, green 5-9 s, blue 10-14 s,
// cross-fades between them, the end at 14 s), and the end actions and links of such shows.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-navbar-'));
after(async () => {
    await closeRuffle();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const size = { width: 480, height: 360 };
const near = (p, rgb, tolerance = 16) => [p.r, p.g, p.b].every((v, i) => Math.abs(v - rgb[i]) <= tolerance);
const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255], BLACK = [0, 0, 0];

function show(name, ...options) {
    const file = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_template_show'), [file, ...options]);
    return file;
}

// A tone as long as the show, which also brings the volume and mute controls onto the bar.
let toneFile = null;
function tone() {
    if (toneFile) return toneFile;
    const wav = path.join(dir, 'tone.wav'), mp3 = path.join(dir, 'tone.mp3');
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', wav, 'synth', '15', 'sine', '440'], { stdio: 'ignore' });
    // Without the bit reservoir, so that a sound started part-way (after a seek or a pause) decodes cleanly.
    execFileSync('lame', ['-S', '--nores', '-b', '32', wav, mp3], { stdio: 'ignore' });
    toneFile = mp3;
    return mp3;
}

// The bar's controls in movie pixels, for a show with sound: its row, the button centres and the two
// tracks (inner ends).
const ROW = 345;
const PREV = [15, ROW], PLAY = [45, ROW], NEXT = [75, ROW], MUTE = [371, ROW], FULL = [465, ROW];
const SEEK = { from: 100, to: 262 }, VOLUME = { from: 390, to: 442 };
const TIMER = { left: 272, right: 354, top: 337, bottom: 353 };
const along = (track, share) => [Math.round(track.from + share * (track.to - track.from)), ROW];

// Ruffle answers the first pointer over a player that renders without a graphics card with a notice that
// darkens the movie and takes the pointer's events (also when the pointer of an earlier test is still over the
// page); the notice is kept out of the way from the start.
async function withoutRendererNotice(m) {
    await m.page.evaluate(() => {
        const style = document.createElement('style');
        style.textContent = '#hardware-acceleration-modal { display: none !important; }';
        document.getElementById('player')?.shadowRoot?.appendChild(style);
    });
}

// The picture above the bar, sampled at two points of one screenshot.
async function picture(m) {
    const img = await m.image();
    return [img.at(120, 150), img.at(360, 150)];
}

// True once a screenshot shows the colour `rgb` at both points, looked for until `until` ms since the start
// and then as long again as a busy machine may lag behind the show's clock: each photo looked for comes (or
// comes back) in the show's course, so only its absence fails, never a late arrival.
const LAG = 20_000;
async function sees(m, until, rgb) {
    do {
        const [l, r] = await picture(m);
        if (near(l, rgb) && near(r, rgb)) return true;
    } while (Date.now() - m.startedAt < until + LAG);
    return false;
}

// The play button shows a triangle (paused or stopped) rather than two bars (playing).
const showsPlay = (img) => near(img.at(45, ROW), BLACK, 40);

// The timer's pixels, to tell whether the time shown moved.
function timerPixels(img) {
    const out = [];
    for (let y = TIMER.top; y < TIMER.bottom; y++) for (let x = TIMER.left; x < TIMER.right; x++) out.push(img.at(x, y).hex);
    return out.join();
}

test('the navigation bar: every option shown, pause holds, next and previous jump, a click seeks', async () => {
    const file = show('bar', '--navbar', '1', '--sound', tone());
    // The bar's clip at its template depth raised by 100; its characters, the clock's font and field among
    // them, renumbered from 3000 with the field still naming its font.
    const tags = summarizeSwfFile(file).tags;
    const clip = tags.find((t) => t.code === 26 && t.name === 'CONTROLLER');
    assert.equal(clip?.depth, 101);
    const font = tags.find((t) => t.code === 48 && t.fontName === '_sans'), field = tags.find((t) => t.code === 37);
    assert.ok(font.characterId >= 3000 && field.characterId > font.characterId && clip.characterId > field.characterId);
    assert.equal(field.fontId, font.characterId);
    await withMovie(file, size, async (m) => {
        await withoutRendererNotice(m);
        assert.ok(await sees(m, 3500, RED), 'the red photo above the bar');
        let img = await m.image();
        await m.screenshot(path.join(dir, 'bar.png'));
        // Navy at the top of the bar to white at its bottom, across the whole width.
        for (const x of [2, 240, 478]) {
            const top = img.at(x, 331), bottom = img.at(x, 358);
            assert.ok(top.b > 100 && top.r < 60 && top.g < 60, `navy at the top: ${top.hex}`);
            assert.ok(bottom.r > 200 && bottom.g > 200 && bottom.b > 200, `white at the bottom: ${bottom.hex}`);
        }
        assert.ok(!showsPlay(img), 'the pause symbol while playing');
        for (const [x, y] of [[10, ROW], [80, ROW], along(SEEK, 0), along(VOLUME, 0.9), [366, ROW], [457, ROW]])
            assert.ok(near(img.at(x, y), BLACK, 60), `a black symbol at ${x},${y}: ${img.at(x, y).hex}`);
        const dark = timerPixels(img).split(',').filter((hex) => parseInt(hex.slice(1, 3), 16) < 80).length;
        assert.ok(dark > 20, `the time is written: ${dark} dark pixels`);

        // Back to a tenth of the show (1.4 s) and pause: the red photo and the time hold past the photo's 4 s.
        await m.click(...along(SEEK, 0.1));
        await m.click(...PLAY);
        await m.waitMs(500);
        const held = timerPixels(await m.image());
        await m.waitMs(4000);
        img = await m.image();
        await m.screenshot(path.join(dir, 'paused.png'));
        assert.ok(showsPlay(img), 'the play symbol while paused');
        assert.ok(near(img.at(120, 150), RED) && near(img.at(360, 150), RED), 'the red photo held');
        assert.equal(timerPixels(img), held, 'the time held');

        // Play again and next at once: the green photo, with the clock going on from there.
        await m.click(...PLAY);
        await m.click(...NEXT);
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, GREEN), 'next shows the green photo');
        await m.screenshot(path.join(dir, 'next.png'));
        await m.waitMs(1000);
        img = await m.image();
        assert.ok(!showsPlay(img), 'the pause symbol again');
        assert.notEqual(timerPixels(img), held, 'the time moves again');

        // Next again: the blue photo; previous: back to the green one.
        await m.click(...NEXT);
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, BLUE), 'next again shows the blue photo');
        await m.waitMs(200);
        await m.click(...PREV);
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, GREEN), 'previous goes back to the green photo');

        // A click on the track seeks: a tenth of the way is the red photo, three quarters the blue one.
        await m.click(...along(SEEK, 0.1));
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, RED), 'a click near the start shows the red photo');
        img = await m.image();
        assert.ok(near(img.at(...along(SEEK, 0.05)), BLACK, 60) && !near(img.at(...along(SEEK, 0.5)), BLACK, 60),
            'the track shows the progress');
        await m.click(...along(SEEK, 0.75));
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, BLUE), 'a click at three quarters shows the blue photo');
        await m.screenshot(path.join(dir, 'seek.png'));

        // Mute empties the volume track and unmute fills it again; a click on the track sets the volume.
        await m.click(...MUTE);
        await m.waitMs(300);
        assert.ok(!near((await m.image()).at(...along(VOLUME, 0.9)), BLACK, 60), 'muted: an empty volume track');
        await m.click(...MUTE);
        await m.click(...along(VOLUME, 0.5));
        await m.waitMs(300);
        img = await m.image();
        assert.ok(near(img.at(...along(VOLUME, 0.3)), BLACK, 60) && !near(img.at(...along(VOLUME, 0.8)), BLACK, 60),
            'the volume at a half');
        // The full-screen switch answers a click without a complaint, whatever the browser allows.
        await m.click(...FULL);
        await m.click(...FULL);
        assert.deepEqual(m.errors().map((e) => e.text), []);
    });
});

test('Stop halts on the last photo; the play button then starts the show again', async () => {
    await withMovie(show('stop', '--navbar', '1', '--sound', tone()), size, async (m) => {
        await withoutRendererNotice(m);
        await m.at(1000);
        await m.click(...along(SEEK, 0.85));  // 11.9 s: 2 s before the end
        // halted once the play symbol shows (the show's end came)
        let img;
        assert.ok(await m.eventually(async () => showsPlay((img = await m.image()))), 'the show came to its end');
        await m.screenshot(path.join(dir, 'stopped.png'));
        assert.ok(near(img.at(120, 150), BLUE) && near(img.at(360, 150), BLUE), 'halted on the blue photo');
        assert.ok(showsPlay(img), 'the play symbol once stopped');
        await m.click(...PLAY);
        assert.ok(await sees(m, Date.now() - m.startedAt + 1500, RED), 'played again from the red photo');
        assert.deepEqual(m.errors().map((e) => e.text), []);
    });
});

test('Replay plays the show once more from its first photo', async () => {
    await withMovie(show('replay', '--replay', '1'), size, async (m) => {
        await withoutRendererNotice(m);
        // The photos seen in turn, each once however often it was sampled.
        const order = [];
        while (Date.now() - m.startedAt < 24000 + LAG && order.join() !== 'red,green,blue,red,green') {
            const [l, r] = await picture(m);
            const name = [['red', RED], ['green', GREEN], ['blue', BLUE]].find(([, rgb]) => near(l, rgb) && near(r, rgb))?.[0];
            if (name && order.at(-1) !== name) order.push(name);
        }
        assert.deepEqual(order, ['red', 'green', 'blue', 'red', 'green'], `photos seen: ${order}`);
        assert.deepEqual(m.errors().map((e) => e.text), []);
    });
});

test('a bar of mode 2 appears over the lower part and hides; a linked photo opens its address', async () => {
    const link = 'https://pictavo.example/linked-page';
    await withMovie(show('link', '--navbar', '2', '--link', link), size, async (m) => {
        await withoutRendererNotice(m);
        const opened = [];
        await m.page.context().route('https://pictavo.example/**', (route) => route.fulfill({ body: 'linked' }));
        m.page.context().on('page', (p) => opened.push(p));
        const barShown = async () => {
            const p = (await m.image()).at(2, 331);
            return p.b > 100 && p.r < 60;
        };
        // The red photo has no link: a click opens nothing.
        await m.at(1000);
        assert.ok(await sees(m, 3000, RED), 'the red photo');
        await m.click(240, 150);
        await m.waitMs(1000);
        assert.equal(opened.length, 0, 'no window for a photo without a link');
        assert.equal(await barShown(), false, 'hidden at first');
        await m.move(240, 300);
        await m.move(250, 320);
        await m.waitMs(300);
        assert.equal(await barShown(), true, 'shown when the pointer moves over the lower part');
        await m.screenshot(path.join(dir, 'mode2.png'));
        await m.move(240, 100);
        await m.waitMs(3000);
        assert.equal(await barShown(), false, 'hidden two seconds after the pointer stopped');

        // The green photo opens its address in a new window.
        assert.ok(await sees(m, 12000, GREEN), 'the green photo');
        const popup = m.page.waitForEvent('popup', { timeout: 5000 });
        await m.click(240, 150);
        const page = await popup;
        assert.equal(page.url(), link);
        await page.close();
        assert.deepEqual(m.errors().map((e) => e.text), []);
    });
});

// The bar's pause is the player's: shown here through a stop point of the player test show, at 1.5 s, in the
// middle of a sound playing from 1 s to 2 s; the show's probe resumes it two seconds later.
test('a pause stops the sound and resuming plays it on', async () => {
    const file = path.join(dir, 'pause-sound.swf');
    execFileSync(path.join(build, 'tests/e2e_player_show'),
        ['template/player.as', file, '--sync', '--stop', '1500', '--sound', tone()]);
    await withMovie(file, { width: 200, height: 150 }, async (m) => {
        await m.at(5000);
        const sound = m.traces().filter((t) => / sound /.test(t)).map((t) => t.split(' ')[2]);
        assert.deepEqual(sound.slice(0, 4), ['on', 'heard', 'off', 'on'], `the sound: ${sound}`);
        assert.equal(sound.at(-1), 'off');
        assert.deepEqual(m.errors().map((e) => e.text), []);
    });
});
