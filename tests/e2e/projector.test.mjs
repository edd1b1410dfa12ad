// The projector FlashPlayer.exe with a movie appended as a published executable carries it, started under
// Xvfb: its window shows the movie's picture at the movie's size, and full screen when the movie asks.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { decodePng } from './lib/png.mjs';
import { XDisplay } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin');
const projector = path.join(bin, 'FlashPlayer.exe');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-projector-'));
const shots = path.join(build, 'e2e');
mkdirSync(shots, { recursive: true });

const SCREEN = { width: 1024, height: 768 };
const RED = [255, 0, 0], BLUE = [0, 96, 160];
const near = (p, rgb) => p.every((v, i) => Math.abs(v - rgb[i]) <= 12);
// A loaded machine starts Chromium and Ruffle's wasm slowly; nothing here waits longer than this.
const PICTURE_TIMEOUT = 120_000;

let x, display;
const running = new Set();

async function startXvfb() {
    x = await XDisplay.start(SCREEN);
    display = x.display;
}

/** The executable exactly as published: the projector, the movie, 56 34 12 FA and the movie's size. */
function makeExe(name, movieArgs) {
    const movie = path.join(dir, `${name}.swf`);
    execFileSync(path.join(build, 'tests/e2e_projector_movie'), [movie, ...movieArgs]);
    const exe = path.join(dir, `${name}.exe`);
    const bytes = readFileSync(movie);
    const trailer = Buffer.from([0x56, 0x34, 0x12, 0xFA, 0, 0, 0, 0]);
    trailer.writeUInt32LE(bytes.length, 4);
    writeFileSync(exe, Buffer.concat([readFileSync(projector), bytes, trailer]));
    chmodSync(exe, 0o755);
    return { exe, movieSize: bytes.length };
}

/** Starts a program on the display in a process group of its own, so that its helpers end with it. */
function start(exe, args = [], env = {}) {
    const child = spawn(exe, args, {
        detached: true,
        stdio: ['ignore', 'ignore', 'pipe'],
        env: { ...process.env, DISPLAY: display, PICTAVO_NO_DIALOGS: '1', PICTAVO_PROJECTOR_LOG: '1', ...env },
    });
    child.log = '';
    child.stderr.on('data', (chunk) => { child.log += chunk; });
    child.exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    running.add(child);
    return child;
}

function stop(child) {
    if (!running.delete(child)) return;
    try {
        process.kill(-child.pid, 'SIGKILL');
    } catch { /* already gone */ }
}

/** The top-level window whose title is `title`: {x, y, width, height}, or null. */
function windowOf(title) {
    const tree = execFileSync('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: display } }).toString();
    for (const line of tree.split('\n')) {
        const m = /^\s+0x[0-9a-f]+ "([^"]*)".*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s/.exec(line);
        if (m && m[1] === title) return { x: +m[4], y: +m[5], width: +m[2], height: +m[3] };
    }
    return null;
}

function screenshot(file) {
    const png = execFileSync('import', ['-window', 'root', 'png24:-'], { env: { ...process.env, DISPLAY: display } });
    if (file) writeFileSync(file, png);
    const { width, rgba } = decodePng(png);
    return (x, y) => [...rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)];
}

/** Polls until `shows(window, pixel)` holds; returns the window, or fails with what was last seen. */
async function waitForPicture(child, title, shows, shot) {
    const deadline = Date.now() + PICTURE_TIMEOUT;
    let seen = 'no window';
    while (Date.now() < deadline) {
        const code = await Promise.race([child.exited, sleep(1000)]);
        if (code !== undefined) assert.fail(`the projector ended (${code}):\n${child.log}`);
        const win = windowOf(title);
        if (win) {
            const pixel = screenshot(shot);
            if (shows(win, pixel)) return win;
            seen = `window ${JSON.stringify(win)}`;
        }
    }
    assert.fail(`the picture did not show within ${PICTURE_TIMEOUT} ms (${seen}):\n${child.log}`);
}

before(startXvfb);
after(() => {
    for (const child of running) stop(child);
    x?.close();
    rmSync(dir, { recursive: true, force: true });
});

test('the executable shows its movie in a window of the movie size', { timeout: 180_000 }, async () => {
    const { exe, movieSize } = makeExe('show', []);
    const bytes = readFileSync(exe);
    assert.deepEqual([...bytes.subarray(-8)], [0x56, 0x34, 0x12, 0xFA, ...[0, 8, 16, 24].map((s) => (movieSize >> s) & 0xFF)]);

    const child = start(exe);
    try {
        const shot = path.join(shots, 'projector.png');
        const win = await waitForPicture(child, 'show', (w, pixel) =>
            near(pixel(w.x + 80, w.y + 120), RED) && near(pixel(w.x + 240, w.y + 120), BLUE), shot);
        assert.deepEqual([win.width, win.height], [320, 240]);
        // The whole window is the stage: its corners carry the two halves' colours, edge to edge.
        const pixel = screenshot();
        for (const [x, y, colour] of [[0, 0, RED], [159, 239, RED], [160, 0, BLUE], [319, 239, BLUE]])
            assert.ok(near(pixel(win.x + x, win.y + y), colour), `(${x}, ${y}): ${pixel(win.x + x, win.y + y)}`);
        assert.doesNotMatch(child.log, /page (error|warning)|%c(ERROR|WARN)/);
    } finally {
        stop(child);
    }
});

