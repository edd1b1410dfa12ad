// The window's movie players under Xvfb, used with the keyboard and the mouse: the Transition Effects tab plays
// the selected effect's preview, which changes as it runs and follows the selection; "Preview in Web Player"
// (Create menu) composes the project's show and plays it in a window of its own, first photo first and the
// second after its time, with nothing written into the output folder or the settings. "Preview Show" (F9) of a
// show with a click track ticks the beats under its time line, a beat every half second. Every step is checked
// on screenshots. PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { playerLogProblems } from './lib/browser.mjs';
import { XDisplay, eventually, findColour, near } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-preview-e2e-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const COLOURS = { red: [220, 30, 30], green: [30, 170, 40], blue: [30, 40, 220], yellow: [240, 220, 20], magenta: [200, 40, 200] };
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };
// A loaded machine starts the browser engine and the web player slowly; nothing waits longer than this.
const PLAYER_TIMEOUT = 120_000;

let x;
const settings = path.join(dir, 'pictavo.ini');
const project = path.join(dir, 'show.pvs');
const output = path.join(dir, 'out');

function shot(name) {
    return x.screenshot(shots ? path.join(shots, `preview-${name}.png`) : undefined);
}

function startPictavo(args = []) {
    return x.start(pictavo, args, {
        PICTAVO_SETTINGS: settings,
        PICTAVO_PLAYER_LOG: '1',
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
}

before(async () => {
    for (const sub of ['photos', 'home', 'tmp', 'out']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    // photos of 2 seconds, transitions of 1, a small stage; the output folder the Publish tab offers
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'photos')}/\r\n[Options]\r\nWidth=320\r\nHeight=240\r\nSlideDuration=2\r\nTransDuration=1\r\n` +
        `LastOutputFolder=${output}/\r\n`);
    const photos = Object.entries(COLOURS).map(([name, rgb]) => {
        const file = path.join(dir, 'photos', `${name}.jpg`);
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${rgb.join(',')})`, '-quality', '95', file]);
        return file;
    });
    execFileSync(pictavo, ['new', project, ...photos], {
        env: { ...process.env, PICTAVO_SETTINGS: settings, HOME: path.join(dir, 'home') },
    });
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

// How many pixels of a region differ by more than a little between two screenshots.
function changed(a, b, region) {
    let count = 0;
    for (let y = region.top; y < region.bottom; y += 2)
        for (let xx = region.left; xx < region.right; xx += 2)
            if (a.at(xx, y).some((v, i) => Math.abs(v - b.at(xx, y)[i]) > 30)) count++;
    return count;
}

// The coloured pixels of a region: the movie's picture, not the white panel, its grey label or the black of a
// player that has not started yet.
function picture(s, region) {
    let count = 0;
    for (let y = region.top; y < region.bottom; y += 2)
        for (let xx = region.left; xx < region.right; xx += 2) {
            const p = s.at(xx, y);
            if (Math.max(...p) - Math.min(...p) > 60) count++;
        }
    return count;
}

test('the selected transition plays in the preview, and the web player plays the show in a window of its own', { timeout: 600_000 }, async () => {
    const settingsBefore = readFileSync(settings);
    const app = startPictavo([project]);
    await x.waitForWindow('Pictavo - show.pvs', { child: app });
    // without a window manager the focus goes with a click: one on the status bar
    x.click(600, WINDOW.height - 8);

    // the Transition Effects tab: the first effect is selected, its preview plays in the panel on the right
    x.key('alt+t');
    const panel = { left: WINDOW.width - 300, top: 90, right: WINDOW.width - 6, bottom: 660 };
    const first = await eventually(() => {
        const s = shot('transition-preview');
        return picture(s, panel) > 2000 ? s : null;
    }, { what: 'the preview of the first effect', timeoutMs: PLAYER_TIMEOUT });
    // a moment later the effect has moved on
    const later = await eventually(async () => {
        await sleep(300);
        const s = shot('transition-preview-later');
        return changed(first, s, panel) > 300 ? s : null;
    }, { what: 'the preview to change as the effect runs', timeoutMs: 20_000 });
    assert.ok(picture(later, panel) > 2000, 'the preview still shows a picture');

    // another effect clicked in the list: it plays from its start
    x.click(10 + 108 + 54, 135);
    await sleep(200);
    const another = await eventually(() => {
        const s = shot('another-effect');
        return picture(s, panel) > 2000 ? s : null;
    }, { what: 'the preview of the second effect', timeoutMs: PLAYER_TIMEOUT });
    await eventually(async () => {
        await sleep(300);
        return changed(another, shot('another-effect-later'), panel) > 300 || null;
    }, { what: 'the preview of the second effect to run', timeoutMs: 20_000 });
    assert.match(app.log, /pictavo player: playing after \d+ ms/);

    // Create, Preview in Web Player: the show composed and played in its window, red first, then green after
    // 2 + 1 seconds; red shows after the last look that did not see it (a look seeing it may come late on a
    // busy machine)
    let redAt = Date.now();
    x.key('alt+c');
    x.key('w');
    const win = await x.waitForWindow('Preview in Web Player', { child: app, timeoutMs: PLAYER_TIMEOUT });
    const region = { left: win.x, top: win.y, right: win.x + win.width, bottom: win.y + win.height };
    assert.deepEqual([win.width, win.height], [320, 240], 'the window has the movie\'s size');
    await eventually(() => {
        const lookedAt = Date.now();
        const red = findColour(shot('show-first'), COLOURS.red, { ...region, tolerance: 40 });
        if (red && red.count > 5000) return true;
        redAt = lookedAt;
        return null;
    }, { what: 'the first photo in the preview window', timeoutMs: PLAYER_TIMEOUT });
    const greenAt = await eventually(() => {
        const s = shot('show-second');
        const green = findColour(s, COLOURS.green, { ...region, tolerance: 40 });
        return green && green.count > 5000 ? Date.now() : null;
    }, { what: 'the second photo after the first one\'s time', timeoutMs: 30_000 });
    // the first photo stands 2 seconds, then the transition takes 1
    assert.ok(greenAt - redAt >= 1500, `the second photo came ${greenAt - redAt} ms after the first`);
    assert.match(app.log, /Preview Show plays \d+ ms after the command/);
    assert.deepEqual(playerLogProblems(app.log), []);

    // nothing written into the output folder or the settings; the movie lives in a temporary folder only
    assert.deepEqual(readdirSync(output), []);
    assert.deepEqual(readFileSync(settings), settingsBefore);
    const temporary = readdirSync(path.join(dir, 'tmp')).filter((f) => f.startsWith('pictavo-preview-'));
    assert.equal(temporary.length, 1);

    // Escape closes the preview window, and its temporary folder goes with it; the click gives the window the
    // keyboard a moment later (a key pressed before goes to the window that had it)
    x.click(win.x + win.width / 2, win.y + win.height / 2);
    await x.waitForFocus(win);
    x.key('Escape');
    await eventually(() => !x.windows().some((w) => w.title === 'Preview in Web Player') || null, { what: 'the preview window to close' });
    await eventually(() => readdirSync(path.join(dir, 'tmp')).every((f) => !f.startsWith('pictavo-preview-')) || null,
        { what: 'the temporary folder to go' });
    x.stop(app);
});

