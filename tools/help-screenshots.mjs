// Takes the pictures of the window that the help shows (data/help/*.png): a small show of generated photos is
// opened in the window of a build under Xvfb, and each view the help explains is shot and cut to its window.
// Run from the source root after a build: node tools/help-screenshots.mjs [build/bin] [data/help]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { XDisplay } from '../tests/e2e/lib/xdisplay.mjs';

const bin = path.resolve(process.argv[2] ?? 'build/bin');
const target = path.resolve(process.argv[3] ?? 'data/help');
// outside /tmp, so that the folder tree shows only the show's own folders
const dir = mkdtempSync(path.join(process.env.PICTAVO_SHOTS_BASE ?? '/var/tmp', 'pictavo-help-'));
const WINDOW = { width: 1000, height: 740 };
const env = {
    PICTAVO_SETTINGS: path.join(dir, 'pictavo.ini'), HOME: path.join(dir, 'home'), TMPDIR: path.join(dir, 'tmp'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
};

function photos() {
    const folder = path.join(dir, 'home', 'Pictures', 'Holiday');
    mkdirSync(folder, { recursive: true });
    const made = [];
    const scenes = [['Beach', '#f7971e-#2a5298'], ['Harbour', '#11998e-#38ef7d'], ['Hills', '#8e2de2-#4a00e0'],
        ['Sunset', '#ff512f-#dd2476'], ['Market', '#1e3c72-#f7971e']];
    for (const [name, gradient] of scenes) {
        const file = path.join(folder, `${name}.jpg`);
        execFileSync('convert', ['-size', '960x720', `gradient:${gradient}`, '-gravity', 'center', '-font', 'DejaVu-Sans-Bold',
            '-pointsize', '96', '-fill', 'white', '-annotate', '0', name, file]);
        made.push(file);
    }
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', path.join(folder, 'tune.wav'), 'synth', '20', 'pluck', 'C4', 'vol', '0.3']);
    return made;
}

// Cuts a window out of a screenshot into the help folder.
function cut(shotFile, w, name) {
    execFileSync('convert', [shotFile, '-crop', `${w.width}x${w.height}+${w.x}+${w.y}`, '+repage', '-strip',
        '-define', 'png:compression-level=9', path.join(target, name)]);
    console.log(`${name}: ${w.width}x${w.height}`);
}

async function main() {
    for (const sub of ['home/Pictures', 'tmp']) mkdirSync(path.join(dir, sub), { recursive: true });
    mkdirSync(path.join(dir, 'runtime'), { mode: 0o700 });
    const pictures = photos();
    writeFileSync(env.PICTAVO_SETTINGS, `[Main]\r\nMaximized=0\r\nLeft=0\r\nTop=0\r\nWidth=${WINDOW.width}\r\n` +
        `Height=${WINDOW.height}\r\nDirectoryWidth=220\r\nLastDir=${path.dirname(pictures[0])}/\r\nPublishType=0\r\n` +
        `[Options]\r\nNavigation=1\r\nPreloader=1\r\nSlideDuration=4\r\n`);
    const project = path.join(dir, 'Holiday.pvs');
    execFileSync(path.join(bin, 'pictavo'), ['new', project, ...pictures.slice(0, 4), '--music', path.join(dir, 'home', 'Pictures', 'Holiday', 'tune.wav')],
        { env: { ...process.env, ...env } });
    // a text on the first photo, for the properties' Text tab
    const text = readFileSync(project, 'latin1').replace(/(\[Slide0\][^[]*?)TextCount=0\r\n/,
        '$1TextCount=1\r\nText0=Summer by the sea\r\nFontName0=DejaVu Sans\r\nFontSize0=40\r\nFontColor0=16777215\r\n' +
        'Top0=60\r\nLeft0=40\r\nFontBold0=1\r\nFontItalic0=0\r\nFontUnderline0=0\r\n' +
        // and a zoom towards the right, for its Motion tab
        'MotionStart=0,0,1000,1000\r\nMotionEnd=350,150,600,600\r\nMotionEasing=1\r\n');
    writeFileSync(project, text, 'latin1');

    const x = await XDisplay.start({ width: 1280, height: 1024 });
    const shot = path.join(dir, 'screen.png');
    try {
        const app = x.start(path.join(bin, 'pictavo'), [project], env);
        const main = await x.waitForWindow('Pictavo - Holiday.pvs', { child: app });
        await sleep(4000);  // thumbnails and tiles
        // the first photo selected, as after a click on it
        const firstTile = [main.x + 70, main.y + main.height - 180];
        x.click(...firstTile);
        x.move(main.x + 600, main.y + 300);
        await sleep(500);
        x.screenshot(shot);
        cut(shot, main, 'window.png');

        x.key('alt+v');
        await sleep(300);
        x.key('t');
        await sleep(800);
        // the third effect, selected, plays in the preview
        x.click(main.x + 170, main.y + 150);
        await sleep(2500);
        x.screenshot(shot);
        cut(shot, main, 'transitions.png');

        x.key('alt+v');
        await sleep(300);
        x.key('p');
        await sleep(1000);
        x.screenshot(shot);
        cut(shot, main, 'publish.png');

        const dialog = async (title, keys, names) => {
            if (keys.length) x.click(main.x + main.width / 2, main.y + main.height - 8);
            for (const k of keys) {
                x.key(k);
                await sleep(400);
            }
            const w = await x.waitForWindow(title, { child: app });
            await sleep(800);
            for (let i = 0; i < names.length; i++) {
                if (i) {
                    x.key('ctrl+Tab');
                    await sleep(800);
                }
                x.screenshot(shot);
                cut(shot, w, names[i]);
            }
            x.key('Escape');
            await sleep(600);
        };
        await dialog('Options', ['alt+o', 'o'], ['options-general.png', 'options-advanced.png']);
        // a double click on the first photo opens its properties
        x.move(...firstTile);
        x.xdotool('click', '--repeat', '2', '--delay', '80', '1');
        await dialog('Photo Properties', [], ['properties.png', 'properties-text.png', 'properties-motion.png']);
        x.stop(app);
    } finally {
        x.close();
        rmSync(dir, { recursive: true, force: true });
    }
}

await main();
