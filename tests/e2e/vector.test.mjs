// Metafile slides against pictures we did not make: every drawing of ../shared/corpus/metafiles is made into a
// movie with `pictavo vector`, read back by swf-parser, played in Ruffle, and compared with the picture
// another program drew of it (ref/<file>.png, fitted into 640 x 480). The picture output of the same command
// (the QPainter output of the same record walker) meets the same bar.
//
// The measure is the ink similarity of lib/similarity.mjs. Threshold 0.80: the renders of this program score
// from 0.83 to 0.98 against the references, whose own differences account for the lower scores (LibreOffice
// draws the test chart's hatched and pattern brushes as black squares and its dashed pens solid; other fonts
// stand in for Tahoma and Symbol). A drawing with its texts, pictures or main shapes left out falls well
// below its full score (third test), by 0.05 for the diagram's small texts to 0.9 for the burst without its
// polygon; most fall below the threshold.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { allTags, summarizeSwfFile } from './lib/swfparse.mjs';
import { crop, inkSimilarity, readPicture } from './lib/similarity.mjs';
import { withoutRecords } from './lib/metafile.mjs';

const THRESHOLD = 0.8;
const CORPUS = path.resolve('../shared/corpus/metafiles');
const bin = process.env.PICTAVO_BIN_DIR ?? 'build/bin';
const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-vector-'));
const keep = process.env.PICTAVO_KEEP_PICTURES;  // a folder to keep the pictures in, for a person to look at
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const drawings = readdirSync(path.join(CORPUS, 'files')).sort();
// LibreOffice, which drew the icon's reference, paints the clear surround of its ALPHABLEND bitmap (32-bit
// pixels whose header gives colour masks and leaves the alpha byte to them) black, where the format and
// other programs leave it clear: in that box the reference's black is taken as the paper it covers.
const CLEAR_BOXES = { 'poi_excel_win_icon_alphablend.emf': { left: 0.327, top: 0, right: 0.661, bottom: 0.45 } };
function reference(name) {
    const pic = readPicture(readFileSync(path.join(CORPUS, 'ref', `${name}.png`)));
    const box = CLEAR_BOXES[name];
    if (box) {
        for (let y = Math.floor(box.top * pic.height); y < box.bottom * pic.height; y++) {
            for (let x = Math.floor(box.left * pic.width); x < box.right * pic.width; x++) {
                const i = 3 * (y * pic.width + x);
                if (Math.max(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]) < 0.08) pic.rgb.fill(1, i, i + 3);
            }
        }
    }
    return pic;
}
const pictavo = (...args) => execFileSync(path.join(bin, 'pictavo'), args, { stdio: ['ignore', 'pipe', 'pipe'] });
const score = (ref, bytes) => inkSimilarity(ref, crop(readPicture(bytes), ref.width, ref.height));
const scores = { movie: {}, picture: {} };

// Looks at the player until it shows `ref` (a busy player draws a large drawing's first frame late) or the
// time is up: the best look, its score and when it was taken.
async function lookFor(m, ref, timeoutMs = 15_000) {
    const deadline = Date.now() + timeoutMs;
    let best = { score: -1 };
    do {
        const shot = await m.screenshot();
        const seen = { shot, score: score(ref, shot), at: Date.now() };
        if (seen.score > best.score) best = seen;
        if (seen.score >= THRESHOLD) break;
        await m.waitMs(100);
    } while (Date.now() < deadline);
    return best;
}

function picture(file, name) {
    const out = path.join(dir, `${name}.png`);
    pictavo('vector', file, '--out', out, '--size', '640x480');
    const bytes = readFileSync(out);
    if (keep) writeFileSync(path.join(keep, `${name}.picture.png`), bytes);
    return bytes;
}

test('every corpus drawing made into a movie is read by swf-parser and looks like its reference in Ruffle', async () => {
    for (const name of drawings) {
        const movie = path.join(dir, `${name}.swf`);
        pictavo('vector', path.join(CORPUS, 'files', name), '--out', movie, '--size', '640x480');
        const tags = allTags(summarizeSwfFile(movie));
        assert.deepEqual(tags.filter((t) => t.parsed === false).map((t) => t.name ?? t.code), [], `${name}: swf-parser reads every tag`);
        assert.ok(tags.some((t) => [22, 32].includes(t.code)), `${name}: the drawing has shapes`);
        const ref = reference(name);
        await withMovie(movie, { width: 640, height: 480 }, async (m) => {
            const seen = await lookFor(m, ref);
            if (keep) writeFileSync(path.join(keep, `${name}.ruffle.png`), seen.shot);
            scores.movie[name] = seen.score;
            assert.deepEqual(m.errors(), [], `${name}: the player reports no problem`);
        });
    }
    console.log('ink similarity of the movies in Ruffle:', scores.movie);
    for (const [name, s] of Object.entries(scores.movie)) assert.ok(s >= THRESHOLD, `${name}: ${s.toFixed(3)} < ${THRESHOLD}`);
});

