// Shows timed to their music, made as a user makes them (pictavo new --fit-music, --beats 4) and looked at
// where they play: the player's own clock in Ruffle (a probe in the movie traces when each photo stands half
// seen and when the show ends), the video's frames and sound (ffprobe, ffmpeg), and the movie's sounds read
// back by ffmpeg's SWF decoder.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, linkSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { inflateSync } from 'node:zlib';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-music-timing-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const file = (name) => path.join(dir, name);
const FPS = 25, FRAME = 1000 / FPS;
const settings = file('settings.ini');
writeFileSync(settings, `[Options]\r\nWidth=160\r\nHeight=120\r\nIsLoop=0\r\nFrameRate=${FPS}\r\nSlideDuration=2\r\nTransDuration=1\r\n`);
const env = { ...process.env, PICTAVO_SETTINGS: settings };
for (const name of ['DISPLAY', 'WAYLAND_DISPLAY']) delete env[name];

// A program folder whose catalogue holds one transition, so that every transition `pictavo new` draws is it:
// the program itself (linked, so that it finds that folder beside it) and the catalogue.
function programWith(name, effect, index) {
    const folder = file(`program-${name}`);
    mkdirSync(path.join(folder, 'Transitions'), { recursive: true });
    try {
        linkSync(path.join(bin, 'pictavo'), path.join(folder, 'pictavo'));
    } catch {
        copyFileSync(path.join(bin, 'pictavo'), path.join(folder, 'pictavo'));
        execFileSync('chmod', ['+x', path.join(folder, 'pictavo')]);
    }
    writeFileSync(path.join(folder, 'Transitions/transitions.ini'),
        `[Transitions]\r\nNum=1\r\n[Transition0]\r\nFileName=${effect}.bmp\r\nIndex=${index}\r\n`);
    return folder;
}
const CUT = programWith('cut', 'no transition', -1);
const FADE = programWith('fade', 'Fade in', 10);

// Seven photos, white and black by turns: a fade between two of them is a straight ramp of grey in the video,
// halfway at its middle.
const GREYS = [255, 0, 255, 0, 255, 0, 255];
const photos = GREYS.map((g, k) => {
    const name = file(`photo${k}.png`);
    execFileSync('convert', ['-size', '160x120', `xc:rgb(${g},${g},${g})`, name]);
    return name;
});

const sox = (...args) => execFileSync('sox', args, { stdio: ['ignore', 'ignore', 'pipe'] });

// 30 s of clicks at 120 beats a minute: a beat every 500 ms from 0.
function clickTrack() {
    const out = file('click.wav');
    sox('-n', '-r', '44100', '-c', '2', out, 'synth', '0.01', 'sine', '1000', 'gain', '-3', 'pad', '0', '0.49', 'repeat', '59');
    return out;
}

