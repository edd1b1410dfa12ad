// Undo in the desktop window under a real X display: every slide removed at a stroke comes back with Ctrl+Z,
// and an effect dragged onto a photo becomes the transition before it. Checked on screenshots;
// PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay, eventually, findBlock, findColour, near } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-undo-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const COLOURS = { red: [220, 30, 30], green: [30, 170, 40], blue: [30, 40, 220] };
const SILVER = [192, 192, 192], HIGHLIGHT = [48, 140, 198];
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };
const STRIP = { top: 700, bottom: WINDOW.height - 30 };
const TITLE = 'Pictavo - show.pvs';

let x;
const settings = path.join(dir, 'pictavo.ini');
const project = path.join(dir, 'show.pvs');

const shot = (name) => x.screenshot(shots ? path.join(shots, `undo-${name}.png`) : undefined);

before(async () => {
    for (const sub of ['photos', 'home', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    const names = Object.keys(COLOURS);
    for (const name of names)
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${COLOURS[name].join(',')})`, '-quality', '95', path.join(dir, 'photos', `${name}.jpg`)]);
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'photos')}/\r\n`);
    // three photos with "No Transition" between them
    let file = `[Options]\r\nSlideCount=${names.length * 2 - 1}\r\n`;
    names.forEach((name, k) => {
        file += `[Slide${2 * k}]\r\nIsSlide=1\r\nOriginalFile=${path.join(dir, 'photos', `${name}.jpg`)}\r\nDuration=2\r\n`;
        if (k < names.length - 1) file += `[Slide${2 * k + 1}]\r\nIsSlide=0\r\n`;
    });
    writeFileSync(project, file);
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('Ctrl+Z after Remove All Slides brings every slide back; an effect dropped onto a photo sets the transition before it', async () => {
    const app = x.start(pictavo, [project], {
        PICTAVO_SETTINGS: settings,
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
    const main = await x.waitForWindow(TITLE, { child: app });

    // the placeholder after the third photo tells where the strip's tiles are
    const placeholder = await eventually(() => findBlock(shot('opened'), SILVER, { width: 100, height: 100, left: 0, top: STRIP.top, right: 900, bottom: STRIP.bottom }),
        { what: 'the placeholder' });
    const origin = [placeholder.left - 3 - 182 * 3, placeholder.top - 5];
    const photoAt = (k) => [origin[0] + 3 + 182 * k + 64, origin[1] + 5 + 44];
    const transitionAt = (k) => [origin[0] + 136 + 182 * k + 23, origin[1] + 41 + 17];
    const stripColours = (s) => [0, 1, 2].map((k) => Object.keys(COLOURS).find((c) => near(s.at(...photoAt(k)), COLOURS[c], 40)) ?? null);
    const all = ['red', 'green', 'blue'];
    await eventually(() => JSON.stringify(stripColours(shot('three'))) === JSON.stringify(all) || null, { what: 'the three photos' });

    // Photo > Remove All Slides, and Yes to the question
    x.click(...photoAt(0));
    x.key('alt+p');
    await sleep(400);
    x.key('s');
    const question = await eventually(() => x.windows().find((w) => w.title === TITLE && w.width < 800) ?? null, { what: 'the question' });
    await x.waitForFocus(question);
    x.key('Return');
    await eventually(() => stripColours(shot('removed')).every((c) => c === null) || null, { what: 'an empty strip' });
    await x.waitForWindow(`${TITLE} *`, { child: app });

    // without a window manager the focus stays where the question was: a click on the status bar brings it back
    x.click(600, WINDOW.height - 8);
    await x.waitForFocus(main);
    x.key('ctrl+z');
    await eventually(() => JSON.stringify(stripColours(shot('undone'))) === JSON.stringify(all) || null, { what: 'every slide back' });
    await x.waitForWindow(TITLE, { child: app });  // back at the saved state: no changed mark

    // the first effect of the Transition Effects tab dragged onto the third photo: the transition before it
    const effects = readdirSync(path.join(bin, 'Transitions')).filter((f) => /\.bmp$/i.test(f)).sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' }));
    const glyph = execFileSync('convert', [path.join(bin, 'Transitions', effects[0]), '-resize', '1x1!', '-depth', '8', 'txt:-'])
        .toString().match(/\((\d+),(\d+),(\d+)/).slice(1, 4).map(Number);
    const tileMean = (s, k) => {
        const [left, top] = [origin[0] + 136 + 182 * k + 3, origin[1] + 41 + 4];
        const sum = [0, 0, 0];
        let n = 0;
        for (let y = top + 1; y < top + 28; y++) for (let xx = left + 1; xx < left + 39; xx++, n++) s.at(xx, y).forEach((v, i) => { sum[i] += v; });
        return sum.map((v) => v / n);
    };
    const before = tileMean(shot('before-drop'), 1);
    assert.ok(!near(before, glyph, 20), 'the second transition shows another effect at first');
    x.key('alt+t');
    const effect = await eventually(() => {
        const s = shot('transitions-tab');
        const corner = { left: 10, top: 100, right: 140, bottom: 220 };
        return findColour(s, [240, 150, 40], corner) ? findColour(s, HIGHLIGHT, corner) : null;
    }, { what: 'the selected effect' });
    await x.drag([effect.cx, effect.cy - 10], photoAt(2));
    await eventually(() => near(tileMean(shot('dropped-on-photo'), 1), glyph, 20) || null, { what: `the transition before the third photo to show ${effects[0]}` });
    assert.ok(!near(tileMean(shot('dropped-on-photo'), 0), glyph, 20), 'the first transition keeps its effect');
    await x.waitForWindow(`${TITLE} *`, { child: app });
    x.stop(app);
});
