// An X display of a test's own (Xvfb), programs started on it, real input through xdotool, and screenshots
// looked at in screen pixels: what a person at that screen would see and do.
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { decodePng } from './png.mjs';

export class XDisplay {
    /**
     * Starts Xvfb on a display number it chooses itself (-displayfd), so parallel runs never collide. By default
     * an X server resets when its last client leaves and drops a client that connects meanwhile ("could not
     * connect to display" for a program started right after another one ended): -noreset keeps it serving.
     */
    static async start({ width = 1280, height = 1024 } = {}) {
        const xvfb = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
            { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
        const number = await new Promise((resolve, reject) => {
            let text = '';
            const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 20_000);
            xvfb.stdio[3].on('data', (chunk) => {
                text += chunk;
                if (text.includes('\n')) {
                    clearTimeout(timer);
                    resolve(text.trim());
                }
            });
            xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
        });
        return new XDisplay(xvfb, `:${number}`, width, height);
    }

    constructor(xvfb, display, width, height) {
        this.xvfb = xvfb;
        this.display = display;
        this.width = width;
        this.height = height;
        this.running = new Set();
    }

    get env() {
        return { ...process.env, DISPLAY: this.display };
    }

    /** Starts a program on the display in a process group of its own; `child.log` collects its stderr. */
    start(program, args = [], env = {}) {
        const child = spawn(program, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], env: { ...this.env, ...env } });
        child.log = '';
        child.stdout.on('data', (chunk) => { child.log += chunk; });
        child.stderr.on('data', (chunk) => { child.log += chunk; });
        child.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
        this.running.add(child);
        return child;
    }

    stop(child) {
        if (!this.running.delete(child)) return;
        try {
            process.kill(-child.pid, 'SIGKILL');
        } catch { /* already gone */ }
    }

    close() {
        for (const child of [...this.running]) this.stop(child);
        this.xvfb.kill('SIGKILL');
    }

    xdotool(...args) {
        return execFileSync('xdotool', args.map(String), { env: this.env }).toString();
    }

    /**
     * The top-level windows on the screen, with their titles and places: [{id, title, x, y, width, height}].
     * Only mapped ones: a window exists, with its title, before it is shown and after it is hidden.
     */
    windows() {
        const tree = execFileSync('xwininfo', ['-root', '-children'], { env: this.env }).toString();
        const shown = this.shownWindows();
        const found = [];
        for (const line of tree.split('\n')) {
            const m = /^\s+(0x[0-9a-f]+) "([^"]*)".*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s/.exec(line);
            const id = m && parseInt(m[1], 16);
            if (m && shown.has(id)) found.push({ id, title: m[2], width: +m[3], height: +m[4], x: +m[5], y: +m[6] });
        }
        return found;
    }

    shownWindows() {
        try {
            return new Set(this.xdotool('search', '--onlyvisible', '--maxdepth', 1, '--name', '').split('\n').filter(Boolean).map(Number));
        } catch {
            return new Set(); // none shown: xdotool reports that as a failure
        }
    }

    /**
     * Waits until `window` has the keyboard. Without a window manager a program gives it to its new window
     * itself, a moment after showing it; keys pressed before then go to the window under the pointer.
     */
    async waitForFocus(window, { timeoutMs = 15_000 } = {}) {
        await eventually(() => {
            try {
                return Number(this.xdotool('getwindowfocus', '-f')) === window.id || null;
            } catch {
                return null; // the focus on no window in particular (PointerRoot)
            }
        }, { what: `the keyboard in "${window.title}"`, timeoutMs });
    }

    /** Waits until a window whose title matches `title` (a string or a RegExp) is on the screen. */
    async waitForWindow(title, { timeoutMs = 60_000, child } = {}) {
        const matches = (t) => (title instanceof RegExp ? title.test(t) : t === title);
        const deadline = Date.now() + timeoutMs;
        while (Date.now() < deadline) {
            const w = this.windows().find((w) => matches(w.title) && w.width > 10);
            if (w) return w;
            if (child && (await Promise.race([child.exited, sleep(200)])) !== undefined)
                throw new Error(`the program ended before its window "${title}" showed:\n${child.log}`);
            if (!child) await sleep(200);
        }
        throw new Error(`no window "${title}" within ${timeoutMs} ms; windows: ${JSON.stringify(this.windows().map((w) => w.title))}`);
    }

    /** A screenshot of the whole screen: {width, height, at(x, y) -> [r, g, b], png}; written to `file` too. */
    screenshot(file) {
        const png = execFileSync('import', ['-window', 'root', 'png24:-'], { env: this.env, maxBuffer: 64 << 20 });
        if (file) writeFileSync(file, png);
        const { width, height, rgba } = decodePng(png);
        const at = (x, y) => [...rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)];
        return { width, height, at, png };
    }

    // ---- real input ----
    move(x, y) {
        this.xdotool('mousemove', Math.round(x), Math.round(y));
    }
    click(x, y, { button = 1, modifiers = [] } = {}) {
        this.move(x, y);
        for (const m of modifiers) this.xdotool('keydown', m);
        this.xdotool('click', button);
        for (const m of modifiers) this.xdotool('keyup', m);
    }
    key(...keys) {
        this.xdotool('key', '--delay', 60, ...keys);
    }
    type(text) {
        this.xdotool('type', '--delay', 20, text);
    }
    /** Presses the left button at `from`, moves in steps to `to` (pausing there, as a hand does) and releases. */
    async drag(from, to, { steps = 25 } = {}) {
        this.move(...from);
        this.xdotool('mousedown', 1);
        await sleep(150);
        for (let i = 1; i <= steps; i++) {
            this.move(from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps);
            await sleep(25);
        }
        // the target sees the pointer arrive and rest before the drop
        this.move(to[0] + 1, to[1] + 1);
        await sleep(300);
        this.move(...to);
        await sleep(300);
        this.xdotool('mouseup', 1);
    }
}