// 30 s of a drum loop at 120 beats a minute: bass drum on beats 1 and 3, snare on 2 and 4, hi-hat on every
// half beat, each with its own decay (made the same each time: sox -R).
function drumLoop() {
    const script = `
        sox -R -n -r 44100 -c 2 k.wav synth 0.25 sine 120-45 fade q 0.002 0.25 0.22 gain -2
        sox -R -n -r 44100 -c 2 s.wav synth 0.18 noise synth 0.18 sine mix 190 fade q 0.001 0.18 0.16 gain -6
        sox -R -n -r 44100 -c 2 h.wav synth 0.05 noise highpass 6000 fade q 0.001 0.05 0.045 gain -6
        sox -R -n -r 44100 -c 2 z.wav trim 0 2
        sox -R -m z.wav k.wav "|sox -R k.wav -p pad 1" "|sox -R s.wav -p pad 0.5" "|sox -R s.wav -p pad 1.5" \
            "|sox -R h.wav -p pad 0 0.2 repeat 7" bar.wav trim 0 2 norm -3
        sox -R bar.wav drums.wav repeat 14`;
    execFileSync('sh', ['-ec', script], { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
    return file('drums.wav');
}

function pictavo(program, args) {
    return execFileSync(path.join(program, 'pictavo'), args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// A new project of the seven photos and the music, timed as `timing` asks.
function newProject(name, program, music, ...timing) {
    const project = file(`${name}.pvs`);
    pictavo(program, ['new', project, ...photos, '--music', ...music, ...timing, '--force']);
    return project;
}

function publish(name, program, project, type) {
    const out = file(`out-${name}`);
    pictavo(program, ['publish', project, '--type', type, '--out', out, '--name', name]);
    return path.join(out, `${name}.${type === 'mp4' ? 'mp4' : 'swf'}`);
}

// The movie with the probe of e2e_music_show.
function probedMovie(name, program, project) {
    const out = file(`${name}-probed.swf`);
    execFileSync(path.join(build, 'tests/e2e_music_show'), [project, program, out], { env });
    return out;
}

// What the probe traced in Ruffle until the show ended: {shown: [clock of photo 2, 3, ...], end}.
async function playInRuffle(movie, showMs) {
    return withMovie(movie, { width: 160, height: 120 }, async (m) => {
        const ended = () => m.traces().find((t) => t.startsWith('end '));
        assert.ok(await m.eventually(ended, showMs * 4 + 30_000), `the show ended: ${m.traces()}`);
        const shown = new Map(m.traces().filter((t) => t.startsWith('shown ')).map((t) => t.split(' ').slice(1)));
        assert.deepEqual(m.errors(), []);
        return {
            shown: GREYS.slice(1).map((_, k) => Number(shown.get(`Slide${k + 2}`))),
            end: Number(ended().split(' ')[1]),
        };
    });
}

// The show's length as the project holds it: its photos' and transitions' times.
function projectLength(project) {
    const text = readFileSync(project, 'latin1');
    let total = 0;
    for (const section of text.split(/\r\n(?=\[)/).filter((s) => /^\[Slide\d+\]/.test(s))) {
        const key = (k) => (new RegExp(`\\r\\n${k}=(.*)`).exec(section) ?? [])[1];
        const ms = Number(key('DurationMs') ?? 0) || Number(key('Duration')) * 1000;
        if (key('IsSlide') === '1' || !/no transition\.bmp$/i.test(key('FileName'))) total += ms;
    }
    return total;
}

// When each later photo first shows in the video, in ms: the first frame whose middle leaves the grey of the
// photo before (a cut's frame, a fade's first step); and the video's length.
function videoChanges(video) {
    const times = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries', 'frame=pts_time', '-of', 'csv=p=0', video], { encoding: 'utf8' })
        .trim().split('\n').map((t) => Number(t) * 1000);
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', video, '-vf', 'scale=16:12', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 28 });
    const frameBytes = 16 * 12;
    times.length = Math.min(times.length, raw.length / frameBytes);
    const centre = (f) => raw[f * frameBytes + 6 * 16 + 8];
    const near = (f, grey) => f >= times.length || Math.abs(centre(f) - grey) <= 6;
    const changes = [];
    let f = 0;
    for (let k = 1; k < GREYS.length; k++) {
        while (f < times.length && near(f, GREYS[k - 1])) f++;
        changes.push(times[f]);
        while (f < times.length && !near(f, GREYS[k])) f++;
    }
    const duration = Number(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries', 'stream=duration', '-of', 'csv=p=0', video], { encoding: 'utf8' }));
    return { changes, duration: duration * 1000 };
}

// Every change lies within `tolerance` ms of a beat (every 500 ms), and one comes every four beats. The
// fades last 1 s, two beats: photos are whole on the beat, and so their fades begin and pass their middle on
// one.
function assertOnTheBeat(changes, tolerance, where) {
    for (const [k, t] of changes.entries()) {
        const beat = Math.round(t / 500) * 500;
        assert.ok(Math.abs(t - beat) <= tolerance, `${where}: photo ${k + 2} shows at ${t} ms, ${Math.abs(t - beat)} ms from the beat at ${beat} ms (all: ${changes})`);
        if (k > 0) assert.equal(Math.round((t - changes[k - 1]) / 500), 4, `${where}: every four beats (${changes})`);
    }
}

test('a show fitted to a 30 s song ends with it: in the project, the player and the video', async () => {
    const song = file('song30.wav');
    sox('-n', '-r', '44100', '-c', '2', song, 'synth', '30', 'sine', '440', 'gain', '-6');
    const project = newProject('fit', FADE, [song], '--fit-music');
    assert.equal(projectLength(project), 30000, 'the project');

    const video = videoChanges(publish('fit', FADE, project, 'mp4'));
    assert.ok(Math.abs(video.duration - 30000) <= FRAME, `the video lasts ${video.duration} ms`);

    const played = await playInRuffle(probedMovie('fit', FADE, project), 30000);
    assert.ok(Math.abs(played.end - 30000) <= FRAME, `the player's clock ends the show at ${played.end} ms`);
    console.log(`fit: project 30000 ms, video ${video.duration} ms, player ${played.end} ms`);
});

for (const [name, program, music] of [
    ['click track, cuts', CUT, clickTrack],
    ['drum loop, fades', FADE, drumLoop],
]) {
    test(`--beats 4 on a ${name}: every photo shows on the beat, in the video and the player`, async () => {
        const key = name.split(',')[0].replace(' ', '-');
        const project = newProject(key, program, [music()], '--beats', '4');
        const video = videoChanges(publish(key, program, project, 'mp4'));
        assertOnTheBeat(video.changes, FRAME, 'the video');
        const played = await playInRuffle(probedMovie(key, program, project), projectLength(project));
        assertOnTheBeat(played.shown, 2 * FRAME, 'the player');
        console.log(`${name}: video ${video.changes.join(' ')}; player ${played.shown.join(' ')}`);
    });
}

// The samples of an audio stream as mono floats at 44100 Hz.
function decodeAudio(input, stream = 'a:0') {
    const pcm = execFileSync('ffmpeg', ['-v', 'error', '-i', input, '-map', `0:${stream}`, '-f', 'f32le', '-ac', '1', '-ar', '44100', '-'], { maxBuffer: 1 << 28 });
    return new Float32Array(pcm.buffer, pcm.byteOffset, pcm.length / 4);
}

// The level of a tone (Hz) or of everything (0) over 20 ms from `at` seconds.
function level(samples, at, hz = 0) {
    const from = Math.round(at * 44100), n = 882;
    let re = 0, im = 0, sum = 0;
    for (let i = from; i < from + n && i < samples.length; i++) {
        const phase = 2 * Math.PI * hz * i / 44100;
        re += samples[i] * Math.cos(phase);
        im += samples[i] * Math.sin(phase);
        sum += samples[i] * samples[i];
    }
    return hz > 0 ? 2 * Math.hypot(re, im) / n / Math.SQRT2 : Math.sqrt(sum / n);
}

// The movie's script, out of its compressed body.
function movieScript(movie) {
    const bytes = readFileSync(movie);
    return inflateSync(bytes.subarray(8)).toString('latin1');
}

// The first song fades out and the second in over the 2 s from `from`, with no gap and no click.
function assertCrossfade(samples, from, where) {
    const steady = level(samples, from - 1);
    assert.ok(steady > 0.1, `${where}: the music plays (${steady})`);
    assert.ok(level(samples, 0) < steady / 4, `${where}: it fades in at the start`);
    for (let at = from - 0.1; at < from + 2.1; at += 0.02)
        assert.ok(level(samples, at) > steady / 2, `${where}: at ${at.toFixed(2)} s the level ${level(samples, at)} against ${steady}`);
    assert.ok(level(samples, from + 0.3, 440) > 2 * level(samples, from + 0.3, 660), `${where}: the first song leads at first`);
    assert.ok(Math.abs(level(samples, from + 0.99, 440) - level(samples, from + 0.99, 660)) < steady * 0.2, `${where}: even halfway`);
    assert.ok(level(samples, from + 1.7, 660) > 2 * level(samples, from + 1.7, 440), `${where}: the second song leads at the end`);
}

test('two songs crossfade over 2 s: in the video and in the movie read back by ffmpeg', () => {
    const a = file('a440.wav'), b = file('b660.wav');
    sox('-n', '-r', '44100', '-c', '2', a, 'synth', '6', 'sine', '440', 'gain', '-6');
    sox('-n', '-r', '44100', '-c', '2', b, 'synth', '6', 'sine', '660', 'gain', '-6');
    const project = newProject('crossfade', FADE, [a, b]);
    assert.match(readFileSync(project, 'latin1'), /\r\nMusicCrossfade=2\r\n/);

    assertCrossfade(decodeAudio(publish('crossfade', FADE, project, 'mp4')), 4, 'the video');

    // Each song is a sound of its own, carrying its fades; the player starts the second 2 s before the first
    // ends, as the script says.
    const movie = publish('crossfade', FADE, project, 'swf');
    assert.match(movieScript(movie), /<Sound1><Action start="4000" duration="6000" fadein="2000"\/><\/Sound1>/);
    const first = decodeAudio(movie, 'a:0'), second = decodeAudio(movie, 'a:1');
    const mixed = new Float32Array(10 * 44100);
    first.forEach((v, i) => { mixed[i] += v; });
    second.forEach((v, i) => { if (4 * 44100 + i < mixed.length) mixed[4 * 44100 + i] += v; });
    assertCrossfade(mixed, 4, 'the movie');
});

test('a song longer than the show fades out over its last 2 s, in the movie as in the video', () => {
    const song = file('long440.wav');
    sox('-n', '-r', '44100', '-c', '2', song, 'synth', '20', 'sine', '440', 'gain', '-6');
    const project = file('short.pvs');
    pictavo(FADE, ['new', project, photos[0], photos[1], '--music', song, '--force']);  // 2 + 1 + 2 s
    const script = movieScript(publish('short', FADE, project, 'swf'));
    assert.match(script, /<Sound0><Action start="0" duration="5000" fadein="2000" fadeout="2000"\/><\/Sound0>/);
    const movie = decodeAudio(file('out-short/short.swf'));
    const video = decodeAudio(publish('short', FADE, project, 'mp4'));
    const steady = level(movie, 2);
    assert.ok(steady > 0.1);
    // full until 3 s, then an equal-power fade to nothing at 5 s
    for (const at of [2.5, 3.5, 4, 4.5, 4.97]) {
        const expected = at <= 3 ? steady : steady * Math.sin(Math.PI / 2 * (5 - at) / 2);
        assert.ok(Math.abs(level(movie, at) - expected) < steady * 0.1, `the movie at ${at} s: ${level(movie, at)}, not ${expected}`);
        assert.ok(Math.abs(level(video, at) - expected) < steady * 0.12, `the video at ${at} s: ${level(video, at)}, not ${expected}`);
    }
});
