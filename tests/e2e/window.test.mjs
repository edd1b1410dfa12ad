// The desktop window in a real X display, used as a person would with the mouse and the keyboard: a folder's
// thumbnails, photos dragged onto the strip from the explorer and from another program, a tile moved, one
// rotated, a transition dragged onto the strip, the project saved with Ctrl+S through the save dialog, the
// program ended and started again on the saved project. Every step is checked on screenshots.
// PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync, existsSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay, eventually, findBlock, findColour, near } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dragSource = path.resolve(build, 'tests/e2e_drag_source');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-window-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const COLOURS = { red: [220, 30, 30], green: [30, 170, 40], blue: [30, 40, 220], yellow: [240, 220, 20] };
const SILVER = [192, 192, 192], HIGHLIGHT = [48, 140, 198];
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };

let x;
const settings = path.join(dir, 'pictavo.ini');
const project = path.join(dir, 'show.pvs');

function shot(name) {
    return x.screenshot(shots ? path.join(shots, `window-${name}.png`) : undefined);
}

function picture(file, rgb) {
    execFileSync('convert', ['-size', '640x480', `xc:rgb(${rgb.join(',')})`, '-quality', '95', file]);
}

function startPictavo(args = []) {
    return x.start(pictavo, args, {
        PICTAVO_SETTINGS: settings,
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
}

before(async () => {
    for (const sub of ['a-start', 'b-photos', 'c-elsewhere', 'home', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    for (const name of ['red', 'green', 'blue']) picture(path.join(dir, 'b-photos', `${name}.jpg`), COLOURS[name]);
    picture(path.join(dir, 'c-elsewhere', 'yellow.jpg'), COLOURS.yellow);
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', path.join(dir, 'c-elsewhere', 'song.wav'), 'synth', '3', 'sine', '440']);
    // the window where the test looks for it, the explorer in a folder next to the photos'
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'a-start')}/\r\n`);
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

// The photo list's and the strip's parts of the screen.
const LIST = { left: 280, top: 100, right: WINDOW.width - 10, bottom: 680 };
const STRIP = { top: 700, bottom: WINDOW.height - 30 };

test('a show made in the window with the mouse and the keyboard is saved and opened again as it was', async () => {
    const app = startPictavo();
    await x.waitForWindow('Pictavo - New Slideshow', { child: app });

    // the explorer opened at the folder of the settings, selected in the tree
    // (the tree reads its folders in the background: the row is taken once it has stayed in place)
    const selectedRow = () => findColour(shot('start'), HIGHLIGHT, { left: 0, top: 100, right: 270, bottom: 690 });
    let seen = [];
    const row = await eventually(async () => {
        seen = [...seen.slice(-2), selectedRow()?.cy];
        await sleep(400);
        return seen.length === 3 && seen.every((y) => y !== undefined && y === seen[0]) ? selectedRow() : null;
    }, { what: 'the selected folder in the tree', timeoutMs: 90_000 });
    // a click in the tree, then the folder's name typed: the tree goes to it
    x.click(20 + row.left, row.cy);
    await sleep(500);
    x.type('b-photos');
    const thumbnails = await eventually(() => {
        const s = shot('thumbnails');
        const found = Object.fromEntries(['red', 'green', 'blue'].map((c) => [c, findColour(s, COLOURS[c], { ...LIST, tolerance: 40 })]));
        return Object.values(found).every((f) => f && f.count > 200) ? found : null;
    }, { what: 'the three thumbnails', timeoutMs: 90_000 });
    // the list shows the files in the folder's own order: the strip will too
    const listOrder = ['red', 'green', 'blue'].sort((a, b) => thumbnails[a].top - thumbnails[b].top || thumbnails[a].left - thumbnails[b].left);

    // the placeholder marks where the strip's content starts
    const placeholder = findBlock(shot('empty-strip'), SILVER, { width: 100, height: 100, left: 0, top: STRIP.top, right: 400, bottom: STRIP.bottom });
    assert.ok(placeholder, 'the placeholder tile shows');
    const origin = [placeholder.left - 3, placeholder.top - 5];
    const photoAt = (k) => [origin[0] + 3 + 182 * k + 64, origin[1] + 5 + 44];
    const transitionAt = (k) => [origin[0] + 136 + 182 * k + 23, origin[1] + 41 + 17];

    // three photos selected with Ctrl and dragged onto the placeholder
    x.click(thumbnails[listOrder[0]].cx, thumbnails[listOrder[0]].cy);
    for (const c of listOrder.slice(1)) x.click(thumbnails[c].cx, thumbnails[c].cy, { modifiers: ['ctrl'] });
    await x.drag([thumbnails[listOrder[2]].cx, thumbnails[listOrder[2]].cy], photoAt(0));
    const stripColours = (s) => [0, 1, 2, 3].map((k) => Object.keys(COLOURS).find((c) => near(s.at(...photoAt(k)), COLOURS[c], 40)) ?? null);
    await eventually(() => {
        const seen = stripColours(shot('three-on-strip'));
        return JSON.stringify(seen.slice(0, 3)) === JSON.stringify(listOrder) ? seen : null;
    }, { what: `the strip to show ${listOrder}` });

    // another program drags a photo and a song onto the strip
    const source = x.start(dragSource, ['1100', '20', path.join(dir, 'c-elsewhere', 'yellow.jpg'), path.join(dir, 'c-elsewhere', 'song.wav')]);
    await x.waitForWindow('Drag Source', { child: source });
    await x.drag([1160, 60], [origin[0] + 700, origin[1] + 60]);
    const four = [...listOrder, 'yellow'];
    await eventually(() => {
        const s = shot('four-and-music');
        const music = findColour(s, [40, 110, 190], { left: origin[0] + 3, top: origin[1] + 145, right: origin[0] + 40, bottom: origin[1] + 173, tolerance: 60, step: 1 });
        return JSON.stringify(stripColours(s)) === JSON.stringify(four) && music ? true : null;
    }, { what: 'the fourth photo and the song on the strip' });
    x.stop(source);

    // the yellow tile moved before the first photo
    await x.drag(photoAt(3), photoAt(0));
    const moved = ['yellow', ...listOrder];
    await eventually(() => JSON.stringify(stripColours(shot('moved'))) === JSON.stringify(moved) || null, { what: `the order ${moved}` });

    // the second photo turned a quarter counter-clockwise (Photo > Rotate Coun&ter Clockwise): letterboxed
    x.click(...photoAt(1));
    x.key('alt+p');
    await sleep(400);
    x.key('t');
    const barOf = (s) => s.at(origin[0] + 3 + 182 + 2 + 10, origin[1] + 5 + 44);
    await eventually(() => near(barOf(shot('rotated')), [0, 0, 0], 30) || null, { what: 'the rotated photo letterboxed' });

    // the first effect of the Transition Effects tab dragged onto the first transition tile, which then shows
    // that effect's glyph (compared by their mean colours)
    const effects = readdirSync(path.join(bin, 'Transitions')).filter((f) => /\.bmp$/i.test(f)).sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' }));
    const glyph = execFileSync('convert', [path.join(bin, 'Transitions', effects[0]), '-resize', '1x1!', '-depth', '8', 'txt:-'])
        .toString().match(/\((\d+),(\d+),(\d+)/).slice(1, 4).map(Number);
    // the tile's glyph: 40 pixels wide at (3, 4) of the tile, 29 high
    const tileMean = (s) => {
        const [left, top] = [origin[0] + 136 + 3, origin[1] + 41 + 4];
        const sum = [0, 0, 0];
        let n = 0;
        for (let y = top + 1; y < top + 28; y++) for (let xx = left + 1; xx < left + 39; xx++, n++) s.at(xx, y).forEach((v, i) => { sum[i] += v; });
        return sum.map((v) => v / n);
    };
    x.key('alt+t');
    // the first effect, selected, in the tab's top left corner: its caption highlighted, its glyph orange and blue
    const effect = await eventually(() => {
        const s = shot('transitions-tab');
        const corner = { left: 10, top: 100, right: 140, bottom: 220 };
        return findColour(s, [240, 150, 40], corner) ? findColour(s, HIGHLIGHT, corner) : null;
    }, { what: 'the selected effect' });
    await x.drag([effect.cx, effect.cy - 10], transitionAt(0));
    await eventually(() => near(tileMean(shot('transition-applied')), glyph, 20) || null, { what: `the tile to show ${effects[0]}` });

    // saved with Ctrl+S through the save dialog, then the program ends through File > Exit
    x.key('ctrl+s');
    await x.waitForFocus(await x.waitForWindow('Save Project', { child: app }));
    await sleep(500);
    x.type(project);
    x.key('Return');
    await x.waitForWindow('Pictavo - show.pvs', { child: app });
    // without a window manager the focus stays where the dialog was: a click on the status bar brings it back
    x.click(600, WINDOW.height - 8);
    x.key('alt+f');
    await sleep(400);
    x.key('e');
    assert.equal(await Promise.race([app.exited, sleep(20_000).then(() => 'still running')]), 0, app.log);

    const saved = readFileSync(project, 'latin1');
    assert.match(saved, new RegExp(`\\[Slide1\\]\\r\\nFileName=${path.join(bin, 'Transitions', effects[0]).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\r\\n`));
    assert.match(saved, /RotateAngle=90/);
    assert.match(saved, /BgMusicCount=1/);

    // started again with the project: the same strip, the same music line
    const again = startPictavo([project]);
    await x.waitForWindow('Pictavo - show.pvs', { child: again });
    await eventually(() => {
        const s = shot('reopened');
        const music = findColour(s, [40, 110, 190], { left: origin[0] + 3, top: origin[1] + 145, right: origin[0] + 40, bottom: origin[1] + 173, tolerance: 60, step: 1 });
        return JSON.stringify(stripColours(s)) === JSON.stringify(moved) && near(barOf(s), [0, 0, 0], 30) && music ? true : null;
    }, { what: 'the reopened project to show the same strip and music line' });
    x.stop(again);
});