test('a movie of two drawings shows them in turn, each for its duration', async () => {
    const [first, second] = ['libwmf_clipart_van.wmf', 'emf2svg_burst_shape_world_transform.emf'];
    const movie = path.join(dir, 'two.swf');
    pictavo('vector', path.join(CORPUS, 'files', first), path.join(CORPUS, 'files', second), '--out', movie,
        '--size', '640x480', '--duration', '1.5');
    const summary = summarizeSwfFile(movie);
    const exports = allTags(summary).filter((t) => t.code === 56).flatMap((t) => (t.assets ?? t.exports ?? []).map((a) => a.name));
    await withMovie(movie, { width: 640, height: 480 }, async (m) => {
        const [a, b] = [reference(first), reference(second)];
        const one = await lookFor(m, a);
        assert.ok(one.score >= THRESHOLD, `the first drawing first: ${one.score.toFixed(3)}`);
        assert.ok(score(b, one.shot) < THRESHOLD, 'the second not with it');
        const two = await lookFor(m, b);
        assert.ok(two.score >= THRESHOLD, `then the second: ${two.score.toFixed(3)}`);
        assert.ok(score(a, two.shot) < THRESHOLD, 'the first gone');
        // A player that lags shows the second later, never sooner than the first's 1.5 s after the movie
        // was asked for.
        const after = two.at - m.requestedAt;
        assert.ok(after >= 1500, `the second shown ${after} ms after the movie was asked for`);
        assert.deepEqual(m.errors(), []);
    });
    if (exports.length) assert.deepEqual(exports, ['Slide0', 'Slide1']);
});

test('the picture output of every corpus drawing looks like its reference', () => {
    for (const name of drawings)
        scores.picture[name] = score(reference(name), picture(path.join(CORPUS, 'files', name), name));
    // The icon's surround is clear: the paper shows at the corners of its box.
    const icon = readPicture(picture(path.join(CORPUS, 'files', 'poi_excel_win_icon_alphablend.emf'), 'icon'));
    const box = CLEAR_BOXES['poi_excel_win_icon_alphablend.emf'];
    for (const [fx, fy] of [[box.left + 0.01, box.top + 0.01], [box.right - 0.01, box.top + 0.01]]) {
        const i = 3 * (Math.floor(fy * icon.height) * icon.width + Math.floor(fx * icon.width));
        assert.ok(Math.min(icon.rgb[i], icon.rgb[i + 1], icon.rgb[i + 2]) > 0.9, `the icon's surround at ${fx}, ${fy} is clear`);
    }
    console.log('ink similarity of the pictures:', scores.picture);
    for (const [name, s] of Object.entries(scores.picture)) assert.ok(s >= THRESHOLD, `${name}: ${s.toFixed(3)} < ${THRESHOLD}`);
});

test('the measure falls when a drawing loses its texts, its pictures or its shapes', () => {
    // EMF record types and WMF functions: texts, pictures, polygons.
    const TEXT = [84, 0x0a32], PICTURE = [81, 114], POLYGON = [86, 0x0324];
    const cut = {
        'poi_word_process_diagram.emf': TEXT,
        'emf2svg_office_3d_bar_chart_emfplus.emf': TEXT,
        'libwmf_metafile_companion_testchart.wmf': TEXT,
        'poi_ppt_equation_mathtype.wmf': TEXT,
        'gen_inkscape_image_clip.emf': PICTURE,
        'poi_excel_win_icon_alphablend.emf': PICTURE,
        'emf2svg_burst_shape_world_transform.emf': POLYGON,
        'libwmf_clipart_van.wmf': POLYGON,
    };
    const fallen = {};
    for (const [name, types] of Object.entries(cut)) {
        const full = scores.picture[name] ?? score(reference(name), picture(path.join(CORPUS, 'files', name), name));
        const file = path.join(dir, `cut-${name}`);
        writeFileSync(file, withoutRecords(readFileSync(path.join(CORPUS, 'files', name)), types));
        const less = score(reference(name), picture(file, `cut-${name}`));
        fallen[name] = `${full.toFixed(3)} -> ${less.toFixed(3)}`;
        assert.ok(less <= full - 0.04, `${name} without records ${types}: ${less.toFixed(3)}, whole ${full.toFixed(3)}`);
    }
    console.log('ink similarity, whole and cut:', fallen);
});