// The x of each column of the beats' colour along the rows just under the time line's bar, runs joined.
function beatTicks(s, bar) {
    const BEAT = [216, 106, 0];
    const xs = [];
    for (let xx = bar.x; xx <= bar.x + bar.width; xx++) {
        let hit = false;
        for (let y = bar.y + bar.height; y < bar.y + bar.height + 8 && !hit; y++) hit = near(s.at(xx, y), BEAT, 30);
        if (hit && !(xs.length && xx - xs.at(-1).right <= 1)) xs.push({ left: xx, right: xx });
        else if (hit) xs.at(-1).right = xx;
    }
    return xs.map((t) => (t.left + t.right) / 2);
}

test('Preview Show of a show with a click track at 120 beats a minute ticks a beat every half second', { timeout: 300_000 }, async () => {
    // 30 s of clicks, one each 500 ms from 0, under the five photos
    const click = path.join(dir, 'click.wav');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '2', click, 'synth', '0.01', 'sine', '1000', 'gain', '-3',
        'pad', '0', '0.49', 'repeat', '59'], { stdio: ['ignore', 'ignore', 'pipe'] });
    const beats = path.join(dir, 'beats.pvs');
    const photos = Object.keys(COLOURS).map((name) => path.join(dir, 'photos', `${name}.jpg`));
    execFileSync(pictavo, ['new', beats, ...photos, '--music', click, '--force'], {
        env: { ...process.env, PICTAVO_SETTINGS: settings, HOME: path.join(dir, 'home') },
    });
    const app = startPictavo([beats]);
    await x.waitForWindow('Pictavo - beats.pvs', { child: app });
    x.click(600, WINDOW.height - 8);
    x.key('F9');
    const win = await x.waitForWindow('Preview Show', { child: app });
    const shown = await eventually(() => /Preview Show shows its first photo \d+ ms after the command; time line at (-?\d+),(-?\d+) (\d+)x(\d+)/.exec(app.log),
        { what: 'the program to tell where the time line is' });
    const [barX, barY, barWidth, barHeight] = shown.slice(1).map(Number);
    const bar = { x: barX, y: barY, width: barWidth, height: barHeight };
    // End shows the show's last moment: its length (a click on the stage gives the window the keyboard)
    x.click(win.x + win.width / 2, win.y + win.height / 3);
    await x.waitForFocus(win);
    x.key('End');
    const length = await eventually(() => {
        const m = [...app.log.matchAll(/pictavo: Preview Show shows (\d+) ms\n/g)];
        return m.length ? Number(m.at(-1)[1]) : null;
    }, { what: 'the show\'s length' });
    const step = barWidth * 500 / length;
    // the ticks come once the beats are found, away from the window
    const ticks = await eventually(() => {
        const t = beatTicks(shot('beat-marks'), bar);
        return t.length >= Math.floor(length / 500) - 1 ? t : null;
    }, { what: 'the beat marks under the time line' });
    console.log(`${ticks.length} beat marks over ${length} ms, ${step.toFixed(1)} px apart`);
    assert.ok(ticks.length <= Math.floor(length / 500) + 1, `${ticks.length} marks for ${length} ms`);
    assert.ok(ticks[0] - barX <= step / 4, `the first mark at ${ticks[0] - barX} px from the start`);
    for (let i = 1; i < ticks.length; i++)
        assert.ok(Math.abs(ticks[i] - ticks[i - 1] - step) <= 1.5, `marks ${i - 1} and ${i} are ${ticks[i] - ticks[i - 1]} px apart, not ${step}`);
    x.key('Escape');
    await eventually(() => !x.windows().some((w) => w.title === 'Preview Show') || null, { what: 'the preview to close' });
    x.stop(app);
});
