// Pictavo installed from its Debian package, as a user gets it: the package is built with CPack and unpacked
// into a fresh root; from there, with the application's folder read-only, `pictavo new` and `pictavo publish`
// make a show, the window starts on the project under Xvfb, and the settings land in the XDG configuration
// folder. The published page plays in Ruffle; the desktop entry and the AppStream metadata validate, and lintian
// finds no error in the package. PICTAVO_E2E_SHOTS=FOLDER keeps the screenshot.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, settle } from './lib/browser.mjs';
import { XDisplay, eventually, findColour } from './lib/xdisplay.mjs';
import { servePublished, waitForPlayer, watchLog } from './published-page.mjs';

const build = path.resolve(process.env.PICTAVO_BUILD_DIR ?? 'build');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-package-'));
const root = path.join(dir, 'root');
const app = path.join(root, 'usr/lib/pictavo');
const pictavo = path.join(root, 'usr/bin/pictavo');
const home = path.join(dir, 'home'), config = path.join(dir, 'config'), work = path.join(dir, 'work');
const shots = process.env.PICTAVO_E2E_SHOTS;
const RED = [220, 30, 30], BLUE = [30, 40, 220];
let deb;

// The user's surroundings: no settings override, a configuration folder of the test's own.
const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: config, TMPDIR: work, XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    PICTAVO_SETTINGS: '',
};

// Runs a program of the unpacked root with the application's folder read-only: as root (which file modes do
// not stop) through a read-only bind mount in a mount namespace of its own, else through its modes.
function readOnlyApp(program, args) {
    if (process.getuid() !== 0) return [program, args];
    const script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@"';
    return ['unshare', ['-m', 'sh', '-c', script, app, program, ...args]];
}

function run(program, args) {
    const [p, a] = readOnlyApp(program, args);
    const r = spawnSync(p, a, { encoding: 'utf8', env });
    assert.equal(r.status, 0, `${program} ${args.join(' ')}\n${r.stdout}${r.stderr}`);
    return r.stdout;
}

