// Thirty pictures of 12 megapixels added to the strip of the desktop window under a real X display: the
// slides are there at once as tiles that say they are preparing, clicks change the selection and the window
// repaints while the working copies are still being made, and each tile shows its photo once its copy is made.
// Preview Show (F9) pressed right after adding them opens at once, drawing the first photo as the stage's
// background naming it while its copy is made, then the photo. Checked on screenshots; PICTAVO_E2E_SHOTS=FOLDER
// keeps them.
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
const ADD_PHOTOS = [238, 48];  // the tool bar's button
const STEP = 182;  // from one photo tile to the next
// the row of the photo tiles' pictures, below the strip's tool bar (whose grey is near the preparing one)
const TILES = { left: 0, top: 780, right: WINDOW.width, bottom: 900 };

let x;
const shot = (name) => x.screenshot(shots ? path.join(shots, `copies-${name}.png`) : undefined);
// Each run a settings file (beside which the work kept for recovery lies), a home and a temporary folder of its
// own: a run stopped leaves work another would offer to restore.
const environment = (run) => {
    for (const sub of ['home', 'tmp']) mkdirSync(path.join(dir, run, sub), { recursive: true });
    const settings = path.join(dir, run, 'pictavo.ini');
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'photos')}/\r\n`);
    return {
        PICTAVO_SETTINGS: settings,
        PICTAVO_PLAYER_LOG: '1',
        HOME: path.join(dir, run, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, run, 'tmp'),
    };
};

// Every photo of the list selected (a click, then Ctrl+A) and added with the tool bar's Add Photos, once the
// thumbnails show (and what before is checked then).
async function addAllPhotos(window, before = () => {}) {
    const thumbnails = await eventually(() => {
        const found = findColour(shot('thumbnails'), RED, { ...LIST, tolerance: 50 });
        return found && found.count > PHOTOS * 700 ? found : null;  // every one of them
    }, { what: 'the thumbnails', timeoutMs: 120_000 });
    before();
    // clicked again once the window has the keyboard: the folder tree may take the focus back as it opens
    x.click(thumbnails.left + 12, thumbnails.top + 12);
    await x.waitForFocus(window);
    await sleep(500);
    x.click(thumbnails.left + 12, thumbnails.top + 12);
    await sleep(300);
    x.key('ctrl+a');
    await sleep(300);
    x.click(...ADD_PHOTOS);
}

before(async () => {
    mkdirSync(path.join(dir, 'photos'), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    // one noisy red picture of 4000 x 3000 under thirty names, each decoded and reduced on its own; PNG, which
    // (unlike JPEG) cannot be decoded at a fraction of its size, so that making the copies takes its time
    const base = path.join(dir, 'base.png');
    execFileSync('convert', ['-size', '4000x3000', `xc:rgb(${RED.join(',')})`, '-attenuate', '0.3', '+noise', 'Gaussian', base]);
    for (let i = 1; i <= PHOTOS; i++) linkSync(base, path.join(dir, 'photos', `p${String(i).padStart(2, '0')}.png`));
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('thirty large photos added to the strip: the strip answers while their copies are made, then shows them', async () => {
    const app = x.start(pictavo, [], environment('strip'));
    const main = await x.waitForWindow('Pictavo - New Slideshow', { child: app });
    await addAllPhotos(main, () => {
        const placeholder = findBlock(shot('empty-strip'), SILVER, { width: 100, height: 100, left: 0, top: STRIP.top, right: 400, bottom: STRIP.bottom });
        assert.ok(placeholder, 'the placeholder tile shows');
    });

    // the slides are there at once, saying they are preparing
    const preparing = await eventually(() => {
        const found = findColour(shot('preparing'), PREPARING, { ...TILES, tolerance: 3 });
        // several tiles along the strip: a first paint may show the first tile alone
        return found && found.count > 1000 && found.right - found.left > 3 * STEP ? found : null;
    }, { what: 'tiles that are preparing' });

    // while the copies are still being made, a click on the strip's background clears the selection (all the
    // new photos were selected) and a Ctrl+click selects one tile: the window answers and repaints
    // the last photo, whose copy is made last
    const last = preparing.right - 123;
    const tile = [last + 10, preparing.top + 10];
    const background = [last - 30, preparing.top + 10];  // above the transition tile before it
    const greyIn = (s, left) => findColour(s, MEDGRAY, { left: left - 2, top: preparing.top - 2, right: left + 126, bottom: preparing.top + 126, tolerance: 8, step: 1 })?.count ?? 0;
    x.click(...background);
    await sleep(300);
    x.click(...tile, { modifiers: ['ctrl'] });
    const answered = await eventually(() => {
        const s = shot('answered-while-preparing');
        return greyIn(s, last) > 2000 && greyIn(s, last - STEP) < 1000 ? s : null;
    }, { what: 'the clicked tile alone selected' });
    assert.ok(near(answered.at(...tile), PREPARING, 3), 'the clicked tile is still preparing when the window has answered');

    // every copy made: the tiles in view show their red photos
    await eventually(() => {
        const s = shot('made');
        const pictures = { left: 0, right: WINDOW.width, top: preparing.top, bottom: preparing.top + 80, tolerance: 3 };
        return !findColour(s, PREPARING, pictures) && near(s.at(...tile), RED, 60) ? true : null;
    }, { what: 'the tiles to show their photos', timeoutMs: 120_000 });
    x.stop(app);
});

test('Preview Show right after adding them opens at once, says the photos are being prepared, then shows them', async () => {
    const app = x.start(pictavo, [], environment('preview'));
    const main = await x.waitForWindow('Pictavo - New Slideshow', { child: app });
    await addAllPhotos(main);
    await eventually(() => {
        const found = findColour(shot('f9-preparing-tiles'), PREPARING, { ...TILES, tolerance: 3 });
        return found && found.count > 1000 && found.right - found.left > 3 * STEP ? found : null;
    }, { what: 'tiles that are preparing' });
    x.key('F9');
    await x.waitForWindow('Preview Show', { child: app });
    const drawn = await eventually(() => /Preview Show draws its first frame (\d+) ms after the command/.exec(app.log),
        { what: 'the first frame' });
    console.log(`Preview Show drew its first frame ${drawn[1]} ms after F9, while the copies were made`);
    // the middle of the stage, inside the window (sized to the show by now) above its time line and buttons
    const win = x.windows().find((w) => w.title === 'Preview Show');
    const stage = { left: win.x + (win.width >> 2), right: win.x + (win.width * 3 >> 2), top: win.y + Math.round(win.height / 6), bottom: win.y + (win.height >> 1) };
    const first = shot('f9-placeholder');
    console.log(`the preview window at ${JSON.stringify(win)}`);
    // the black stage naming the photo in light grey, not a red photo (whose file may be an older copy's)
    assert.ok(!findColour(first, RED, { ...stage, tolerance: 60 }), 'no photo shows before its copy is made');
    assert.ok(findColour(first, [0, 0, 0], { ...stage, tolerance: 8 })?.count > 1000, 'the stage\'s black background');
    assert.ok(findColour(first, [224, 224, 224], { ...stage, tolerance: 40 }), 'the photo\'s name and "Preparing photo..."');
    assert.match(app.log, /Preview Show draws its first frame/);
    // the first photo once its copy is made
    await eventually(() => {
        const found = findColour(shot('f9-photo'), RED, { ...stage, tolerance: 60 });
        return found && found.count > 1000 ? found : null;
    }, { what: 'the first photo in the preview', timeoutMs: 120_000 });
    x.key('Escape');
    x.stop(app);
});
