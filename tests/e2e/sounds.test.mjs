// A movie with an MP3 event sound (DefineSound, exported, started by StartSound) and an ADPCM streaming sound:
// swf-parser reads the sound tags with the fields they were written with, and Ruffle plays the movie to its
// last frame without errors, knowing the event sound's length.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-sounds-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const source = path.join(dir, 'source.wav');
const mp3 = path.join(dir, 'music.mp3');
const wav = path.join(dir, 'stream.wav');
const quiet = { stdio: 'ignore' };
execFileSync('sox', ['-n', '-r', '44100', '-c', '2', '-b', '16', source, 'synth', '1.5', 'sine', '440', 'sine', '660'], quiet);
execFileSync('lame', ['-S', '-b', '128', source, mp3], quiet);
execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', wav, 'synth', '2', 'sine', '330', 'gain', '-6'], quiet);

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
execFileSync(path.join(build, 'tests', 'e2e_sounds'), [dir, mp3, wav]);
const file = path.join(dir, 'sounds.swf');
const expected = JSON.parse(readFileSync(path.join(dir, 'sounds.json'), 'utf8'));

test('swf-parser reads the sound tags with their fields', () => {
    const s = summarizeSwfFile(file);
    assert.equal(s.version, expected.version);
    assert.equal(s.frameCount, expected.frameCount);
    assert.ok(s.tags.every((t) => t.code === 0 || t.parsed), 'every tag decodes');
    const codes = s.tags.map((t) => t.code);
    // SetBackgroundColor, then the stream head before every other tag.
    assert.deepEqual(codes.slice(0, 2), [9, 45]);
    const head = s.tags[1];
    assert.equal(head.streamFormat, 1); // ADPCM
    assert.equal(head.streamSoundRate, 44000); // swf-parser's name of the 44 kHz code
    assert.equal(head.streamSampleCount, expected.streamSampleCount);

    const define = s.tags.find((t) => t.code === 14);
    assert.ok(define, 'a DefineSound tag');
    assert.equal(define.characterId, expected.soundId);
    assert.equal(define.format, 2); // MP3
    assert.equal(define.soundRate, 44000);
    assert.equal(define.soundSize, 16);
    assert.equal(define.soundType, 1); // stereo
    assert.equal(define.sampleCount, expected.sampleCount);
    assert.ok(define.dataLength > 10000);
    const start = s.tags.find((t) => t.code === 15);
    assert.equal(start?.soundId, expected.soundId);
    assert.deepEqual(s.tags.find((t) => t.code === 56).assets, [{ id: expected.soundId, name: 'Music' }]);

    // One block in each frame, right before its ShowFrame.
    const frames = codes.filter((c) => c === 19 || c === 1);
    assert.deepEqual(frames, Array.from({ length: expected.frameCount }, () => [19, 1]).flat());
});

test('Ruffle plays the sounds to the last frame without errors', async () => {
    await withMovie(file, { width: 200, height: 100 }, async (m) => {
        const seconds = expected.frameCount / 12;
        for (let t = 0; t < 10_000 && !m.traces().includes('end'); t += 250) await m.at(seconds * 1000 + t);
        const traces = m.traces();
        assert.ok(traces.includes('end'), `the last frame was reached: ${traces}`);
        const duration = Number(traces[0]);
        const want = (expected.sampleCount / expected.sampleRate) * 1000;
        assert.ok(Math.abs(duration - want) < 100, `event sound duration ${duration} ms, expected about ${want}`);
        assert.deepEqual(m.errors(), []);
    });
});
