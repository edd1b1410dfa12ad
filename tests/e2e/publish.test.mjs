// A project made and published as a page with the pictavo command, the page itself opened in Chromium: Ruffle's
// web player beside it plays the show, each photo at its time, the texts drawn on their photo, the link
// opening on a click.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, settle } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';
import { hideRendererNotice, servePublished, waitForPlayer, watchLog } from './published-page.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-publish-'));
const out = path.join(dir, 'out');
const W = 320, H = 240;

// Photo colours, and the show's clock: photos of 3 s, a 1 s fade into B, a 1 s slide into C, none into D.
const PHOTOS = [
    { name: 'a.jpg', rgb: [200, 40, 40], from: 0, to: 3000 },
    { name: 'b.jpg', rgb: [40, 60, 200], from: 4000, to: 7000 },
    { name: 'c.jpg', rgb: [40, 160, 60], from: 8000, to: 11000 },
    { name: 'd.jpg', rgb: [190, 60, 190], from: 11000, to: 14000 },
];
const YELLOW = [255, 255, 0], WHITE = [255, 255, 255];
const SAMPLE = [[W / 2, 120], [300, 10]];  // away from the texts

let server, origin, browser;

function run(args, env) {
    const r = spawnSync(pictavo, args, { encoding: 'utf8', env: { ...process.env, ...env } });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// Sets keys of sections in an INI text with CR LF lines, the way the project file is written.
function setKeys(text, changes) {
    const lines = text.split('\r\n');
    for (const [section, keys] of Object.entries(changes)) {
        let start = lines.findIndex((l) => l.toLowerCase() === `[${section.toLowerCase()}]`);
        assert.ok(start >= 0, `section ${section}`);
        for (const [key, value] of Object.entries(keys)) {
            let end = lines.findIndex((l, i) => i > start && l.startsWith('['));
            if (end < 0) end = lines.length - 1;
            const at = lines.findIndex((l, i) => i > start && i < end && l.toLowerCase().startsWith(key.toLowerCase() + '='));
            if (at >= 0) lines[at] = `${key}=${value}`;
            else lines.splice(end, 0, `${key}=${value}`);
        }
    }
    return lines.join('\r\n');
}

before(async () => {
    server = await servePublished(out, { '/linked.html': '<p>linked</p>' });
    origin = server.origin;
});

after(async () => {
    await browser?.close().catch(() => {});
    await server?.close();
    // PICTAVO_E2E_KEEP=1 keeps the project, the page and the screenshots for a look.
    if (process.env.PICTAVO_E2E_KEEP) console.log(`kept ${dir}`);
    else rmSync(dir, { recursive: true, force: true });
});

const settings = path.join(dir, 'settings.ini');
const project = path.join(dir, 'show.pvs');

test('pictavo makes the project and publishes it as a page with the web player beside it', () => {
    for (const p of PHOTOS) {
        const hex = '#' + p.rgb.map((v) => v.toString(16).padStart(2, '0')).join('');
        execFileSync('convert', ['-size', '640x480', `xc:${hex}`, path.join(dir, p.name)]);
    }
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', path.join(dir, 'song.wav'), 'synth', '15', 'sine', '440', 'vol', '0.05']);
    writeFileSync(settings, '[Options]\r\nWidth=320\r\nHeight=240\r\nSlideDuration=3\r\nTransDuration=1\r\nIsLoop=0\r\n');
    const env = { PICTAVO_SETTINGS: settings };

    const made = run(['new', project, ...PHOTOS.map((p) => path.join(dir, p.name)), '--music', path.join(dir, 'song.wav')], env);
    assert.equal(made.status, 0, made.stderr);
    assert.equal(made.stdout.trim(), project);
    assert.equal(run(['new', project, path.join(dir, 'a.jpg')], env).status, 1, 'an existing project is kept');

    // Texts and a link as the slide editor would set them, and the two transitions chosen.
    const glyph = (name) => path.join(bin, 'Transitions', `${name}.bmp`);
    const text = setKeys(readFileSync(project, 'latin1'), {
        Slide1: { FileName: glyph('Fade in'), Duration: 1 },
        Slide2: {
            TextCount: 2,
            Text0: 'HELLO', FontName0: 'DejaVu Sans', FontSize0: 28, FontColor0: 0x00FFFF, Left0: 20, Top0: 20, FontBold0: 1,
            Text1: 'WORLD', FontName1: 'DejaVu Sans', FontSize1: 20, FontColor1: 0xFFFFFF, Left1: 150, Top1: 180,
        },
        Slide3: { FileName: glyph('Slide from right'), Duration: 1 },
        Slide4: { URL: `${origin}/linked.html`, URLTarget: '_blank' },
        Slide5: { FileName: glyph('no transition'), Duration: 0 },
    });
    writeFileSync(project, text, 'latin1');

    const published = run(['publish', project, '--type', 'html', '--out', out, '--title', 'Holiday'], env);
    assert.equal(published.status, 0, published.stderr);
    // The photos beside the movie, which the player loads as the show reaches them.
    assert.deepEqual(published.stdout.trim().split('\n'), [path.join(out, 'show.swf'), path.join(out, 'show.html'), path.join(out, 'show_start.jpg'), path.join(out, 'show_photos/')]);
    assert.match(published.stderr, /The following files have been generated successfully\./);

    // The click area and the four photos, and the song.
    const exported = summarizeSwfFile(path.join(out, 'show.swf')).tags.filter((t) => t.code === 56).flatMap((t) => t.assets.map((a) => a.name));
    assert.deepEqual(exported.sort(), ['Slide0', 'Slide1', 'Slide2', 'Slide3', 'Slide4', 'Sound0']);

    const page = readFileSync(path.join(out, 'show.html'), 'utf8').split('\r\n');
    assert.equal(page.at(-1), '', 'each line ended by CR LF');
    assert.ok(page.includes('<script src="ruffle/ruffle.js" defer></script>'), 'the web player loads after the page has shown');
    assert.ok(page.includes('\t<img id="pictavo-start" src="show_start.jpg" alt="" />'), 'the first frame shows at once');
    assert.equal(page[4], '<title>Holiday</title>', 'the page is named by the show');
    assert.ok(page.includes('      <td align="center"><H2>Holiday</H2></td>'));
    assert.ok(statSync(path.join(out, 'ruffle', 'ruffle.js')).size > 0);
    assert.match(readFileSync(settings, 'latin1'), new RegExp(`LastOutputFolder=${out}/\r\n`));
});

const near = (p, rgb, tolerance = 24) => p.every((v, i) => Math.abs(v - rgb[i]) <= tolerance);

// Pixels near a colour in a rectangle of the movie.
function count(img, [x0, y0, x1, y1], rgb) {
    let n = 0;
    for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (near(img.at(x, y), rgb, 60)) n++;
    return n;
}

test('the page plays each photo at its time, with the texts on their photo and the link on its slide', async () => {
    browser = await launchBrowser();
    // The page scales the stage to the window, keeping its shape, below a heading given 120 pixels: a window
    // 240 + 120 pixels high shows it at the movie's own size, where the checks below measure it.
    const context = await browser.newContext({ viewport: { width: 800, height: H + 120 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const log = watchLog(page);

    await page.goto(`${origin}/show.html`);
    assert.equal(await page.title(), 'Holiday', 'the tab shows the title of the show');
    // The web player replaces the page's object element by its own and starts by itself.
    const { box } = await waitForPlayer(page);
    const startedAt = Date.now();
    assert.deepEqual([Math.round(box.width), Math.round(box.height)], [W, H], 'the player has the movie size');

    // On a renderer without a graphics card the player covers itself with a hint on the first hover; a
    // user closes it.
    await hideRendererNotice(page);
    await page.mouse.move(box.x + 5, box.y + 5);

    const shot = async (file) => {
        const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: W, height: H } });
        if (file) writeFileSync(path.join(dir, file), png);
        const img = decodePng(png);
        img.at = (x, y) => {
            const i = (y * img.width + x) * 4;
            return [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
        };
        return img;
    };
    const sleepUntil = (ms) => new Promise((r) => setTimeout(r, Math.max(0, startedAt + ms - Date.now())));
    // Waits, up to a deadline on the show's clock, for both sample points to show the photo's colour.
    const shows = async (photo, deadline) => {
        let last;
        while (Date.now() - startedAt < deadline) {
            last = await shot();
            if (SAMPLE.every(([x, y]) => near(last.at(x, y), photo.rgb))) return last;
        }
        assert.fail(`${photo.name} not shown by ${deadline} ms; last seen ${SAMPLE.map(([x, y]) => last?.at(x, y))}`);
    };
    // A loaded machine may run the player late, never early: each photo is awaited until well after its hold.
    const slack = 20_000;

    await sleepUntil(1000);
    await shows(PHOTOS[0], PHOTOS[0].to + slack);
    await shot('a.png');

    await shows(PHOTOS[1], PHOTOS[1].to + slack);
    await sleepUntil(5500);
    const b = await shot('b.png');
    assert.ok(SAMPLE.every(([x, y]) => near(b.at(x, y), PHOTOS[1].rgb)), 'B is still shown in the middle of its hold');
    assert.ok(count(b, [20, 20, 160, 60], YELLOW) > 150, 'HELLO in yellow at its corner');
    assert.ok(count(b, [150, 180, 250, 210], WHITE) > 60, 'WORLD in white at its corner');
    assert.equal(count(b, [0, 80, W, 170], YELLOW) + count(b, [0, 80, W, 170], WHITE), 0, 'no text between the two');

    await shows(PHOTOS[2], PHOTOS[2].to + slack);
    await sleepUntil(9000);
    const c = await shot('c.png');
    assert.equal(count(c, [0, 0, W, H], YELLOW), 0, 'the texts belong to B alone');
    const popup = context.waitForEvent('page', { timeout: 10_000 });
    await page.mouse.click(box.x + W / 2, box.y + H / 2);
    const linked = await popup;
    await linked.waitForLoadState();
    assert.equal(linked.url(), `${origin}/linked.html`);
    await linked.close();

    await shows(PHOTOS[3], PHOTOS[3].to + slack);
    // The show does not loop: it stays on the last photo.
    await sleepUntil(Math.max(15000, Date.now() - startedAt + 1000));
    const d = await shot('d.png');
    assert.ok(SAMPLE.every(([x, y]) => near(d.at(x, y), PHOTOS[3].rgb)), 'the show stops on D');

    assert.ok(server.requests.includes('/ruffle/ruffle.js') && server.requests.includes('/show.swf'), 'the player and the movie were loaded from beside the page');
    await settle(page);
    assert.deepEqual(log.problems(), []);
    await context.close();
});

test('pictavo tells success from failure by its exit status and names what failed', () => {
    const env = { PICTAVO_SETTINGS: settings };
    const other = path.join(dir, 'other');
    const usage = run(['new'], env);
    assert.equal(usage.status, 2);
    assert.match(usage.stderr, /Usage:/);
    assert.equal(run(['publish', project, '--type', 'gif', '--out', other], env).status, 2);
    assert.equal(run(['publish', project, '--out', other], env).status, 2, 'the type is required');

    const missing = run(['publish', path.join(dir, 'none.pvs'), '--type', 'html', '--out', other], env);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, /File is not found!\n.*none\.pvs/);

    const unwritable = run(['publish', project, '--type', 'swf', '--out', '/proc/pictavo-out'], env);
    assert.equal(unwritable.status, 1);
    assert.match(unwritable.stderr, /Create directory error!/);

    const snippet = run(['publish', project, '--type', 'swf', '--out', other, '--name', 'movie'], env);
    assert.equal(snippet.status, 0, snippet.stderr);
    const lines = snippet.stdout.trim().split('\n');
    assert.equal(lines[0], path.join(other, 'movie.swf'));
    assert.ok(lines[1].startsWith('<object') && lines.at(-1) === '\t</object>', snippet.stdout);

    // The executable needs the projector that comes with the application.
    const exe = run(['publish', project, '--type', 'exe', '--out', other, '--name', 'movie'], env);
    let projector = null;
    try {
        projector = statSync(path.join(bin, 'FlashPlayer.exe'));
    } catch {}
    if (projector) {
        assert.equal(exe.status, 0, exe.stderr);
        const bytes = readFileSync(path.join(other, 'movie.exe'));
        const movie = bytes.length - projector.size - 8;
        assert.deepEqual([...bytes.subarray(-8, -4)], [0x56, 0x34, 0x12, 0xfa]);
        assert.equal(bytes.readUInt32LE(bytes.length - 4), movie);
        assert.throws(() => statSync(path.join(other, 'movie.swf')), 'the movie lives on only inside the executable');
    } else {
        assert.equal(exe.status, 1);
        assert.match(exe.stderr, /FlashPlayer\.exe/);
        assert.throws(() => statSync(path.join(other, 'movie.exe')), 'no executable without the projector');
    }
});
