// A crash does not cost the work: the window is started on a project, a photo is removed with the mouse and
// the keyboard, and a few seconds later the program is killed (SIGKILL). Started again, it offers to restore the
// change; Return takes the offer and the strip shows the project as it was at the kill. Screenshots are looked
// at; PICTAVO_E2E_SHOTS=FOLDER keeps them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay, eventually, findColour } from './lib/xdisplay.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? path.join(build, 'bin'));
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-recovery-'));
const shots = process.env.PICTAVO_E2E_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const RED = [220, 30, 30], BLUE = [30, 40, 220];
const WINDOW = { width: 1270, height: 1000 };
const STRIP = { left: 0, top: 700, right: WINDOW.width, bottom: WINDOW.height - 40 };
const config = path.join(dir, 'config');
const project = path.join(dir, 'show.pvs');
let x;

const shot = (name) => x.screenshot(shots ? path.join(shots, `recovery-${name}.png`) : undefined);
const env = {
    PICTAVO_SETTINGS: path.join(config, 'pictavo.ini'),
    HOME: path.join(dir, 'home'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    TMPDIR: path.join(dir, 'tmp'),
};

before(async () => {
    for (const sub of ['photos', 'empty', 'home', 'tmp', 'config']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    for (const [name, rgb] of [['1-red', RED], ['2-blue', BLUE]])
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${rgb.join(',')})`, path.join(dir, 'photos', `${name}.jpg`)]);
    writeFileSync(env.PICTAVO_SETTINGS, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\n` +
        `Height=${WINDOW.height}\r\nLastDir=${path.join(dir, 'empty')}/\r\n`);
    execFileSync(pictavo, ['new', project, path.join(dir, 'photos', '1-red.jpg'), path.join(dir, 'photos', '2-blue.jpg')],
        { env: { ...process.env, ...env } });
    x = await XDisplay.start({ width: 1280, height: 1024 });
});

after(() => {
    x?.close();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

// The message boxes carry the main window's caption ("Pictavo - ..."): they are told from it by their size, and
// from the splash window ("Pictavo"), which may still be on the screen, by the caption.
async function waitForBox(child) {
    return eventually(() => {
        if (child.exitCode !== null) throw new Error(`the program ended:\n${child.log}`);
        return x.windows().find((w) => w.title.startsWith('Pictavo - ') && w.width > 100 && w.width < 900 && w.height < 600) ?? null;
    }, { what: 'the question box', timeoutMs: 60_000 });
}

const recoveryFiles = () => readdirSync(config).filter((f) => f.endsWith('.recovery'));

test('a change made before the program is killed is offered and restored at the next start', async () => {
    const app = x.start(pictavo, [project], env);
    await x.waitForWindow('Pictavo - show.pvs', { child: app });
    const red = await eventually(() => {
        const s = shot('opened');
        const r = findColour(s, RED, STRIP), b = findColour(s, BLUE, STRIP);
        return r && b && r.count > 200 && b.count > 200 ? r : null;
    }, { what: 'both photos on the strip' });

    // the red photo clicked and removed with the Delete key
    x.click(red.cx, red.cy);
    await sleep(300);
    x.key('Delete');
    await x.waitForWindow('Pictavo - show.pvs *', { child: app });
    await eventually(() => (findColour(shot('removed'), RED, STRIP) ? null : true), { what: 'the red photo to go' });

    // a few seconds later the recovery file is there; the program is killed without a chance to clean up
    await eventually(() => recoveryFiles().length === 1 || null, { what: 'the recovery file', timeoutMs: 20_000 });
    assert.deepEqual(recoveryFiles(), ['show.pvs.recovery']);
    x.stop(app);
    await app.exited;

    const again = x.start(pictavo, [project], env);
    const box = await waitForBox(again);
    // the box is on the screen with its text: dark text inside it. A box is mapped before it is drawn, so it is
    // looked at until the text shows.
    const inBox = { left: box.x, top: box.y, right: box.x + box.width, bottom: box.y + box.height, tolerance: 60 };
    await eventually(() => findColour(shot('offer'), [0, 0, 0], inBox), { what: 'the question box drawn with its text', timeoutMs: 15_000 });
    await x.waitForFocus(box);
    x.key('Return');
    await x.waitForWindow('Pictavo - show.pvs *', { child: again });
    const restored = await eventually(() => {
        const s = shot('restored');
        const b = findColour(s, BLUE, STRIP);
        return b && b.count > 200 && !findColour(s, RED, STRIP) ? b : null;
    }, { what: 'the strip with the blue photo alone' });
    assert.ok(restored);
    // the project file still holds both photos until the user saves
    assert.match(execFileSync('cat', [project]).toString(), /SlideCount=3/);
    assert.ok(existsSync(path.join(config, 'show.pvs.recovery')));
    x.stop(again);
});
