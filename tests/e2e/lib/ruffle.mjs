// Plays a movie in Ruffle inside headless Chromium and lets a test look at it as a person would:
// pixels and screenshots at chosen times, clicks, and whatever the player logged.
//
//   await withMovie('out/demo.swf', { width: 550, height: 400 }, async (m) => {
//       await m.at(500);                       // 500 ms after the movie started playing
//       assert.deepEqual(m.rgb(await m.pixel(10, 10)), [255, 0, 0]);
//       await m.screenshot('out/frame.png');
//       assert.deepEqual(m.errors(), []);
//   });
//
// One browser serves every movie of a test file; call closeRuffle() in the file's after() hook.
import { createServer } from 'node:http';
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { isProblem, launchBrowser, settle, watchPage } from './browser.mjs';
import { decodePng } from './png.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const RUFFLE_DIR = path.join(ROOT, 'node_modules/@ruffle-rs/ruffle');
const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.swf': 'application/x-shockwave-flash', '.json': 'application/json',
    '.map': 'application/json', '.png': 'image/png', '.jpg': 'image/jpeg', '.mp3': 'audio/mpeg',
    '.xml': 'text/xml', '.txt': 'text/plain',
};

// The page records the audio contexts the player makes and the decodes it starts, so that a test can wait
// until a removed player's audio has closed before the next movie starts.
const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; padding: 0; overflow: hidden; background: #808080; }
  #player { position: absolute; left: 0; top: 0; display: block; }
</style>
<script>
(() => {
  const contexts = [], decodes = new Set();
  const Base = window.AudioContext;
  window.AudioContext = class extends Base {
    constructor(...args) {
      super(...args);
      contexts.push(this);
      // A movie loaded with recordAudio plays through a bus that also copies its first channel to the page.
      const record = window.pictavoRecording;
      if (!record) return;
      const out = super.destination, bus = this.createGain(), tap = this.createScriptProcessor(4096, 2, 1);
      bus.connect(out);
      bus.connect(tap);
      tap.connect(out);
      tap.onaudioprocess = (e) => record.chunks.push(Array.from(e.inputBuffer.getChannelData(0)));
      record.rate = this.sampleRate;
      Object.defineProperty(this, 'destination', { value: bus });
    }
  };
  const decode = Base.prototype.decodeAudioData;
  Base.prototype.decodeAudioData = function (...args) {
    const p = decode.apply(this, args);
    const done = p.then(() => decodes.delete(done), () => decodes.delete(done));
    decodes.add(done);
    return p;
  };
  // Resolves once every decode has ended and every audio context of a removed player is closed.
  window.pictavoAudioSettled = async () => {
    while (decodes.size) await Promise.all([...decodes]);
    await Promise.all(contexts.splice(0).map((c) => c.state === 'closed' ? null : c.close().catch(() => {})));
  };
})();
</script>
<script>window.RufflePlayer = { config: { publicPath: '/ruffle/', polyfills: false } };</script>
<script src="/ruffle/ruffle.js"></script>
</head><body></body></html>`;

/** A static server on 127.0.0.1: /ruffle/ is the player, /movie/N/ the folder of the N-th movie. */
class MovieServer {
    folders = [];
    rates = [];  // bytes per second of each folder's files; 0 serves them at once

    async start() {
        this.server = createServer((req, res) => this.serve(req, res));
        await new Promise((resolve, reject) => {
            this.server.once('error', reject);
            this.server.listen(0, '127.0.0.1', resolve);
        });
        this.origin = `http://127.0.0.1:${this.server.address().port}`;
    }

    /** URL under which the file `file` is served; a positive `bytesPerSecond` serves its folder slowly. */
    publish(file, bytesPerSecond = 0) {
        this.folders.push(path.dirname(path.resolve(file)));
        this.rates.push(bytesPerSecond);
        return `${this.origin}/movie/${this.folders.length - 1}/${encodeURIComponent(path.basename(file))}`;
    }

    resolve(urlPath) {
        if (urlPath === '/player.html') return { body: PAGE, type: TYPES['.html'], cache: 'no-store' };
        if (urlPath === '/favicon.ico') return { body: '', type: 'image/x-icon', cache: 'no-store' };
        let m = /^\/ruffle\/(.+)$/.exec(urlPath);
        let base, rest;
        if (m) [base, rest] = [RUFFLE_DIR, m[1]];
        else if ((m = /^\/movie\/(\d+)\/(.+)$/.exec(urlPath)) && this.folders[m[1]]) [base, rest] = [this.folders[m[1]], m[2]];
        else return null;
        const file = path.resolve(base, decodeURIComponent(rest));
        if (!file.startsWith(base + path.sep)) return null;
        try {
            if (!statSync(file).isFile()) return null;
        } catch {
            return null;
        }
        const rate = m[1] !== undefined && base !== RUFFLE_DIR ? this.rates[m[1]] : 0;
        // The player's files never change, so every page after the first takes them from the browser's cache.
        const cache = base === RUFFLE_DIR ? 'public, max-age=86400, immutable' : 'no-store';
        return { body: readFileSync(file), type: TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream', rate, cache };
    }

    serve(req, res) {
        const found = this.resolve(new URL(req.url, this.origin).pathname);
        if (!found) {
            res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
            return;
        }
        if (!found.rate) {
            res.writeHead(200, { 'content-type': found.type, 'cache-control': found.cache }).end(found.body);
            return;
        }
        // Ten slices a second, the whole length announced first, as a slow network delivers a file.
        res.writeHead(200, { 'content-type': found.type, 'cache-control': 'no-store', 'content-length': found.body.length });
        const slice = Math.max(1, Math.round(found.rate / 10));
        let sent = 0;
        const next = () => {
            if (res.destroyed) return;
            res.write(found.body.subarray(sent, sent + slice));
            sent += slice;
            if (sent < found.body.length) setTimeout(next, 100);
            else res.end();
        };
        next();
    }

    close() {
        this.server.closeAllConnections?.();
        return new Promise((resolve) => this.server.close(resolve));
    }
}