before(() => {
    for (const sub of ['home', 'config', 'work', 'photos', 'out', 'package']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    execFileSync('cpack', ['--config', 'CPackConfig.cmake', '-B', path.join(dir, 'package')], { cwd: build, stdio: 'pipe' });
    deb = readdirSync(path.join(dir, 'package')).filter((f) => f.endsWith('.deb')).map((f) => path.join(dir, 'package', f))[0];
    assert.ok(deb, 'CPack made a package');
    execFileSync('dpkg-deb', ['-x', deb, root]);
    if (process.getuid() !== 0) execFileSync('chmod', ['-R', 'a-w', app]);
    for (const [name, rgb] of [['1-red', RED], ['2-blue', BLUE]])
        execFileSync('convert', ['-size', '640x480', `xc:rgb(${rgb.join(',')})`, path.join(dir, 'photos', `${name}.jpg`)]);
});

after(() => {
    if (existsSync(app)) execFileSync('chmod', ['-R', 'u+w', app]);
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

test('the package holds the application, its command, desktop entry, file type, icons and metadata', () => {
    for (const file of ['usr/lib/pictavo/pictavo', 'usr/lib/pictavo/pictavo-window', 'usr/lib/pictavo/Transitions/transitions.ini', 'usr/lib/pictavo/help/index.html',
        'usr/lib/pictavo/ruffle/ruffle.js', 'usr/lib/pictavo/images/music24.ico', 'usr/share/applications/pictavo.desktop',
        'usr/share/mime/packages/pictavo.xml', 'usr/share/icons/hicolor/256x256/apps/pictavo.png',
        'usr/share/metainfo/example.pictavo.Pictavo.metainfo.xml'])
        assert.ok(existsSync(path.join(root, file)), file);
    assert.equal(execFileSync('readlink', [pictavo]).toString().trim(), '../lib/pictavo/pictavo');
    // no settings file beside the installed program: the user's own are elsewhere
    assert.ok(!existsSync(path.join(app, 'pictavo.ini')));
    const control = execFileSync('dpkg-deb', ['-f', deb, 'Depends']).toString();
    assert.match(control, /libqt6widgets6/);
    assert.match(control, /libvips42/);
});

test('desktop-file-validate, appstreamcli and lintian find nothing wrong', () => {
    execFileSync('desktop-file-validate', [path.join(root, 'usr/share/applications/pictavo.desktop')]);
    execFileSync('appstreamcli', ['validate', '--no-net', '--pedantic', path.join(root, 'usr/share/metainfo/example.pictavo.Pictavo.metainfo.xml')]);
    const lintian = spawnSync('lintian', ['--fail-on', 'error', deb], { encoding: 'utf8' });
    assert.equal(lintian.status, 0, lintian.stdout + lintian.stderr);
    assert.doesNotMatch(lintian.stdout, /^E: /m);
});

test('from the read-only installed folder: a show is made, published, plays in Ruffle and opens in the window', async () => {
    const project = path.join(dir, 'show.pvs');
    const out = path.join(dir, 'out');
    run(pictavo, ['new', project, path.join(dir, 'photos', '1-red.jpg'), path.join(dir, 'photos', '2-blue.jpg')]);
    const published = run(pictavo, ['publish', project, '--type', 'html', '--out', out, '--title', 'Installed']);
    assert.deepEqual(published.trim().split('\n'), [path.join(out, 'show.swf'), path.join(out, 'show.html'), path.join(out, 'show_start.jpg'), path.join(out, 'show_photos/')]);
    assert.ok(existsSync(path.join(out, 'ruffle', 'ruffle.js')), 'the web player came from the installed folder');
    // the settings went to the XDG configuration folder
    const settings = path.join(config, 'pictavo', 'pictavo.ini');
    assert.match(readFileSync(settings, 'latin1'), new RegExp(`LastOutputFolder=${out}/\r\n`));

    // the page plays in the web player, served over http
    const server = await servePublished(out);
    const browser = await launchBrowser();
    try {
        // the page scales the stage to the window below a heading given 120 pixels: 480 + 120 high shows it at 640 x 480
        const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
        const log = watchLog(page);
        await page.goto(`${server.origin}/show.html`);
        const { box } = await waitForPlayer(page);
        assert.deepEqual([Math.round(box.width), Math.round(box.height)], [640, 480]);
        await settle(page);
        assert.deepEqual(log.problems(), []);
    } finally {
        await browser.close();
        await server.close();
    }

    // the window, started on the project as the file manager does
    const x = await XDisplay.start({ width: 1280, height: 1024 });
    try {
        const [p, a] = readOnlyApp(pictavo, [project]);
        const window = x.start(p, a, env);
        const w = await x.waitForWindow('Pictavo - show.pvs', { child: window, timeoutMs: 90_000 });
        await eventually(() => {
            const s = x.screenshot(shots ? path.join(shots, 'package-window.png') : undefined);
            const strip = { left: w.x, right: w.x + w.width, top: w.y + w.height - 260, bottom: w.y + w.height - 25 };
            return findColour(s, RED, strip)?.count > 200 && findColour(s, BLUE, strip)?.count > 200 ? true : null;
        }, { what: 'both photos on the strip of the installed program' });
        // the window's working copies are in the user's private folder of the temporary folder
        assert.equal(readdirSync(path.join(work, `pictavo-${process.getuid()}`, 'PictavoData')).filter((f) => /^image\d+\.jpg$/.test(f)).length, 2);
        // closed through File > Exit: the window's state joins the settings in the XDG folder
        x.click(w.x + w.width / 2, w.y + w.height - 8);
        x.key('alt+f');
        await new Promise((resolve) => setTimeout(resolve, 400));
        x.key('e');
        assert.equal(await Promise.race([window.exited, new Promise((resolve) => setTimeout(() => resolve('still running'), 20_000))]), 0, window.log);
        assert.match(readFileSync(settings, 'latin1'), /\[Main\]\r\n(.*\r\n)*Maximized=/);
        assert.match(readFileSync(settings, 'latin1'), /\[RecentProject\]\r\n0=.*show\.pvs\r\n/);
    } finally {
        x.close();
    }
    assert.ok(!existsSync(path.join(app, 'pictavo.ini')), 'nothing was written beside the installed program');
});
