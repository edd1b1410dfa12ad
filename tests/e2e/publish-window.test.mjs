// Publishing from the desktop window under a real X display: a WebP picture in the explorer is dragged onto the
// strip with the mouse and the show is published from the Publish tab, named after the explorer's folder; the
// published movie holds the picture. On a desktop that cannot open pages (no xdg-open, no browser), "View Flash
// Slideshow" says so and offers "Open Output Folder". Then the show is published as a video of a size and frame
// rate chosen on the tab, in "Publish Video". Checked on screenshots; PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { inflateSync } from 'node:zlib';
import { XDisplay, eventually, findBlock, findColour, near } from './lib/xdisplay.mjs';
import { allTags, summarizeSwf } from './lib/swfparse.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-pubwin-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const VIOLET = [150, 50, 200];
const SILVER = [192, 192, 192], WHITE = [255, 255, 255];
const SCREEN = { width: 1280, height: 1024 };
const WINDOW = { width: 1270, height: 1000 };
const LIST = { left: 280, top: 100, right: WINDOW.width - 10, bottom: 680 };
const STRIP = { top: 700, bottom: WINDOW.height - 30 };
const TITLE = 'Pictavo - New Slideshow';
// the message boxes are titled as the window is, changed since the photo came
const isMessage = (w, main) => w.title === `${TITLE} *` && w.id !== main.id && w.width < 900;

let x;
const settings = path.join(dir, 'pictavo.ini');
const photos = path.join(dir, 'photos');
const out = path.join(dir, 'out');

const shot = (name) => x.screenshot(shots ? path.join(shots, `publish-window-${name}.png`) : undefined);

