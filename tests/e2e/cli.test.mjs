// The pictavo command as a new user meets it: pictures it cannot read, a file that is no project, a required
// option left out, a project that cannot be written. Each says what went wrong, by name, in its own words,
// and the exit status tells scripts.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-cli-'));
const settings = path.join(dir, 'settings.ini');
writeFileSync(settings, '[Options]\r\nWidth=160\r\nHeight=120\r\n');

after(() => rmSync(dir, { recursive: true, force: true }));

function run(args) {
    const r = spawnSync(pictavo, args, { encoding: 'utf8', env: { ...process.env, PICTAVO_SETTINGS: settings } });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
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

test('pictavo new names music that gives no sound with its reason, keeps the rest, and exits 1', () => {
    const first = picture('photo.jpg', 'red-blue');
    copyFileSync(picture('picture.png', 'white-black'), file('song.mp3'));
    execFileSync('sox', ['-n', '-r', '48000', '-c', '2', '-b', '24', file('tune.wav'), 'synth', '3', 'sine', '440']);
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', file('tune.flac'), 'synth', '2', 'sine', '440']);
    const project = file('music.pvs');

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
