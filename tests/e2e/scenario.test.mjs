// A show made and published from the window under Xvfb, by mouse and keyboard only, then played as the
// visitor of its page would: the song played with its marquee moving; a photo's properties (the text "HELLO"
// added and dragged to the lower right, the transition chosen with the picker); the options set to 800 x 600
// with a background colour (the working copies rebuilt); the Transition Effects tab's preview running; the
// show published as a page into a folder that does not exist yet; the result screen's "View Flash Slideshow"
// handing the page's address to the desktop; and that page opened in headless Chromium: the photos at the
// movie's size, HELLO where it was placed, the transition running, no player error.
// PICTAVO_E2E_SHOTS=FOLDER keeps the screenshots.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay, eventually, findBlock, findColour, near } from './lib/xdisplay.mjs';
import { launchBrowser, settle } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';
import { hideRendererNotice, waitForPlayer, watchLog } from './published-page.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-scenario-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const COLOURS = { red: [220, 30, 30], green: [30, 170, 40], blue: [30, 40, 220] };
const SILVER = [192, 192, 192];
const BACKGROUND = [0x30, 0x60, 0xa0];
const STAGE = { width: 800, height: 600 };
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };
const STRIP = { top: 700, bottom: WINDOW.height - 30 };
const PLAYER_TIMEOUT = 120_000;

let x, sound;
const settings = path.join(dir, 'pictavo.ini');
const project = path.join(dir, 'show.pvs');
const output = path.join(dir, 'published', 'new folder');
const opened = path.join(dir, 'opened.txt');

function shot(name) {
    return x.screenshot(shots ? path.join(shots, `scenario-${name}.png`) : undefined);
}

// How many pixels of a region differ by more than a little between two screenshots.
function changed(a, b, region) {
    let count = 0;
    for (let y = region.top; y < region.bottom; y += 2)
        for (let xx = region.left; xx < region.right; xx += 2)
            if (a.at(xx, y).some((v, i) => Math.abs(v - b.at(xx, y)[i]) > 30)) count++;
    return count;
}

// The coloured pixels of a region: a movie's picture, not white, grey or black.
function coloured(s, region) {
    let count = 0;
    for (let y = region.top; y < region.bottom; y += 2)
        for (let xx = region.left; xx < region.right; xx += 2) {
            const p = s.at(xx, y);
            if (Math.max(...p) - Math.min(...p) > 60) count++;
        }
    return count;
}