let session = null;

// The browser, the server and one page live as long as the test file, so that Ruffle's WebAssembly is
// compiled once. Every movie gets a new player element in that page; between two movies the old player is
// removed and its audio and downloads are let settle, so that nothing of it reaches the next movie's log.
// A page that saw a failure is replaced.
async function openSession() {
    const server = new MovieServer();
    await server.start();
    try {
        // Playwright gives a non-persistent browser a fresh profile folder of its own.
        const browser = await launchBrowser();
        const context = await browser.newContext({ deviceScaleFactor: 1 });
        return { server, browser, context, page: null, sink: null };
    } catch (e) {
        await server.close();
        throw e;
    }
}

function ruffleSession() {
    session ??= openSession().catch((e) => {
        session = null;
        throw e;
    });
    return session;
}

async function playerPage(s) {
    if (s.page) return s.page;
    const page = watchPage(await s.context.newPage(), (entry) => s.sink?.(entry));
    await page.exposeFunction('pictavoTrace', (text) => s.sink?.({ source: 'trace', type: 'log', text }));
    await page.goto(`${s.server.origin}/player.html`);
    s.page = page;
    return page;
}

async function dropPage(s) {
    const page = s.page;
    s.page = null;
    await page?.close().catch(() => {});
}

/** Closes the shared browser and server; the next withMovie opens new ones. */
export async function closeRuffle() {
    if (!session) return;
    const s = await session.catch(() => null);
    session = null;
    if (!s) return;
    await s.browser.close().catch(() => {});
    await s.server.close();
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** What a test sees of a movie playing in Ruffle. Coordinates are movie pixels from the top-left corner. */
class PlayingMovie {
    constructor(page, width, height) {
        this.page = page;
        this.width = width;
        this.height = height;
        /** Every console message, page error and trace() line: {source, type, text}. */
        this.logs = [];
        /** When the movie was asked for: its own clock cannot have started before. */
        this.requestedAt = 0;
        this.startedAt = 0;
    }

    /**
     * Messages that report a problem: console errors and warnings, the player's own warnings and errors, page
     * errors, failed requests; the browser's known harmless lines left out.
     */
    errors() {
        return this.logs.filter(isProblem);
    }

    /** Lines the movie printed with trace(). */
    traces() {
        return this.logs.filter((l) => l.source === 'trace').map((l) => l.text);
    }

    waitMs(ms) {
        return sleep(ms);
    }

    /**
     * Looks at the movie until `look` (giving what it finds wrong, as a list) finds nothing or the time is up, and
     * gives the last look's findings: a busy player draws a movie's first frame late, so a single look at a fixed
     * moment can come too soon. For movies that stand still once drawn.
     */
    async lookUntilRight(look, timeoutMs = 15_000) {
        let wrong = [];
        await this.eventually(async () => (wrong = await look()).length === 0, timeoutMs);
        return wrong;
    }

    /** Waits until `ms` milliseconds have passed since the movie started playing. */
    at(ms) {
        return sleep(Math.max(0, this.startedAt + ms - Date.now()));
    }

    /** PNG bytes of the player area; written to `file` as well when given. */
    async screenshot(file) {
        const png = await this.page.screenshot({ clip: { x: 0, y: 0, width: this.width, height: this.height } });
        if (file) writeFileSync(file, png);
        return png;
    }

    /** The player area as decoded pixels, with at(x, y) giving {r, g, b, a, hex}. */
    async image() {
        const img = decodePng(await this.screenshot());
        img.at = (x, y) => {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) throw new RangeError(`pixel ${x},${y} is off the movie`);
            const i = (Math.floor(y) * img.width + Math.floor(x)) * 4;
            const [r, g, b, a] = img.rgba.subarray(i, i + 4);
            return { r, g, b, a, hex: '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('') };
        };
        return img;
    }

    async pixel(x, y) {
        return (await this.image()).at(x, y);
    }

    /** Colours of several points from one screenshot: points are [x, y] pairs. */
    async pixels(points) {
        const img = await this.image();
        return points.map(([x, y]) => img.at(x, y));
    }

    rgb(p) {
        return [p.r, p.g, p.b];
    }

    /**
     * Waits until a show with a stop probe stands at the stop point `time` (it traces "stop T" once it has
     * stood still there for two frames), however slowly the machine plays it.
     */
    async reachStop(time, timeoutMs = 60_000) {
        const until = Date.now() + timeoutMs;
        while (!this.traces().includes(`stop ${time}`)) {
            if (Date.now() > until) throw new Error(`the show never stood at ${time} ms; traces: ${this.traces().join(', ')}`);
            await sleep(20);
        }
    }

    /** Plays on a show that stands at a stop point (the movie needs allowScriptAccess). */
    async resumeShow() {
        await this.page.evaluate(() => document.getElementById('player').resumeShow());
    }

    /** Waits until `seen()` (sync or async) holds; false when `timeoutMs` passed first. */
    async eventually(seen, timeoutMs = 60_000) {
        const until = Date.now() + timeoutMs;
        while (Date.now() < until) {
            if (await seen()) return true;
            await sleep(50);
        }
        return false;
    }

    /** What the player played so far, first channel, when the movie was loaded with recordAudio: {rate, samples}. */
    async recordedAudio() {
        const { rate, chunks } = await this.page.evaluate(() => window.pictavoRecording ?? { rate: 0, chunks: [] });
        return { rate, samples: Float32Array.from(chunks.flat()) };
    }

    async click(x, y) {
        await this.page.mouse.click(x, y);
    }

    async move(x, y) {
        await this.page.mouse.move(x, y);
    }
}

/**
 * Loads `file` into a Ruffle player of exactly `width` x `height` CSS pixels (device scale 1), waits until it
 * plays and hands a PlayingMovie to `fn`. `options.config` adds Ruffle configuration options;
 * `options.bytesPerSecond` serves the movie that slowly; `options.recordAudio` records what the player plays
 * (see PlayingMovie.recordedAudio).
 */
export async function withMovie(file, { width, height, config = {}, timeoutMs = 30_000, bytesPerSecond = 0, recordAudio = false } = {}, fn) {
    if (!width || !height) throw new Error('withMovie needs the movie width and height in pixels');
    const s = await ruffleSession();
    const page = await playerPage(s);
    const movie = new PlayingMovie(page, width, height);
    s.sink = (entry) => movie.logs.push(entry);
    let result;
    try {
        page.setDefaultTimeout(timeoutMs);
        await page.setViewportSize({ width, height });
        movie.requestedAt = Date.now();
        await page.evaluate(
            async ({ url, width, height, config, recordAudio }) => {
                window.pictavoRecording = recordAudio ? { rate: 0, chunks: [] } : null;
                const player = window.RufflePlayer.newest().createPlayer();
                player.id = 'player';
                player.style.width = `${width}px`;
                player.style.height = `${height}px`;
                document.body.appendChild(player);
                const api = player.ruffle ? player.ruffle() : player;
                await api.load({
                    url,
                    autoplay: 'on',
                    unmuteOverlay: 'hidden',
                    letterbox: 'off',
                    splashScreen: false,
                    contextMenu: 'off',
                    warnOnUnsupportedContent: false,
                    logLevel: 'warn',
                    ...config,
                });
                api.traceObserver = (text) => window.pictavoTrace(String(text));
                window.pictavoPlayer = api;
            },
            { url: s.server.publish(file, bytesPerSecond), width, height, config, recordAudio },
        );
        await page.waitForFunction(() => {
            const p = window.pictavoPlayer;
            return p && p.metadata && p.isPlaying;
        });
        // Let the first frame reach the screen before anyone looks.
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        movie.startedAt = Date.now();
        result = await fn(movie);
    } catch (e) {
        s.sink = null;
        await dropPage(s);
        throw e;
    }
    // The player goes; what it logs while it closes its audio and downloads is checked apart from the movie.
    const teardown = [];
    s.sink = (entry) => teardown.push(entry);
    try {
        await page.evaluate(async () => {
            document.getElementById('player')?.remove();
            window.pictavoPlayer = null;
            await window.pictavoAudioSettled();
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        });
        await settle(page);
    } catch (e) {
        await dropPage(s);
        throw e;
    } finally {
        s.sink = null;
    }
    const problems = teardown.filter((entry) => isProblem(entry, 'teardown'));
    if (problems.length) throw new Error(`the player logged problems while it was removed: ${JSON.stringify(problems)}`);
    return result;
}
