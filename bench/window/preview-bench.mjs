// The window's movie players, timed in the real program under Xvfb, several turns each in one run:
// - a transition selected on the Transition Effects tab until its preview plays (target: 1 s), the player
//   already started by an earlier selection, as a user meets it;
// - "Preview in Web Player" of a project of 100 photos until the show's first frame plays (target: 2 s);
// - "Preview Show" (F9) of the same project, drawn at once, until its first photo is on screen (target: 0.3 s).
// The program reports them as it goes (PICTAVO_PLAYER_LOG): "playing after N ms" counts from the selection,
// "Preview Show plays N ms after the command" and "Preview Show shows its first photo N ms after the
// command" from the command.
//   node bench/window/preview-bench.mjs [RUNS]     (after building; PICTAVO_BUILD_DIR as for tests)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay } from '../../tests/e2e/lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const runs = Number(process.argv[2] ?? 5);
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-preview-bench-'));
const PHOTOS = 100, WIDTH = 640, HEIGHT = 480;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function waitForLine(app, pattern, from, timeoutMs = 120_000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
        const m = pattern.exec(app.log.slice(from));
        if (m) return Number(m[1]);
        await sleep(20);
    }
    throw new Error(`no line ${pattern} within ${timeoutMs} ms:\n${app.log}`);
}

let x;
try {
    for (const sub of ['photos', 'home', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    const settings = path.join(dir, 'pictavo.ini');
    writeFileSync(settings, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=1270\r\nHeight=1000\r\n` +
        `[Options]\r\nWidth=${WIDTH}\r\nHeight=${HEIGHT}\r\n`);
    const photos = [];
    for (let i = 0; i < PHOTOS; i++) {
        const file = path.join(dir, 'photos', `p${String(i).padStart(3, '0')}.jpg`);
        execFileSync('convert', ['-size', '640x480', 'plasma:fractal', '-seed', String(i), '-quality', '90', file]);
        photos.push(file);
    }
    const project = path.join(dir, 'show.pvs');
    const env = { PICTAVO_SETTINGS: settings, PICTAVO_PLAYER_LOG: '1', HOME: path.join(dir, 'home'),
        XDG_RUNTIME_DIR: path.join(dir, 'runtime'), TMPDIR: path.join(dir, 'tmp') };
    execFileSync(pictavo, ['new', project, ...photos], { env: { ...process.env, ...env } });

    x = await XDisplay.start({ width: 1280, height: 1024 });
    const app = x.start(pictavo, [project], env);
    await x.waitForWindow('Pictavo - show.pvs', { child: app });
    x.click(600, 992);
    // the first selection starts the browser engine and the web player: a warm-up, not counted
    let from = app.log.length;
    x.key('alt+t');
    await waitForLine(app, /pictavo player: playing after (\d+) ms/, from);
    const selection = [];
    for (let r = 0; r < runs; r++) {
        from = app.log.length;
        x.key(r % 2 ? 'Left' : 'Right');
        selection.push(await waitForLine(app, /pictavo player: playing after (\d+) ms/, from));
        await sleep(500);
    }
    const show = [], composed = [], drawn = [];
    for (let r = 0; r < runs; r++) {
        x.click(600, 992);
        from = app.log.length;
        x.key('F9');
        drawn.push(await waitForLine(app, /Preview Show shows its first photo (\d+) ms after the command/, from));
        await sleep(500);
    }
    for (let r = 0; r < runs; r++) {
        x.click(600, 992);
        from = app.log.length;
        x.key('alt+c');
        x.key('w');
        composed.push(await waitForLine(app, /Preview Show composed (\d+) ms after the command/, from));
        show.push(await waitForLine(app, /Preview Show plays (\d+) ms after the command/, from));
        // the next F9 closes this preview and opens a new one
        await sleep(1000);
    }
    console.log(JSON.stringify({ benchmark: 'transition_preview_playing', runs_ms: selection, median_ms: median(selection), target_ms: 1000 }));
    console.log(JSON.stringify({ benchmark: 'web_player_preview_first_frame', photos: PHOTOS, stage: `${WIDTH}x${HEIGHT}`,
        runs_ms: show, median_ms: median(show), composed_ms: composed, target_ms: 2000 }));
    console.log(JSON.stringify({ benchmark: 'preview_show_first_photo', photos: PHOTOS, stage: `${WIDTH}x${HEIGHT}`,
        runs_ms: drawn, median_ms: median(drawn), target_ms: 300 }));
    x.stop(app);
} finally {
    x?.close();
    rmSync(dir, { recursive: true, force: true });
}