before(async () => {
    for (const sub of ['photos', 'home', 'tmp', 'opener']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    // the desktop's opener, replaced by one that writes down what it is asked to open
    writeFileSync(path.join(dir, 'opener', 'xdg-open'), `#!/bin/sh\necho "$@" >> '${opened}'\n`, { mode: 0o755 });
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${path.join(dir, 'photos')}/\r\n[Options]\r\nWidth=640\r\nHeight=480\r\nSlideDuration=2\r\nTransDuration=4\r\n`);
    const photos = Object.entries(COLOURS).map(([name, rgb]) => {
        const file = path.join(dir, 'photos', `${name}.jpg`);
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${rgb.join(',')})`, '-quality', '95', file]);
        return file;
    });
    const song = path.join(dir, 'photos', 'song.wav');
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', song, 'synth', '20', 'sine', '440']);
    execFileSync(pictavo, ['new', project, ...photos, '--music', song], { env: { ...process.env, PICTAVO_SETTINGS: settings, HOME: path.join(dir, 'home') } });
    // a sound server of the test's own with a null output: the song plays without a sound card
    mkdirSync(path.join(dir, 'sound'), { mode: 0o700 });
    const sandbox = { HOME: path.join(dir, 'sound'), XDG_RUNTIME_DIR: path.join(dir, 'sound'), XDG_CONFIG_HOME: path.join(dir, 'sound') };
    sound = spawn('pulseaudio', ['--daemonize=no', '--system=no', '-n', '--exit-idle-time=-1', '--use-pid-file=no',
        '--disable-shm=yes', '--high-priority=no', '--realtime=no', '--log-level=warning',
        `--load=module-native-protocol-unix socket=${path.join(dir, 'sound', 'native')} auth-anonymous=1`,
        '--load=module-null-sink sink_name=pictavo_e2e'], { stdio: 'ignore', env: { ...process.env, ...sandbox } });
    await eventually(() => existsSync(path.join(dir, 'sound', 'native')) || null, { what: 'the sound server', timeoutMs: 20_000 });
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    sound?.kill('SIGKILL');
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('a show edited, published as a page and viewed, all from the window', { timeout: 600_000 }, async () => {
    const app = x.start(pictavo, [project], {
        PICTAVO_SETTINGS: settings,
        PATH: `${path.join(dir, 'opener')}:${process.env.PATH}`,
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
        PULSE_SERVER: `unix:${path.join(dir, 'sound', 'native')}`,
    });
    await x.waitForWindow('Pictavo - show.pvs', { child: app });
    // the placeholder after the three photos marks where the strip's content starts; the photos show once loaded
    let origin;
    await eventually(() => {
        const s = shot('start');
        const placeholder = findBlock(s, SILVER, { width: 100, height: 100, left: 182 * 3, top: STRIP.top, right: 900, bottom: STRIP.bottom });
        if (!placeholder) return null;
        origin = [placeholder.left - 3 - 182 * 3, placeholder.top - 5];
        return near(s.at(origin[0] + 67, origin[1] + 49), COLOURS.red, 40) || null;
    }, { what: 'the strip with its three photos' });
    const photoAt = (k) => [origin[0] + 3 + 182 * k + 64, origin[1] + 5 + 44];

    // the song played (Music > Play with its entry selected): the marquee moves along status panel 1
    x.click(origin[0] + 3 + 119, origin[1] + 145 + 14);
    await sleep(300);
    x.key('alt+m');
    await sleep(400);
    x.key('p');
    const marquee = { left: 310, top: WINDOW.height - 22, right: WINDOW.width - 10, bottom: WINDOW.height - 2 };
    const before = await eventually(() => {
        const s = shot('marquee');
        return findColour(s, [0, 0, 0], { ...marquee, tolerance: 90 }) ? s : null;
    }, { what: 'the marquee' });
    await eventually(async () => {
        await sleep(500);
        return changed(before, shot('marquee-later'), marquee) > 20 || null;
    }, { what: 'the marquee to move', timeoutMs: 20_000 });

    // the first photo's properties: a double click on its tile
    x.move(...photoAt(0));
    x.xdotool('click', '--repeat', 2, '--delay', 80, 1);
    const dialog = await x.waitForWindow('Photo Properties', { child: app });
    await sleep(500);
    const at = (dx, dy) => [dialog.x + dx, dialog.y + dy];
    // the Text tab
    x.click(...at(541, 21));
    await sleep(500);
    // the text typed into its edit and added: a white box, centred on the photo
    x.click(...at(663, 53));
    x.type('HELLO');
    x.click(...at(701, 345));
    const panel = { left: dialog.x + 9, top: dialog.y + 9, right: dialog.x + 9 + 431, bottom: dialog.y + 9 + 335 };
    const WHITE = [255, 255, 255];
    const added = await eventually(() => {
        const white = findColour(shot('text-added'), WHITE, { ...panel, tolerance: 20, step: 1 });
        return white && white.count > 50 ? white : null;
    }, { what: 'the text HELLO on the photo' });
    assert.ok(Math.abs(added.cx - (panel.left + panel.right) / 2) < 20, 'the new box is centred');
    // dragged by its middle to the lower right
    const target = [panel.right - 70, panel.bottom - 30];
    await x.drag([added.cx, added.cy], target);
    const placed = await eventually(() => {
        const white = findColour(shot('text-moved'), WHITE, { ...panel, tolerance: 20, step: 1 });
        return white && Math.abs(white.cx - target[0]) < 12 && Math.abs(white.cy - target[1]) < 12 ? white : null;
    }, { what: 'the text in the lower right' });

    // the transition after the first photo (the one its properties edit) chosen with the picker
    x.click(...at(483, 20));
    await sleep(300);
    x.click(...at(666, 253));
    const picker = await x.waitForWindow('Select transition effect', { child: app });
    await sleep(500);
    // "Dip to black", then OK: the dialog shows the chosen glyph, black in its middle
    x.click(picker.x + 65, picker.y + 260);
    await sleep(300);
    x.click(picker.x + 644, picker.y + 41);
    await eventually(() => !x.windows().some((w) => w.title === 'Select transition effect') || null, { what: 'the picker to close' });
    await eventually(() => findColour(shot('transition-chosen'), [0, 0, 0], { left: dialog.x + 510, top: dialog.y + 170, right: dialog.x + 580, bottom: dialog.y + 220, tolerance: 10 }),
        { what: 'the glyph of "Dip to black"' });
    const textAt = [(placed.cx - panel.left) / 431, (placed.cy - panel.top) / 335];
    x.click(...at(712, 384));
    await eventually(() => !x.windows().some((w) => w.title === 'Photo Properties') || null, { what: 'the properties to close' });

    // the options: the tool bar's "Options"
    x.click(587, 47);
    const options = await x.waitForWindow('Options', { child: app });
    await sleep(500);
    const inOptions = (dx, dy) => [options.x + dx, options.y + dy];
    for (const [field, value] of [[[175, 80], '800'], [[360, 80], '600']]) {
        x.click(...inOptions(...field));
        x.key('ctrl+a');
        x.type(value);
    }
    x.click(...inOptions(168, 103));
    const chooser = await x.waitForWindow(/Select Colou?r/, { child: app });
    await sleep(500);
    x.click(chooser.x + 395, chooser.y + 347);
    x.key('ctrl+a');
    x.type('#3060a0');
    x.click(chooser.x + 391, chooser.y + 381);
    await eventually(() => !x.windows().some((w) => /Select Colou?r/.test(w.title)) || null, { what: 'the colour chooser to close' });
    await eventually(() => findColour(shot('options-set'), BACKGROUND, { left: options.x + 150, top: options.y + 95, right: options.x + 186, bottom: options.y + 111, tolerance: 8 }),
        { what: 'the swatch in the chosen colour' });
    x.click(...inOptions(212, 380));
    // a new size rebuilds the working copies, with progress; then the window is free again
    await eventually(() => !x.windows().some((w) => w.title === 'Options') || null, { what: 'the options to close' });
    await eventually(async () => {
        await sleep(500);
        shot('options-applied');
        return !x.windows().some((w) => w.title === 'Pictavo' && w.width > 100 && w.width < 500) || null;
    }, { what: 'the working copies to be rebuilt', timeoutMs: 20_000 }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(x.windows())}`); });
    const ini = readFileSync(project, 'latin1');
    assert.match(ini, /Width=800\r\n/);
    assert.match(ini, /Height=600\r\n/);

    // the Transition Effects tab: the selected effect's preview runs in the panel on the right
    x.click(171, 94);
    const panelRegion = { left: WINDOW.width - 300, top: 120, right: WINDOW.width - 10, bottom: 660 };
    const preview = await eventually(() => {
        const s = shot('transition-preview');
        return coloured(s, panelRegion) > 2000 ? s : null;
    }, { what: 'the preview of the selected effect', timeoutMs: PLAYER_TIMEOUT });
    await eventually(async () => {
        await sleep(300);
        return changed(preview, shot('transition-preview-later'), panelRegion) > 300 || null;
    }, { what: 'the preview to change as the effect runs', timeoutMs: 20_000 });

    // the Publish tab
    x.click(272, 94);
    await sleep(800);
    // a page into a folder that does not exist yet: the question answered with Yes
    x.click(982, 344);
    x.key('ctrl+a');
    x.type(output);
    x.click(1203, 512);
    const question = await eventually(() => x.windows().find((w) => w.title.startsWith('Pictavo - show.pvs') && w.width < 700), { what: 'the question' });
    shot('question');
    await x.waitForFocus(question);
    x.key('alt+y');
    const publishing = await x.waitForWindow('Publish Flash Slideshow', { child: app, timeoutMs: 60_000 });
    await eventually(() => existsSync(path.join(output, 'show.html')) || null, { what: 'the page', timeoutMs: 120_000 });
    // the result screen: "View Flash Slideshow" hands the page's address to the desktop. It is pressed with its
    // key, Alt+V, which does nothing until the run is over and the button shows: its place moves down when a long
    // file name above it takes two lines.
    await x.waitForFocus(publishing);
    const url = await eventually(async () => {
        if (existsSync(opened)) return readFileSync(opened, 'utf8').trim();
        shot('result');
        x.key('alt+v');
        await sleep(1500);
        return null;
    }, { what: 'the address handed to the desktop' }).catch((e) => { throw new Error(`${e.message}\n${app.log}`); });
    assert.match(url, /^http:\/\/(127\.0\.0\.1|localhost):\d+\/.*show\.html$/, 'named after the project');

    // the page in a browser, while the window still serves it
    const browser = await launchBrowser();
    try {
        // the page scales the stage to the window below a heading given 120 pixels: this one shows it at its size
        const page = await browser.newPage({ viewport: { width: 1000, height: STAGE.height + 120 } });
        const log = watchLog(page);
        // what the page asked for and got, and each slide the player said it shows, for a failure to tell
        const began = Date.now();
        const traffic = [];
        page.on('requestfinished', async (r) => traffic.push(`${Date.now() - began} ms ${(await r.response())?.status()} ${r.url()}`));
        page.on('requestfailed', (r) => traffic.push(`${Date.now() - began} ms failed ${r.failure()?.errorText} ${r.url()}`));
        const shown = [];
        await page.exposeFunction('pictavoTestShown', (slide) => shown.push(`${Date.now() - began} ms ${slide}`));
        await page.addInitScript(() => {
            document.addEventListener('DOMContentLoaded', () => {
                const own = window.pictavoShown;
                window.pictavoShown = (slide) => {
                    window.pictavoTestShown(String(slide));
                    return own(slide);
                };
            });
        });
        const story = (e) => new Error(`${e.message}\nshown: ${shown.join(', ')}\nloaded:\n${traffic.join('\n')}\nlog: ${JSON.stringify(log.logs)}`);
        await page.goto(url);
        const { box } = await waitForPlayer(page);
        assert.deepEqual([Math.round(box.width), Math.round(box.height)], [STAGE.width, STAGE.height], 'the movie at its size');
        const movie = summarizeSwfFile(path.join(output, 'show.swf'));
        const background = movie.tags.find((t) => t.code === 9);
        assert.match(JSON.stringify(background), /3060a0/i, 'the chosen background colour');
        // without a graphics card the player covers itself with a hint on the first hover; a user closes it
        await hideRendererNotice(page);
        await page.mouse.move(box.x + 5, box.y + 5);
        const look = async (name) => {
            const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: STAGE.width, height: STAGE.height } });
            if (shots) writeFileSync(path.join(shots, `scenario-page-${name}.png`), png);
            const { width, rgba } = decodePng(png);
            return (px, py) => [...rgba.subarray((py * width + px) * 4, (py * width + px) * 4 + 3)];
        };
        // the first photo with HELLO where it was placed: white letters there, red around. The 640 x 480 photo
        // is not enlarged: the 800 x 600 copy centres it in a border of 80 by 60, and the text keeps its spot on
        // the photo, so it moves with it.
        const [hx, hy] = [80 + Math.round(textAt[0] * 640), 60 + Math.round(textAt[1] * 480)];
        await eventually(async () => {
            const at = await look('first');
            if (!near(at(STAGE.width / 2, 150), COLOURS.red, 40)) return null;
            let white = 0;
            for (let yy = hy - 15; yy <= hy + 15; yy++) for (let xx = hx - 40; xx <= hx + 40; xx++) if (near(at(xx, yy), [255, 255, 255], 40)) white++;
            return white > 30 || null;
        }, { what: 'HELLO on the first photo where it was placed', timeoutMs: 60_000 }).catch((e) => { throw story(e); });
        // the chosen transition runs: the picture dips to black, then the second photo comes. A look counts the
        // dip from the moment the picture is less than half as bright as either photo (every channel at most
        // 90), so that a look taking its time on a busy machine still falls inside the dip's 4 s.
        const darkened = (p) => p.every((v) => v <= 90);
        await eventually(async () => darkened((await look('dip'))(STAGE.width / 2, STAGE.height / 2)) || null, { what: 'the dip to black', timeoutMs: 30_000 }).catch((e) => { throw story(e); });
        await eventually(async () => near((await look('second'))(STAGE.width / 2, STAGE.height / 2), COLOURS.green, 40) || null, { what: 'the second photo', timeoutMs: 30_000 }).catch((e) => { throw story(e); });
        await settle(page);
        // the browser asks every server for an icon, which the window's page server does not have: a 404 that
        // no request of the page's own accounts for (those are logged with their address) is that one
        const pageMissed = log.logs.some((e) => e.source === 'network' && /^4\d\d /.test(e.text));
        const problems = log.problems().filter((e) =>
            pageMissed || !/^Failed to load resource: the server responded with a status of 404/.test(e.text));
        assert.deepEqual(problems, [], JSON.stringify(log.logs));
    } finally {
        await browser.close();
    }
    x.stop(app);
});
