// The pictavo command as a new user meets it, with no display: pictures it cannot read, a file that is no
// project, a required option left out, a mistyped command, a name that is a path, a project that cannot be
// written, a run stopped by a signal. Each says what went wrong, by name, in its own words, and the exit
// status tells scripts.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
    chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
    truncateSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-cli-'));
const settings = path.join(dir, 'settings.ini');
writeFileSync(settings, '[Options]\r\nWidth=160\r\nHeight=120\r\n');

after(() => rmSync(dir, { recursive: true, force: true }));

// No display: the command line never needs one.
function environment(extra = {}) {
    const env = { ...process.env, PICTAVO_SETTINGS: settings, ...extra };
    for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
    return env;
}

function runProgram(program, args) {
    const r = spawnSync(program, args, { encoding: 'utf8', env: environment() });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

const run = (args) => runProgram(pictavo, args);

// pictavo with a folder no one may write in: a read-only mount as root (which file modes do not stop), else
// the folder's modes.
function runWithReadOnly(folder, args) {
    if (process.getuid() !== 0) {
        chmodSync(folder, 0o555);
        try {
            return run(args);
        } finally {
            chmodSync(folder, 0o755);
        }
    }
    const script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@"';
    return runProgram('unshare', ['-m', 'sh', '-c', script, folder, pictavo, ...args]);
}

const file = (name) => path.join(dir, name);

function picture(name, colour) {
    execFileSync('convert', ['-size', '320x240', `plasma:${colour}`, file(name)]);
    return file(name);
}

test('pictavo new adds every picture it can read, names every other one with its reason, and exits 1', () => {
    const first = picture('first.jpg', 'red-blue');
    const last = picture('last.jpg', 'green-yellow');
    writeFileSync(file('empty.jpg'), '');
    writeFileSync(file('notes.jpg'), 'a shopping list, not a picture\n');
    copyFileSync(picture('whole.jpg', 'white-black'), file('cut.jpg'));
    truncateSync(file('cut.jpg'), Math.floor(statSync(file('cut.jpg')).size * 0.4));
    const project = file('show.pvs');

    const r = run(['new', project, first, file('empty.jpg'), file('notes.jpg'), file('cut.jpg'), file('missing.jpg'), last]);
    assert.equal(r.status, 1, r.stderr);
    assert.equal(r.stdout.trim(), project, 'the project was written');
    const text = readFileSync(project, 'latin1');
    assert.match(text, /SlideCount=3\r\n/);
    assert.deepEqual([...text.matchAll(/OriginalFile=(.*)\r\n/g)].map((m) => m[1]).filter(Boolean), [first, last]);

    for (const [name, reason] of [
        ['empty.jpg', 'the file is empty'],
        ['notes.jpg', 'it is not a picture, or not of a kind that can be read'],
        ['cut.jpg', 'the picture is damaged or incomplete'],
        ['missing.jpg', 'not found'],
    ]) assert.ok(r.stderr.includes(`  ${file(name)}: ${reason}\n`), `${name}: ${reason}\n${r.stderr}`);
    assert.match(r.stderr, /4 files were left out:/);
    assert.doesNotMatch(r.stderr, /vips/i, 'no raw libvips text');
});

test('a file that is no project is named as such', () => {
    copyFileSync(file('first.jpg'), file('photo.pvs'));
    writeFileSync(file('other.pvs'), '[Main]\r\nMaximized=1\r\n');
    for (const name of ['photo.pvs', 'other.pvs']) {
        const r = run(['publish', file(name), '--type', 'html', '--out', file('out')]);
        assert.equal(r.status, 1, r.stderr);
        assert.ok(r.stderr.includes(`The file below is not a Pictavo project. It can not be opened.\n\n${file(name)}\n`), r.stderr);
        assert.doesNotMatch(r.stderr, /slideshow is empty/);
    }
});

test('a required option left out is wrong usage', () => {
    for (const args of [['publish', file('show.pvs'), '--type', 'html'], ['publish', file('show.pvs'), '--type', 'html', '--out', ''], ['new', file('new.pvs')]]) {
        const r = run(args);
        assert.equal(r.status, 2, `${args.join(' ')}\n${r.stderr}`);
        assert.match(r.stderr, /^pictavo: .+\n\nUsage:/);
    }
    assert.match(run(['publish', file('show.pvs'), '--type', 'html']).stderr, /--out/);
});

test('a project that cannot be written is named, never its temporary file', () => {
    const r = run(['new', '/proc/show.pvs', file('first.jpg')]);
    assert.equal(r.status, 1);
    assert.ok(r.stderr.includes('"/proc/show.pvs"'), r.stderr);
    assert.doesNotMatch(r.stderr, /\.tmp/);
});

test('every mistake is told before any work, with its exit status and its message, with no display', () => {
    const photo = picture('mistakes.jpg', 'red-green');
    const project = file('mistakes.pvs');
    assert.equal(run(['new', project, photo]).status, 0);
    mkdirSync(file('a folder'), { recursive: true });
    mkdirSync(file('read-only'), { recursive: true });
    writeFileSync(file('read-only/kept.txt'), 'kept\n');
    const jpeg = readFileSync(photo);
    const out = file('never');
    const usage = (what) => new RegExp(`^pictavo: ${what}\n\nUsage:`);

    const cases = [
        // the command line
        { args: ['frobnicate'], status: 2, stderr: usage('unknown command "frobnicate"') },
        { args: ['pubish', project, '--type', 'html', '--out', out], status: 2, stderr: usage('unknown command "pubish"') },
        { args: ['-v'], status: 2, stderr: usage('unknown command "-v"') },
        { args: ['--help'], status: 0, stdout: /^Usage:\n[\s\S]*pictavo --help \| --version/ },
        {
            args: ['--version'], status: 0,
            stdout: /^Pictavo \d+\.\d+\.\d+\nQt 6\.\d+\.\d+\nlibvips \d+\.\d+\.\d+\nFFmpeg .+ \(libavformat \d+\.\d+\.\d+, libavcodec \d+\.\d+\.\d+\)\nzlib \d[\d.]+\nlibjpeg.+\nFreeType \d+\.\d+\.\d+\nfontconfig \d+\.\d+\.\d+\n$/,
        },
        // a project that is not there, or is a folder, as the window's argument or to publish
        { args: [file('gone.pvs')], status: 1, stderr: new RegExp(`^Error: File is not found!\nThe project file "${file('gone.pvs')}" does not exist\\.\n$`) },
        { args: [file('a folder')], status: 1, stderr: new RegExp(`^Error: The project "${file('a folder')}" is a folder, not a project file\\.\n$`) },
        { args: ['publish', file('gone.pvs'), '--type', 'html', '--out', out], status: 1, stderr: /^Error: File is not found!\nThe project file ".*gone\.pvs" does not exist\.\n$/ },
        { args: ['publish', file('a folder'), '--type', 'html', '--out', out], status: 1, stderr: /^Error: The project ".*a folder" is a folder, not a project file\.\n$/ },
        // names that are paths
        ...[['../../x', 'mp4'], ['../x', 'html'], ['a/b', 'swf'], ['a\\b', 'html'], ['.', 'exe'], ['..', 'html'], ['...swf', 'swf']].map(([name, type]) => (
            { args: ['publish', project, '--type', type, '--out', out, '--name', name], status: 2, stderr: usage(`--name is a file name without a folder, not "${name.replace(/[.\\]/g, '\\$&')}"`) })),
        // an output folder that cannot be written is told before the photos are loaded
        {
            args: ['publish', project, '--type', 'html', '--out', file('read-only')], readOnly: file('read-only'), status: 1,
            stderr: new RegExp(`^Error: The output folder "${file('read-only')}" cannot be written: (Read-only file system|Permission denied)\n$`),
        },
        // drawings
        { args: ['vector', file('a folder'), '--out', file('never.swf')], status: 1, stderr: /^Error: The drawing ".*a folder" is a folder, not a file\n$/ },
        { args: ['vector', file('gone.emf'), '--out', file('never.swf')], status: 1, stderr: /^Error: The drawing ".*gone\.emf" is not found\n$/ },
        { args: ['vector', file('gone.emf'), '--out', file('never.png'), '--size', '30000x30000'], status: 2, stderr: usage('--size is WIDTHxHEIGHT, each side from 1 to 8192, such as 640x480') },
        // new: a project's name ends in .pvs, and --music names the music
        ...[[photo, photo], [photo, photo, '--force']].map((args) => (
            { args: ['new', ...args], status: 2, stderr: usage(`the project file's name must end in "\\.pvs", not "${photo}"`) })),
        { args: ['new', file('music.pvs'), photo, '--music'], status: 2, stderr: usage('--music needs the music files after it') },
        // new: --motion names one motion
        ...[['spin'], ['Zoom-In'], ['']].map(([value]) => (
            { args: ['new', file('motion.pvs'), photo, '--motion', value], status: 2, stderr: usage(`--motion is auto, none, zoom-in, zoom-out, pan-left or pan-right, not "${value}"`) })),
        { args: ['new', file('motion.pvs'), photo, '--motion'], status: 2, stderr: usage('--motion takes one value') },
    ];
    for (const c of cases) {
        const r = c.readOnly ? runWithReadOnly(c.readOnly, c.args) : run(c.args);
        const what = `pictavo ${c.args.join(' ')}\n${r.stderr}`;
        assert.equal(r.status, c.status, what);
        if (c.stderr) assert.match(r.stderr, c.stderr, what);
        if (c.stdout) assert.match(r.stdout, c.stdout, what);
        assert.doesNotMatch(r.stderr, /Loading photos|QStandardPaths|qt\.qpa|basic_filebuf/, what);
    }
    assert.ok(!existsSync(out) && !existsSync(file('x')) && !existsSync(file('music.pvs')) && !existsSync(file('motion.pvs')), 'nothing was made');
    assert.deepEqual(readFileSync(photo), jpeg, 'the picture given as the project is untouched');
    assert.deepEqual(readdirSync(file('read-only')), ['kept.txt']);
});

// The keys of a section of a project file, as an object.
function sectionOf(text, name) {
    const body = text.split(/\r\n(?=\[)/).find((part) => part.startsWith(`[${name}]`)) ?? '';
    return Object.fromEntries(body.split('\r\n').slice(1).filter((line) => line.includes('=')).map((line) => line.split(/=(.*)/s).slice(0, 2)));
}

test('pictavo new --motion gives every photo that motion; without it the settings decide', () => {
    const photos = [picture('moving1.jpg', 'red-blue'), picture('moving2.jpg', 'green-yellow')];
    const zoom = ['0,0,1000,1000', '100,100,800,800'];
    const pan = ['167,83,833,833', '0,83,833,833'];
    const cases = [
        // [arguments, Motion in the settings, each photo's start and end (null: still)]
        { args: ['--motion', 'none'], motion: '1', frames: [null, null] },
        { args: ['--motion', 'zoom-in'], frames: [zoom, zoom] },
        { args: ['--motion', 'zoom-out'], frames: [[zoom[1], zoom[0]], [zoom[1], zoom[0]]] },
        { args: ['--motion', 'pan-left'], frames: [pan, pan] },
        { args: ['--motion', 'pan-right'], frames: [[pan[1], pan[0]], [pan[1], pan[0]]] },
        // automatic: in towards the first photo's subject, out from the second one's
        { args: ['--motion', 'auto'], frames: [[zoom[0], /^\d+,\d+,833,833$/], [/^\d+,\d+,833,833$/, zoom[0]]] },
        { args: [], motion: '1', frames: [[zoom[0], /^\d+,\d+,833,833$/], [/^\d+,\d+,833,833$/, zoom[0]]] },
        { args: [], motion: '0', frames: [null, null] },
        { args: [], frames: [null, null] },
    ];
    for (const c of cases) {
        const own = file('motion-settings.ini');
        writeFileSync(own, `[Options]\r\nWidth=160\r\nHeight=120\r\n${c.motion ? `Motion=${c.motion}\r\n` : ''}`);
        const project = file('moving.pvs');
        const r = spawnSync(pictavo, ['new', project, ...photos, ...c.args, '--force'], { encoding: 'utf8', env: environment({ PICTAVO_SETTINGS: own }) });
        const what = `pictavo new ${c.args.join(' ')} (Motion=${c.motion})\n${r.stderr}`;
        assert.equal(r.status, 0, what);
        const text = readFileSync(project, 'utf8');
        c.frames.forEach((frames, k) => {
            const keys = sectionOf(text, `Slide${2 * k}`);
            assert.equal(keys.IsSlide, '1', what);
            if (!frames) {
                assert.ok(!('MotionStart' in keys) && !('MotionEnd' in keys) && !('MotionEasing' in keys), `${what}photo ${k + 1} stands still`);
                return;
            }
            for (const [key, want] of [['MotionStart', frames[0]], ['MotionEnd', frames[1]]]) {
                if (want instanceof RegExp) assert.match(keys[key], want, `${what}photo ${k + 1} ${key}`);
                else assert.equal(keys[key], want, `${what}photo ${k + 1} ${key}`);
            }
            assert.equal(keys.MotionEasing, '1', what);
        });
        assert.ok(!('MotionStart' in sectionOf(text, 'Slide1')), 'a transition has no motion');
    }
});

test('a publish says what it does in order: progress, warnings, then success and the files', () => {
    const project = file('mistakes.pvs');
    const r = run(['publish', project, '--type', 'mp4', '--out', file('video'), '--video-size', '161x121']);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(r.stdout, `${file('video/mistakes.mp4')}\n`);
    const lines = r.stderr.trimEnd().split('\n');
    assert.ok(lines.includes('Analyzing photos, please wait...'), r.stderr);
    assert.deepEqual(lines.slice(-2), [
        'Warning: H.264 video needs even sizes: the video is made at 160 x 120 instead of 161 x 121.',
        'The following files have been generated successfully.',
    ]);
    assert.doesNotMatch(r.stderr, /Analyzinge/);
});

test('a video takes the size and frame rate the window kept with the project, unless the options say others', () => {
    const project = file('kept.pvs');
    assert.equal(run(['new', project, picture('kept.jpg', 'blue-white')]).status, 0);
    writeFileSync(project, readFileSync(project, 'latin1') + '[Publish]\r\nVideoWidth=240\r\nVideoHeight=180\r\nVideoFrameRate=10\r\n', 'latin1');
    const probe = (video) => execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
        'stream=width,height,r_frame_rate', '-of', 'csv=p=0', video]).toString().trim();
    const kept = run(['publish', project, '--type', 'mp4', '--out', file('kept-video')]);
    assert.equal(kept.status, 0, kept.stderr);
    assert.equal(probe(file('kept-video/kept.mp4')), '240,180,10/1');
    const given = run(['publish', project, '--type', 'mp4', '--out', file('given-video'), '--video-size', '320x240', '--fps', '12']);
    assert.equal(given.status, 0, given.stderr);
    assert.equal(probe(file('given-video/kept.mp4')), '320,240,12/1');
});

