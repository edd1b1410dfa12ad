// Thirty photos of 12 megapixels dropped onto the strip of the desktop window under a real X display: the
// slides are there at once as tiles that say they are preparing, a click selects one of them and the window
// repaints while the working copies are still being made, and each tile shows its photo once its copy is
// made. Checked on screenshots; PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { linkSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay, eventually, findBlock, findColour, near } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-copies-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const RED = [220, 30, 30];
const SILVER = [192, 192, 192], MEDGRAY = [164, 160, 160], PREPARING = [228, 228, 228];
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };
const LIST = { left: 280, top: 100, right: WINDOW.width - 10, bottom: 680 };
const STRIP = { left: 0, top: 700, right: WINDOW.width, bottom: WINDOW.height - 30 };
const PHOTOS = 30;
const STEP = 182;  // from one photo tile to the next

let x;
const settings = path.join(dir, 'pictavo.ini');
const shot = (name) => x.screenshot(shots ? path.join(shots, `copies-${name}.png`) : undefined);

before(async () => {
    for (const sub of ['photos', 'home', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    // one noisy red photo of 4000 x 3000 under thirty names: each is decoded and reduced on its own
    const base = path.join(dir, 'base.jpg');
    execFileSync('convert', ['-size', '4000x3000', `xc:rgb(${RED.join(',')})`, '-attenuate', '0.3', '+noise', 'Gaussian', '-quality', '90', base]);
    for (let i = 1; i <= PHOTOS; i++) linkSync(base, path.join(dir, 'photos', `p${String(i).padStart(2, '0')}.jpg`));
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'photos')}/\r\n`);
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('thirty large photos dropped onto the strip: the strip answers while their copies are made, then shows them', async () => {
    const app = x.start(pictavo, [], {
        PICTAVO_SETTINGS: settings,
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
    await x.waitForWindow('Pictavo - New Slideshow', { child: app });
    const thumbnails = await eventually(() => {
        const found = findColour(shot('thumbnails'), RED, { ...LIST, tolerance: 50 });
        return found && found.count > 2000 ? found : null;
    }, { what: 'the thumbnails', timeoutMs: 120_000 });
    const placeholder = findBlock(shot('empty-strip'), SILVER, { width: 100, height: 100, left: 0, top: STRIP.top, right: 400, bottom: STRIP.bottom });
    assert.ok(placeholder, 'the placeholder tile shows');

    // every photo of the list selected (a click, then Ctrl+A) and dragged onto the placeholder
    const first = [thumbnails.left + 12, thumbnails.top + 12];
    x.click(...first);
    await sleep(300);
    x.key('ctrl+a');
    await sleep(300);
    await x.drag(first, [placeholder.left + 60, placeholder.top + 50]);

    // the slides are there at once, saying they are preparing
    const preparing = await eventually(() => {
        const found = findColour(shot('preparing'), PREPARING, { ...STRIP, tolerance: 3 });
        return found && found.count > 1000 ? found : null;
    }, { what: 'tiles that are preparing' });

    // a click selects one of them (the others lose their selection) while the copies are still being made
    const tile = [preparing.left + 10, preparing.top + 10];
    const below = (at) => [at[0] - 1, at[1] + 86 + 2];  // the tile's panel under its picture
    x.click(...tile);
    const selected = await eventually(() => {
        const s = shot('selected-while-preparing');
        return near(s.at(...below(tile)), MEDGRAY, 8) && near(s.at(below(tile)[0] + STEP, below(tile)[1]), SILVER, 8) ? s : null;
    }, { what: 'the clicked tile selected and its neighbour not' });
    assert.ok(near(selected.at(...tile), PREPARING, 3), 'the clicked tile is still preparing when the window has answered');

    // every copy made: the tiles in view show their red photos
    await eventually(() => {
        const s = shot('made');
        return !findColour(s, PREPARING, { ...STRIP, tolerance: 3 }) && near(s.at(...tile), RED, 60) ? true : null;
    }, { what: 'the tiles to show their photos', timeoutMs: 120_000 });
    x.stop(app);
});