test('a published executable shows the photos it keeps beside it, each in its turn', { timeout: 180_000 }, async () => {
    // Red, green and blue photos of 2 s each, in the folder show_photos beside show.exe.
    const out = path.join(dir, 'published');
    execFileSync(path.join(build, 'tests/e2e_long_page'), [out, bin, '3', '2000', '320', '240', '--exe']);
    assert.ok(existsSync(path.join(out, 'show_photos', '3.jpg')));
    const child = start(path.join(out, 'show.exe'));
    try {
        for (const colour of [RED, [0, 255, 0]])
            await waitForPicture(child, 'show', (w, pixel) => near(pixel(w.x + 160, w.y + 120), colour));
        // Ruffle cannot take the projector's own scheme as a base for the loads' sandbox and says so for each
        // photo, which it loads all the same; nothing else may be logged.
        const log = child.log.split('\n').filter((l) => !/relative URL without a base/.test(l)).join('\n');
        assert.doesNotMatch(log, /page (error|warning)|%c(ERROR|WARN)/);
    } finally {
        stop(child);
    }
});

test('a movie that starts in full screen fills the screen', { timeout: 180_000 }, async () => {
    const { exe } = makeExe('fullscreen', ['fullscreen']);
    const child = start(exe);
    try {
        // The 4:3 stage scales to the whole 4:3 screen: red on the left half, blue on the right.
        await waitForPicture(child, 'fullscreen', (w, pixel) =>
            w.width === SCREEN.width && w.height === SCREEN.height &&
            near(pixel(256, 384), RED) && near(pixel(768, 384), BLUE), path.join(shots, 'projector-fullscreen.png'));
        assert.match(child.log, /FSCommand fullscreen true/);
        assert.doesNotMatch(child.log, /page (error|warning)|%c(ERROR|WARN)/);
    } finally {
        stop(child);
    }
});

test('a link of the movie opens in the browser and the movie stays', { timeout: 180_000 }, async () => {
    const url = 'https://example.org/holiday?slide=1';
    const { exe } = makeExe('link', ['link', url]);
    // The desktop's opener, replaced by one that writes down what it is asked to open.
    const opener = path.join(dir, 'opener');
    const opened = path.join(dir, 'opened.txt');
    mkdirSync(opener);
    writeFileSync(path.join(opener, 'xdg-open'), `#!/bin/sh\necho "$@" >> '${opened}'\n`, { mode: 0o755 });
    const child = start(exe, [], { PATH: `${opener}:${process.env.PATH}` });
    try {
        const shows = (w, pixel) => near(pixel(w.x + 80, w.y + 120), RED) && near(pixel(w.x + 240, w.y + 120), BLUE);
        const win = await waitForPicture(child, 'link', shows);
        const env = { ...process.env, DISPLAY: display };
        execFileSync('xdotool', ['mousemove', String(win.x + 80), String(win.y + 120), 'click', '1'], { env });
        let text = '';
        for (let i = 0; i < 30 && !text; ++i) {
            await sleep(1000);
            if (existsSync(opened)) text = readFileSync(opened, 'utf8');
        }
        assert.equal(text.trim(), url, `nothing was opened:\n${child.log}`);
        // The player page stays: the window still shows the movie.
        const pixel = screenshot();
        assert.ok(shows(win, pixel));
        assert.doesNotMatch(child.log, /page (error|warning)|%c(ERROR|WARN)/);
    } finally {
        stop(child);
    }
});

test('a movie that quits ends the projector cleanly', { timeout: 180_000 }, async () => {
    const { exe } = makeExe('quit', ['quit']);
    const child = start(exe);
    const code = await Promise.race([child.exited, sleep(PICTURE_TIMEOUT, 'still running', { ref: false })]);
    stop(child);
    assert.equal(code, 0, child.log);
    assert.match(child.log, /FSCommand quit/);
    assert.doesNotMatch(child.log, /Expect troubles|page (error|warning)|%c(ERROR|WARN)/);
});

test('the bare projector says that no movie is attached', { timeout: 60_000 }, async () => {
    const child = start(projector);
    const code = await Promise.race([child.exited, sleep(30_000, 'still running', { ref: false })]);
    stop(child);
    assert.equal(code, 2);
    assert.match(child.log, /No movie is attached to this player/);
});
