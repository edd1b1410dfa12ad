// The show drawn at once, under Xvfb with the keyboard and the mouse: F9 on a show of 100 photos opens
// "Preview Show" with the first photo on it, and dragging the time line to three quarters shows the photo that
// plays at the moment reached. Every photo has a colour of its own and cuts to the next after 2 seconds, so
// the moment tells the photo. Screenshots are checked; PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { XDisplay, eventually, findColour } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-stage-preview-e2e-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const PHOTOS = 100;
const SLIDE_MS = 2000;
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1000, height: 700 };
// Full colours, far from the black around the stage and the window's greys, neighbours 133 degrees of hue apart
function colourOf(k) {
    const h = ((k * 37) % 100) * 3.6 / 60, f = h - Math.floor(h), v = 230, p = 30;
    const q = Math.round(v - (v - p) * f), t = Math.round(p + (v - p) * f);
    return [[v, t, p], [q, v, p], [p, v, t], [p, q, v], [t, p, v], [v, p, q]][Math.floor(h) % 6];
}

let x;
const settings = path.join(dir, 'pictavo.ini');
const project = path.join(dir, 'hundred.pvs');

function shot(name) {
    return x.screenshot(shots ? path.join(shots, `stage-preview-${name}.png`) : undefined);
}

before(async () => {
    for (const sub of ['photos', 'home', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `[Options]\r\nWidth=640\r\nHeight=480\r\nSlideDuration=${SLIDE_MS / 1000}\r\nTransDuration=1\r\n`);
    const photos = [];
    for (let k = 0; k < PHOTOS; k++) {
        const file = path.join(dir, 'photos', `p${String(k).padStart(3, '0')}.jpg`);
        execFileSync('convert', ['-size', '320x240', `xc:rgb(${colourOf(k).join(',')})`, '-quality', '95', file]);
        photos.push(file);
    }
    const env = { ...process.env, PICTAVO_SETTINGS: settings, HOME: path.join(dir, 'home'), TMPDIR: path.join(dir, 'tmp') };
    execFileSync(pictavo, ['new', project, ...photos], { env });
    // cuts in place of the transitions chosen at random: photo k shows from 2k to 2k + 2 seconds
    const text = readFileSync(project, 'latin1').replace(/^(FileName=.*\/Transitions\/)[^\r\n]*\.bmp/gm, '$1No Transition.bmp');
    assert.equal(text.match(/No Transition\.bmp/g)?.length, PHOTOS - 1);
    writeFileSync(project, text, 'latin1');
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

// The moments the preview reports it shows, in order.
const moments = (log) => [...log.matchAll(/pictavo: Preview Show shows (\d+) ms\n/g)].map((m) => Number(m[1]));

test('F9 on 100 photos shows the first at once, and the time line at 3/4 shows the photo playing then', { timeout: 300_000 }, async () => {
    const app = x.start(pictavo, [project], {
        PICTAVO_SETTINGS: settings,
        PICTAVO_PLAYER_LOG: '1',
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
    await x.waitForWindow('Pictavo - hundred.pvs', { child: app });
    // without a window manager the focus goes with a click: one on the status bar
    x.click(400, WINDOW.height - 8);
    x.key('F9');
    const win = await x.waitForWindow('Preview Show', { child: app });
    const region = { left: win.x, top: win.y, right: win.x + win.width, bottom: win.y + win.height, tolerance: 20 };
    const first = await eventually(() => {
        const s = shot('first-photo');
        const found = findColour(s, colourOf(0), region);
        return found && found.count > 5000 ? found : null;
    }, { what: 'the first photo in "Preview Show"' });
    const shown = await eventually(() => /Preview Show shows its first photo (\d+) ms after the command; time line at (-?\d+),(-?\d+) (\d+)x(\d+)/.exec(app.log),
        { what: 'the program to tell when the first photo showed' });
    const [, ms, barX, barY, barWidth, barHeight] = shown.map(Number);
    console.log(`F9 to the first photo: ${ms} ms`);
    // the stage keeps its shape: 4 by 3
    const ratio = (first.right - first.left) / (first.bottom - first.top);
    assert.ok(Math.abs(ratio - 4 / 3) < 0.05, `the stage is ${first.right - first.left} x ${first.bottom - first.top}`);
    assert.ok(barY > first.bottom, 'the time line lies under the stage');

    // the time line dragged from its start to three quarters of its length
    const y = barY + Math.floor(barHeight / 2);
    await x.drag([barX + 2, y], [barX + Math.round(barWidth * 3 / 4), y], { steps: 20 });
    const reached = await eventually(() => {
        const m = moments(app.log);
        return m.length && m.at(-1) > 100_000 ? m.at(-1) : null;
    }, { what: 'the preview to report the moment dragged to' });
    const total = PHOTOS * SLIDE_MS;
    assert.ok(Math.abs(reached - total * 3 / 4) <= total / barWidth * 2, `the drag reached ${reached} ms`);
    const photo = Math.floor(reached / SLIDE_MS);
    const found = await eventually(() => {
        const s = shot('three-quarters');
        const f = findColour(s, colourOf(photo), region);
        return f && f.count > 5000 ? f : null;
    }, { what: `photo ${photo} at ${reached} ms` });
    assert.ok(Math.abs(found.cx - first.cx) < 8 && Math.abs(found.cy - first.cy) < 8, 'in the same place');
    // and no other photo near it in the show is seen
    const s = shot('three-quarters-checked');
    for (const other of [photo - 1, photo + 1]) assert.equal(findColour(s, colourOf(other), region), null, `photo ${other}`);

    // Right steps to the next photo's start, at once
    await x.waitForFocus(win);
    x.key('Right');
    await eventually(() => {
        const f = findColour(shot('next-photo'), colourOf(photo + 1), region);
        return f && f.count > 5000 ? f : null;
    }, { what: `photo ${photo + 1} after Right` });
    await eventually(() => moments(app.log).at(-1) === (photo + 1) * SLIDE_MS || null,
        { what: `the moment ${(photo + 1) * SLIDE_MS} ms reported` });
    x.key('Escape');
    await eventually(() => !x.windows().some((w) => w.title === 'Preview Show') || null, { what: 'the preview to close' });
    x.stop(app);
});