/** Whether two colours are within `tolerance` in each channel. */
export const near = (p, q, tolerance = 24) => p.every((v, i) => Math.abs(v - q[i]) <= tolerance);

/**
 * Where a colour shows in a region of a screenshot: {count, left, top, right, bottom, cx, cy} of the pixels near
 * `rgb`, or null when none is. Looks at every `step`-th pixel.
 */
export function findColour(shot, rgb, { left = 0, top = 0, right = shot.width, bottom = shot.height, tolerance = 24, step = 2 } = {}) {
    let count = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
    for (let y = top; y < bottom; y += step)
        for (let x = left; x < right; x += step)
            if (near(shot.at(x, y), rgb, tolerance)) {
                count++;
                x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
            }
    if (!count) return null;
    return { count, left: x0, top: y0, right: x1, bottom: y1, cx: Math.round((x0 + x1) / 2), cy: Math.round((y0 + y1) / 2) };
}

/**
 * The top-left corner of a solid block of a colour at least `width` x `height` pixels in a region of a
 * screenshot (its corners and middle in that colour, then its edges followed outwards), or null.
 */
export function findBlock(shot, rgb, { width, height, left = 0, top = 0, right = shot.width, bottom = shot.height, tolerance = 6 } = {}) {
    const is = (x, y) => x >= 0 && y >= 0 && x < shot.width && y < shot.height && near(shot.at(x, y), rgb, tolerance);
    for (let y = top; y + height <= bottom; y++)
        for (let x = left; x + width <= right; x++) {
            if (!(is(x, y) && is(x + width - 1, y) && is(x, y + height - 1) && is(x + width - 1, y + height - 1) &&
                is(x + (width >> 1), y + (height >> 1)))) continue;
            let x0 = x, y0 = y;
            while (is(x0 - 1, y0 + (height >> 1))) x0--;
            while (is(x0 + (width >> 1), y0 - 1)) y0--;
            return { left: x0, top: y0 };
        }
    return null;
}

/** Polls `look()` (which returns a value, or null while not yet) until it gives something. */
export async function eventually(look, { timeoutMs = 60_000, what = 'the screen to show it' } = {}) {
    const deadline = Date.now() + timeoutMs;
    let last;
    while (Date.now() < deadline) {
        try {
            last = await look();
            if (last) return last;
        } catch (e) {
            last = e;
        }
        await sleep(250);
    }
    throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
}
