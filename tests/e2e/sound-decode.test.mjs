// Streaming sound read back by independent readers: swf-parser reads the tags, and ffmpeg decodes the
// SoundStreamHead2 and SoundStreamBlock tags of a movie. A PCM WAV encoded as 4-bit SWF ADPCM decodes close to its source; an MP3 copied frame for
// frame decodes to exactly the samples ffmpeg decodes from the MP3 file itself.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-sound-decode-'));
after(() => rmSync(dir, { recursive: true, force: true }));

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const quiet = { stdio: ['ignore', 'ignore', 'pipe'] };
const file = (name) => path.join(dir, name);

/** A WAV made by sox: a chord with a slow tremolo, so that the level changes as in music. */
function makeWav(name, { rate, channels, bits, seconds = 3 }) {
    execFileSync('sox', ['-n', '-r', rate, '-c', channels, '-b', bits, file(name), 'synth', seconds,
        'sine', '220', 'sine', '330', 'sine', '554', 'tremolo', '3', '60', 'gain', '-4'], quiet);
    return file(name);
}

/** The streaming-sound movie of a sound file, checked by swf-parser: the head first, one block per frame. */
function streamMovie(source, format) {
    const swf = source.replace(/\.\w+$/, '.swf');
    execFileSync(path.join(build, 'tests', 'e2e_sounds'), ['stream', source, swf], quiet);
    const s = summarizeSwfFile(swf);
    assert.ok(s.tags.every((t) => t.code === 0 || t.parsed), `${swf}: every tag decodes`);
    assert.equal(s.tags[0].code, 45, `${swf}: SoundStreamHead2 first`);
    assert.equal(s.tags[0].streamFormat, format, swf);
    const frames = s.tags.filter((t) => t.code === 19 || t.code === 1).map((t) => t.code);
    assert.deepEqual(frames, Array.from({ length: s.frameCount }, () => [19, 1]).flat(), swf);
    return swf;
}

/** Interleaved 16-bit samples of the first audio stream of a file, as ffmpeg decodes it. */
function decode(input, inputOptions = []) {
    const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', ...inputOptions, '-i', input,
        '-map', '0:a:0', '-f', 's16le', '-acodec', 'pcm_s16le', '-'], { maxBuffer: 1 << 28 });
    return new Int16Array(raw.buffer, raw.byteOffset, raw.length >> 1);
}

/** The 16-bit samples of a WAV file as they are (8-bit samples centred and widened), read by sox. */
function wavSamples(wav) {
    const raw = execFileSync('sox', [wav, '-t', 's16', '-'], { maxBuffer: 1 << 28 });
    return new Int16Array(raw.buffer, raw.byteOffset, raw.length >> 1);
}

function probe(input) {
    const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_streams', '-show_packets',
        '-read_intervals', '%+#1', '-of', 'json', input], { encoding: 'utf8' });
    return JSON.parse(out);
}

function snrDb(source, decoded) {
    let signal = 0;
    let noise = 0;
    for (let i = 0; i < source.length; i++) {
        signal += source[i] ** 2;
        noise += (source[i] - decoded[i]) ** 2;
    }
    return 10 * Math.log10(signal / noise);
}

const wavCases = [
    { name: '44.1 kHz stereo 16-bit', rate: 44100, channels: 2, bits: 16 },
    { name: '22.05 kHz mono 16-bit', rate: 22050, channels: 1, bits: 16 },
    { name: '11.025 kHz mono 8-bit', rate: 11025, channels: 1, bits: 8 },
];

test('a PCM WAV streamed as 4-bit ADPCM decodes with ffmpeg to its source, SNR at least 25 dB', () => {
    const results = [];
    for (const c of wavCases) {
        const wav = makeWav(`${c.rate}-${c.channels}-${c.bits}.wav`, c);
        const swf = streamMovie(wav, 1);
        const stream = probe(swf).streams[0];
        assert.equal(stream.codec_name, 'adpcm_swf', c.name);
        assert.equal(Number(stream.sample_rate), c.rate, c.name);
        assert.equal(stream.channels, c.channels, c.name);

        const source = wavSamples(wav);
        const decoded = decode(swf);
        // The movie's last frame starts the looping sound again.
        assert.ok(decoded.length >= source.length, `${c.name}: ${decoded.length} samples decoded of ${source.length}`);
        const snr = snrDb(source, decoded.subarray(0, source.length));
        results.push(`${c.name}: ${snr.toFixed(1)} dB`);
        assert.ok(snr >= 25, `${c.name}: SNR ${snr.toFixed(1)} dB`);
    }
    console.log(`ADPCM SNR: ${results.join(', ')}`);
});

const mp3Cases = [
    { name: '44.1 kHz stereo, 128 kbit/s', rate: 44100, channels: 2, lame: ['-b', '128'] },
    { name: '22.05 kHz mono, VBR', rate: 22050, channels: 1, lame: ['-V', '4'] },
];

// ffmpeg drops the encoder's and its own decoder's delay from the start of an MP3 file, as the LAME tag of
// the file tells it (the first packet's skip samples); SWF streaming sound has no such tag, the VBR
// information frame is not streamed, and the decoded stream keeps those samples. Past them, the two decode
// to the same samples.
test('an MP3 streamed frame for frame decodes with ffmpeg to the MP3 file\'s own samples', () => {
    for (const c of mp3Cases) {
        const wav = makeWav(`mp3-${c.rate}-${c.channels}.wav`, { ...c, bits: 16 });
        const mp3 = file(`${c.rate}-${c.channels}.mp3`);
        execFileSync('lame', ['-S', ...c.lame, wav, mp3], quiet);
        const swf = streamMovie(mp3, 2);
        const stream = probe(swf).streams[0];
        assert.equal(stream.codec_name, 'mp3', c.name);
        assert.equal(stream.channels, c.channels, c.name);

        const own = decode(mp3);
        const skip = Number(probe(mp3).packets[0].side_data_list?.find((d) => d.skip_samples)?.skip_samples ?? 0);
        assert.ok(skip > 0 && skip < 2304, `${c.name}: the file's decoder delay ${skip}`);
        const offset = skip * c.channels;
        const streamed = decode(swf);
        assert.ok(streamed.length >= own.length + offset, `${c.name}: ${streamed.length} samples decoded`);
        let differing = 0;
        for (let i = 0; i < own.length; i++) if (streamed[offset + i] !== own[i]) differing++;
        assert.equal(differing, 0, `${c.name}: samples differing after the ${skip} samples of delay`);
        // Without the trimming, the file decodes to the stream's samples from the first one on.
        const untrimmed = decode(mp3, ['-flags2', '+skip_manual']);
        assert.deepEqual(streamed.subarray(0, untrimmed.length), untrimmed, c.name);
    }
});
