// Drawings and CMYK photos in a project, as a user makes and publishes it with the pictavo command: the corpus
// drawings keep their dark lines and texts on white paper in the page (played by Ruffle) and in the video,
// whatever the stage's colour; a damaged drawing is named with the place of the damage; a CMYK photo without
// a profile keeps the colours viewers show. The measure of the drawings is the ink similarity of
// lib/similarity.mjs against the corpus's reference pictures, with the bar of vector.test.mjs.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { crop, inkSimilarity, readPicture } from './lib/similarity.mjs';

const THRESHOLD = 0.8;
const W = 640, H = 480;
const CORPUS = path.resolve('../shared/corpus/metafiles');
// A formula, a diagram and a chart: black texts and lines on the paper.
const DRAWINGS = ['poi_ppt_equation_mathtype.wmf', 'poi_word_process_diagram.emf', 'libwmf_metafile_companion_testchart.wmf'];
const bin = path.resolve(process.env.PICTAVO_BIN_DIR ?? 'build/bin');
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-drawings-'));
const settings = path.join(dir, 'settings.ini');
// The stage stays black, as by default: the drawings must bring their own paper.
writeFileSync(settings, `[Options]\r\nWidth=${W}\r\nHeight=${H}\r\nBackgroundColor=0\r\nNavigation=0\r\nPreloader=0\r\n`);
const keep = process.env.PICTAVO_KEEP_PICTURES;  // a folder to keep the pictures in, for a person to look at

after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