// The mean colour of a JPEG, by ImageMagick.
function meanColour(jpeg) {
    const file = path.join(dir, 'tmp', 'picture.jpg');
    writeFileSync(file, jpeg);
    return execFileSync('convert', [file, '-resize', '1x1!', '-depth', '8', 'txt:-'])
        .toString().match(/\((\d+),(\d+),(\d+)/).slice(1, 4).map(Number);
}

// The JPEG pictures of a movie: DefineBitsJPEG2 and 3, wherever they are.
function moviePictures(file) {
    const bytes = readFileSync(file);
    const movie = bytes.subarray(0, 3).toString() === 'CWS' ? Buffer.concat([bytes.subarray(0, 8), inflateSync(bytes.subarray(8))]) : bytes;
    const pictures = [];
    for (const tag of allTags(summarizeSwf(bytes))) {
        if (tag.code !== 21 && tag.code !== 35) continue;
        const body = tag.offset + (tag.longHeader ? 6 : 2);
        let jpeg = tag.code === 21 ? movie.subarray(body + 2, body + tag.length)
            : movie.subarray(body + 6, body + 6 + movie.readUInt32LE(body + 2));
        // an old encoder's header before the picture's own
        if (jpeg[0] === 0xff && jpeg[1] === 0xd9 && jpeg[2] === 0xff && jpeg[3] === 0xd8) jpeg = jpeg.subarray(4);
        pictures.push(jpeg);
    }
    return pictures;
}

before(async () => {
    for (const sub of [photos, out, path.join(dir, 'home'), path.join(dir, 'tmp'), path.join(dir, 'nobin')]) mkdirSync(sub, { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    // the WebP made by libvips from a picture of one colour
    const png = path.join(dir, 'tmp', 'violet.png');
    execFileSync('convert', ['-size', '640x480', `xc:rgb(${VIOLET.join(',')})`, png]);
    execFileSync('vips', ['copy', png, path.join(photos, 'violet.webp')]);
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\nHeight=${WINDOW.height}\r\n` +
        `LastDir=${photos}/\r\nPublishType=0\r\n[Options]\r\nWidth=320\r\nHeight=240\r\nLastOutputFolder=${out}/\r\n`);
    x = await XDisplay.start(SCREEN);
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('a WebP dragged from the explorer onto the strip is published from the window; View tells what it cannot open', async () => {
    // a desktop with nothing to open pages, files or folders with
    const env = { ...process.env };
    for (const name of ['BROWSER', 'DEFAULT_BROWSER', 'XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION']) delete env[name];
    const app = x.start(pictavo, [], {
        ...env,
        PATH: path.join(dir, 'nobin'),
        PICTAVO_SETTINGS: settings,
        HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
        TMPDIR: path.join(dir, 'tmp'),
    });
    const main = await x.waitForWindow(TITLE, { child: app });

    // the WebP's thumbnail in the explorer (selected at first, so a little tinted), dragged onto the placeholder
    const thumbnail = await eventually(() => {
        const found = findColour(shot('explorer'), VIOLET, { ...LIST, tolerance: 40 });
        return found && found.count > 200 ? found : null;
    }, { what: 'the WebP thumbnail', timeoutMs: 90_000 });
    const placeholder = findBlock(shot('empty-strip'), SILVER, { width: 100, height: 100, left: 0, top: STRIP.top, right: 400, bottom: STRIP.bottom });
    assert.ok(placeholder, 'the placeholder tile shows');
    const photoAt = [placeholder.left + 64, placeholder.top + 44];
    x.click(thumbnail.cx, thumbnail.cy);
    await x.drag([thumbnail.cx, thumbnail.cy], photoAt);
    await eventually(() => near(shot('on-strip').at(...photoAt), VIOLET, 40) || null, { what: 'the WebP on the strip' });

    // the Publish tab: its output folder is the first edit of the right-hand group; from there Tab goes
    // through the folder's button, the two names and the title to "Publish Now"
    // (View > Publish; an edit is a white block no taller than a line, unlike the explorer's list)
    x.key('alt+v');
    await sleep(400);
    x.key('p');
    const edit = await eventually(() => {
        const s = shot('publish-tab');
        const block = findBlock(s, WHITE, { width: 200, height: 12, left: WINDOW.width / 2, top: 90, right: WINDOW.width - 10, bottom: 690, tolerance: 2 });
        return block && !near(s.at(block.left + 5, block.top + 40), WHITE, 2) ? block : null;
    }, { what: 'the output folder edit' });
    x.click(edit.left + 40, edit.top + 6);
    x.key('ctrl+a');
    x.type(out);
    x.key('Tab', 'Tab', 'Tab', 'Tab', 'Tab');
    await sleep(300);
    shot('publish-now-focused');
    x.key('space');
    const dialog = await x.waitForWindow('Publish Flash Slideshow', { child: app });
    await eventually(() => (existsSync(path.join(out, 'photos.swf')) && existsSync(path.join(out, 'photos.html'))) || null,
        { what: 'photos.swf and photos.html, named after the explorer\'s folder' });
    await sleep(1000);
    shot('published');

    // View: no browser to open the page with; the message gives the address and offers the folder, which
    // cannot be opened either
    await x.waitForFocus(dialog);
    x.key('alt+v');
    const box = await eventually(() => x.windows().find((w) => isMessage(w, main)) ?? null, { what: 'the message that the page could not be opened' });
    shot('view-failed');
    await x.waitForFocus(box);
    x.key('alt+o');
    // the first message closes and the second opens: one message again, another window
    await eventually(() => !x.windows().some((w) => w.id === box.id) || null, { what: 'the first message closed' });
    const second = await eventually(() => x.windows().find((w) => isMessage(w, main)) ?? null, { what: 'the message that the folder could not be opened' });
    shot('folder-failed');
    await x.waitForFocus(second);
    x.key('Return');
    await eventually(() => !x.windows().some((w) => isMessage(w, main)) || null, { what: 'the messages closed' });

    // Close (without a window manager a click on the dialog gives it the keyboard back)
    x.click(dialog.x + 20, dialog.y + dialog.height - 20);
    await x.waitForFocus(dialog);
    x.key('Return');
    await eventually(() => !x.windows().some((w) => w.id === dialog.id) || null, { what: 'the publishing dialog closed' });

    // again as a video: its radio button below the others, then from the output folder edit Tab goes through the
    // folder's button and the name to the size (720p, one down) and the frame rate (24, one down)
    x.click(40, edit.top + 77);
    x.click(edit.left + 40, edit.top + 6);
    x.key('Tab', 'Tab', 'Tab', 'Down', 'Tab', 'Down', 'Tab');
    await sleep(300);
    shot('video-chosen');
    x.key('space');
    const video = await x.waitForWindow('Publish Video', { child: app });
    const mp4 = path.join(out, 'photos.mp4');
    await eventually(() => existsSync(mp4) || null, { what: 'photos.mp4' });
    await sleep(1000);
    shot('video-published');
    const probe = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries', 'stream=width,height,r_frame_rate', '-of', 'default=nw=1', mp4]).toString();
    assert.match(probe, /width=1280\nheight=720\nr_frame_rate=24\/1/, probe);
    // "View Video": no player to open it with either
    await x.waitForFocus(video);
    x.key('alt+v');
    const told = await eventually(() => x.windows().find((w) => isMessage(w, main)) ?? null, { what: 'the message that the video could not be opened' });
    shot('view-video-failed');
    await x.waitForFocus(told);
    x.key('Return');
    x.stop(app);

    // the published show holds the WebP's picture (a page's photos lie beside its movie); the page is headed
    // with the folder's name
    const beside = path.join(out, 'photos_photos');
    const colours = [...moviePictures(path.join(out, 'photos.swf')),
        ...(existsSync(beside) ? readdirSync(beside).map((name) => readFileSync(path.join(beside, name))) : [])].map(meanColour);
    assert.ok(colours.some((c) => near(c, VIOLET, 20)), `a violet picture among ${JSON.stringify(colours)}`);
    assert.match(readFileSync(path.join(out, 'photos.html'), 'utf8'), /<title>photos<\/title>/);
    assert.match(app.log, /web browser|xdg-open|Unable/i, 'Qt found nothing to open the page with');
});
