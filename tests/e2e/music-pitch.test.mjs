// Music of every common kind in a published show: a 20 s tone of 440 Hz as WAV at rates the movie cannot
// be told (48, 16 and 96 kHz), as 24-bit, float and six-channel WAV, as FLAC and Ogg. The movie's sound lasts
// 20 s, and Ruffle, recorded from the page, plays it at 440 Hz.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const pictavo = path.join(bin, 'pictavo');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-music-pitch-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});
const file = (name) => path.join(dir, name);
const settings = file('settings.ini');
writeFileSync(settings, '[Options]\r\nWidth=160\r\nHeight=120\r\nSlideDuration=10\r\n');
const quiet = { stdio: ['ignore', 'ignore', 'pipe'] };

function run(args) {
    const r = spawnSync(pictavo, args, { encoding: 'utf8', env: { ...process.env, PICTAVO_SETTINGS: settings } });
    assert.equal(r.status, 0, `pictavo ${args.join(' ')}\n${r.stderr}`);
}

/** The movie of a show of one photo with the music, published as SWF. */
function publishWith(music, name) {
    const project = file(`${name}.pvs`);
    // three photos of 10 s outlast the song, so that the whole song is in the movie: music ends with its show
    run(['new', project, file('photo.jpg'), file('photo.jpg'), file('photo.jpg'), '--music', music, '--force']);
    run(['publish', project, '--type', 'swf', '--out', file('out'), '--name', name]);
    return file(`out/${name}.swf`);
}

/**
 * The frequency of the recorded samples: the median over short windows of sound of the rising zero crossings
 * per second, so that a moment the player's output falls behind (a gap in the recording) spoils one window only.
 */
function frequency({ rate, samples }, window = 2048) {
    const found = [];
    for (let at = 0; at + window <= samples.length; at += window) {
        let first = -1;
        let last = -1;
        let crossings = 0;
        let energy = 0;
        for (let i = at + 1; i < at + window; i++) {
            energy += samples[i] ** 2;
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                if (crossings++ === 0) first = i;
                last = i;
            }
        }
        if (Math.sqrt(energy / window) > 0.05 && crossings > 2) found.push(((crossings - 1) * rate) / (last - first));
    }
    found.sort((x, y) => x - y);
    return { hz: found.length ? found[found.length >> 1] : 0, windows: found.length };
}

execFileSync('convert', ['-size', '160x120', 'xc:teal', file('photo.jpg')]);
const tone = (name, options) => {
    execFileSync('sox', ['-n', ...options, file(name), 'synth', '20', 'sine', '440', 'gain', '-3'], quiet);
    return file(name);
};
const cases = [
    ['WAV 48 kHz', () => tone('t48.wav', ['-r', '48000', '-c', '2', '-b', '16'])],
    ['WAV 16 kHz', () => tone('t16.wav', ['-r', '16000', '-c', '1', '-b', '16'])],
    ['WAV 96 kHz 24-bit', () => tone('t96.wav', ['-r', '96000', '-c', '2', '-b', '24'])],
    ['WAV float', () => tone('tf.wav', ['-r', '44100', '-c', '2', '-e', 'floating-point', '-b', '32'])],
    ['WAV 6 channels', () => tone('t6.wav', ['-r', '48000', '-c', '6', '-b', '16'])],
    ['FLAC', () => tone('t.flac', ['-r', '48000', '-c', '2', '-b', '16'])],
    ['Ogg Vorbis', () => {
        execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=20',
            '-ac', '2', '-c:a', 'libvorbis', file('t.ogg')], quiet);
        return file('t.ogg');
    }],
];

for (const [name, make] of cases) {
    test(`${name}: the movie's sound lasts 20 s and Ruffle plays it at 440 Hz`, async () => {
        const swf = publishWith(make(), name.replace(/\W+/g, '-'));
        const define = summarizeSwfFile(swf).tags.find((t) => t.code === 14);
        assert.ok(define, 'a DefineSound tag');
        const rate = { 5500: 5512.5, 11000: 11025, 22000: 22050, 44000: 44100 }[define.soundRate];
        const seconds = define.sampleCount / rate;
        console.log(`${name}: ${define.sampleCount} samples at ${rate} Hz, ${seconds.toFixed(4)} s`);
        assert.ok(Math.abs(seconds - 20) <= 0.05, `${define.sampleCount} samples at ${define.soundRate}: ${seconds} s`);

        await withMovie(swf, { width: 160, height: 120, recordAudio: true }, async (m) => {
            let recorded = { rate: 0, samples: [] };
            await m.eventually(async () => {
                recorded = await m.recordedAudio();
                const start = recorded.samples.findIndex((v) => Math.abs(v) > 0.05);
                return start >= 0 && recorded.samples.length - start > recorded.rate;
            }, 30_000);
            const { hz, windows } = frequency(recorded);
            console.log(`${name}: ${hz.toFixed(1)} Hz, the median of ${windows} windows of sound recorded at ${recorded.rate} Hz`);
            assert.ok(windows >= 10, `${windows} windows of sound recorded`);
            assert.ok(Math.abs(hz - 440) <= 440 * 0.02, `${name} plays at ${hz.toFixed(1)} Hz`);
            assert.deepEqual(m.errors(), []);
        });
    });
}