// Starts a publish of a video long enough to take seconds, sends the signal once the video is being written,
// and gives the exit status and the messages.
async function interruptedVideo(signal, out, tmp) {
    const child = spawn(pictavo, ['publish', file('long.pvs'), '--type', 'mp4', '--out', out, '--video-size', '640x480'],
        { env: environment({ TMPDIR: tmp }) });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const exited = new Promise((resolve) => child.on('exit', (code, by) => resolve({ code, by })));
    const writing = () => /Generating video file/.test(stderr) && existsSync(out) &&
        readdirSync(out).some((f) => /^\..*\.part$/.test(f) && statSync(path.join(out, f)).size > 0);
    let ended = null;
    exited.then((e) => { ended = e; });
    while (!writing() && !ended) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(ended, null, `the run ended before it was interrupted\n${stderr}`);
    child.kill(signal);
    const { code, by } = await exited;
    return { code, by, stderr };
}

// Every file and folder under Folder, but the user's private folder of the temporary folder that pictavo keeps.
function leftIn(folder) {
    return readdirSync(folder, { recursive: true }).filter((f) => f !== `pictavo-${process.getuid()}`);
}

test('Ctrl+C or SIGTERM stops a publish, removes what the run made and keeps what was there', async () => {
    const long = path.join(dir, 'long-settings.ini');
    writeFileSync(long, '[Options]\r\nWidth=640\r\nHeight=480\r\nSlideDuration=60\r\nTransDuration=2\r\n');
    const photos = ['red-blue', 'green-yellow', 'white-black'].map((c, i) => picture(`long${i}.jpg`, c));
    const made = spawnSync(pictavo, ['new', file('long.pvs'), ...photos], { encoding: 'utf8', env: environment({ PICTAVO_SETTINGS: long }) });
    assert.equal(made.status, 0, made.stderr);

    const cases = [
        { signal: 'SIGINT', status: 130, existing: false },
        { signal: 'SIGTERM', status: 143, existing: true },
    ];
    for (const c of cases) {
        const out = file(`interrupted-${c.signal}`);
        const tmp = file(`tmp-${c.signal}`);
        mkdirSync(tmp);
        if (c.existing) {
            mkdirSync(out);
            writeFileSync(path.join(out, 'long.mp4'), 'the video of an earlier run\n');
        }
        const r = await interruptedVideo(c.signal, out, tmp);
        assert.equal(r.by, null, `ended by ${r.by}\n${r.stderr}`);
        assert.equal(r.code, c.status, r.stderr);
        assert.match(r.stderr, new RegExp(`\nInterrupted by ${c.signal}: the run stopped, and what it had made is removed\\.\n$`));
        if (c.existing) {
            assert.deepEqual(readdirSync(out), ['long.mp4'], 'no partial or staged file is left');
            assert.equal(readFileSync(path.join(out, 'long.mp4'), 'utf8'), 'the video of an earlier run\n');
        } else {
            assert.ok(!existsSync(out), 'the output folder the run made is gone');
        }
        assert.deepEqual(leftIn(tmp), [], 'the working copies and the video folder are gone');
    }
});

test('pictavo new names music that gives no sound with its reason, keeps the rest, and exits 1', () => {
    const first = picture('photo.jpg', 'red-blue');
    copyFileSync(picture('picture.png', 'white-black'), file('song.mp3'));
    execFileSync('sox', ['-n', '-r', '48000', '-c', '2', '-b', '24', file('tune.wav'), 'synth', '3', 'sine', '440']);
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', file('tune.flac'), 'synth', '2', 'sine', '440']);
    const project = file('left-out-music.pvs');

    const r = run(['new', project, first, file('song.mp3'), file('tune.flac'), '--music', file('tune.wav')]);
    assert.equal(r.status, 1, r.stderr);
    assert.equal(r.stdout.trim(), project, 'the project was written');
    const text = readFileSync(project, 'latin1');
    assert.match(text, /BgMusicCount=2\r\n/);
    const music = [...text.matchAll(/\[BackgroundMusic\d+\]\r\nFileName=(.*)\r\n/g)].map((m) => m[1]);
    assert.deepEqual(music, [file('tune.wav'), file('tune.flac')]);
    assert.ok(r.stderr.includes(`  ${file('song.mp3')}: no sound that can be decoded\n`), r.stderr);
    assert.match(r.stderr, /1 file was left out:/);
});