function pictavo(...args) {
    const r = spawnSync(path.join(bin, 'pictavo'), args, { encoding: 'utf8', env: { ...process.env, PICTAVO_SETTINGS: settings } });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

function published(name, pictures, type) {
    const project = path.join(dir, `${name}.pvs`);
    const made = pictavo('new', project, ...pictures, '--force');
    assert.equal(made.status, 0, made.stderr);
    const out = path.join(dir, `${name}-${type}`);
    const r = pictavo('publish', project, '--type', type, '--out', out);
    assert.equal(r.status, 0, r.stderr);
    return path.join(out, `${name}.${type === 'html' ? 'swf' : 'mp4'}`);
}

// The picture of the video at a time, as PNG bytes.
function videoFrame(video, seconds) {
    const png = path.join(dir, `frame-${path.basename(video)}.png`);
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', String(seconds), '-i', video, '-frames:v', '1', png]);
    return readFileSync(png);
}

// A drawing's working copy holds it fitted and centred on the stage: the reference's place there.
function score(ref, bytes) {
    const left = Math.round((W - ref.width) / 2), top = Math.round((H - ref.height) / 2);
    return inkSimilarity(ref, crop(readPicture(bytes), ref.width, ref.height, left, top));
}

test('the corpus drawings keep their lines and texts on white paper in the published page and video', async () => {
    const scores = { page: {}, video: {} };
    for (const name of DRAWINGS) {
        const ref = readPicture(readFileSync(path.join(CORPUS, 'ref', `${name}.png`)));
        const drawing = path.join(CORPUS, 'files', name);
        const base = name.replace(/\W/g, '_');
        await withMovie(published(base, [drawing], 'html'), { width: W, height: H }, async (m) => {
            let best = -1;
            for (const deadline = Date.now() + 15_000; best < THRESHOLD && Date.now() < deadline; await m.waitMs(100)) {
                const shot = await m.screenshot();
                const s = score(ref, shot);
                if (s > best) {
                    best = s;
                    if (keep) writeFileSync(path.join(keep, `${base}.page.png`), shot);
                }
            }
            scores.page[name] = best;
            assert.deepEqual(m.errors(), [], `${name}: the player reports no problem`);
        });
        const frame = videoFrame(published(base, [drawing], 'mp4'), 0.5);
        if (keep) writeFileSync(path.join(keep, `${base}.video.png`), frame);
        scores.video[name] = score(ref, frame);
    }
    console.log('ink similarity of the published drawings:', scores);
    for (const kind of ['page', 'video'])
        for (const [name, s] of Object.entries(scores[kind])) assert.ok(s >= THRESHOLD, `${kind} ${name}: ${s.toFixed(3)} < ${THRESHOLD}`);
});

test('a damaged drawing is named with the place of the damage, kept as far as it can be read, and new exits 1', () => {
    const whole = readFileSync(path.join(CORPUS, 'files', 'poi_word_process_diagram.emf'));
    // The records' offsets: each EMF record holds its size after its type.
    const starts = [];
    for (let at = 0; at + 8 <= whole.length; at += whole.readUInt32LE(at + 4)) starts.push(at);
    const zeroSize = Buffer.from(whole);
    zeroSize.writeUInt32LE(0, starts[5] + 4);
    const random = Buffer.concat([whole.subarray(0, starts[1]), Buffer.from(Array.from({ length: 400 }, (_, i) => (i * 97 + 13) % 251))]);
    const cases = [
        { name: 'cut.emf', bytes: whole.subarray(0, whole.length >> 1), where: /record \d+, at byte \d+, claims \d+ bytes/ },
        { name: 'zero.emf', bytes: zeroSize, where: new RegExp(`record 6, at byte ${starts[5]}, has a size of 0 bytes`) },
        { name: 'random.emf', bytes: random, where: new RegExp(`record 2, at byte ${starts[1]}, `) },
    ];
    for (const c of cases) {
        const file = path.join(dir, c.name);
        writeFileSync(file, c.bytes);
        const project = path.join(dir, `damaged-${c.name}.pvs`);
        const r = pictavo('new', project, file);
        assert.equal(r.status, 1, `${c.name}: ${r.stderr}`);
        assert.match(r.stderr, new RegExp(`Warning: The picture below is damaged: ${c.where.source}[^\\n]*\\. What could be read of it is kept in this project\\.\\n\\n${file.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\n`), `${c.name}: ${r.stderr}`);
        assert.match(readFileSync(project, 'latin1'), /SlideCount=1\r\n/, `${c.name}: the drawing is in the project`);
        for (const out of ['damaged.swf', 'damaged.png']) {
            const v = pictavo('vector', file, '--out', path.join(dir, out), '--size', '64x48');
            assert.equal(v.status, 1, `vector ${c.name} ${out}: ${v.stderr}`);
            assert.ok(v.stderr.includes(`Warning: the drawing ${file} is damaged: `), v.stderr);
            assert.match(v.stderr, c.where);
        }
    }
    const r = pictavo('new', path.join(dir, 'whole.pvs'), path.join(CORPUS, 'files', 'poi_word_process_diagram.emf'));
    assert.equal(r.status, 0, r.stderr);
    assert.doesNotMatch(r.stderr, /damaged/);
});

test('pictavo vector makes movies and PNG pictures only: any other name is wrong usage', () => {
    const drawing = path.join(CORPUS, 'files', 'libwmf_clipart_van.wmf');
    for (const out of ['picture.jpg', 'movie.SWF.txt', 'picture']) {
        const r = pictavo('vector', drawing, '--out', path.join(dir, out), '--size', '64x48');
        assert.equal(r.status, 2, `${out}: ${r.stderr}`);
        assert.match(r.stderr, /^pictavo: --out names a movie \(\.swf\) or a picture \(\.png\)[^\n]*\n\nUsage:/);
    }
    for (const out of ['movie.SWF', 'picture.PNG']) assert.equal(pictavo('vector', drawing, '--out', path.join(dir, out), '--size', '64x48').status, 0, out);
});

test('a CMYK photo without a profile keeps the colours image viewers show', async () => {
    const photo = path.join(dir, 'cmyk.jpg'), viewed = path.join(dir, 'cmyk-viewed.png');
    const colours = ['rgb(143,209,236)', 'rgb(255,0,0)', 'rgb(20,90,40)', 'rgb(250,200,60)'];
    execFileSync('convert', ['-size', `${W / 4}x${H}`, ...colours.map((c) => `xc:${c}`), '+append', '-colorspace', 'CMYK', '-strip', '-quality', '95', photo]);
    execFileSync('convert', [photo, '-colorspace', 'sRGB', `PNG24:${viewed}`]);
    const want = readPicture(readFileSync(viewed));
    const at = (pic, x, y) => [0, 1, 2].map((c) => Math.round(pic.rgb[3 * (y * pic.width + x) + c] * 255));
    const check = (what, bytes) => {
        const got = readPicture(bytes);
        for (let i = 0; i < colours.length; i++) {
            const x = Math.round((i + 0.5) * W / 4), y = H / 2;
            const [g, w] = [at(got, x, y), at(want, x, y)];
            assert.ok(g.every((v, c) => Math.abs(v - w[c]) <= 6), `${what}, ${colours[i]}: ${g} where viewers show ${w}`);
        }
    };
    await withMovie(published('cmyk', [photo], 'html'), { width: W, height: H }, async (m) => {
        await m.waitMs(1500);
        check('page', await m.screenshot());
    });
    check('video', videoFrame(published('cmyk', [photo], 'mp4'), 0.5));
});
