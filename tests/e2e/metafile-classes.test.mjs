// The drawings of the metafile kinds that other programs draw (tests/builder/MetafileClassDrawings.h, one for
// each kind of real file we once drew wrong), made into movies and pictures with `pictavo vector`: Ruffle and
// the picture show each drawing's colours where they must be, ink where texts must be, and symbol-font texts
// like the characters they stand for.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { readPicture } from './lib/similarity.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-classes-'));
const keep = process.env.PICTAVO_KEEP_PICTURES;  // a folder to keep the pictures in, for a person to look at
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const bin = process.env.PICTAVO_BIN_DIR ?? 'build/bin';
execFileSync(path.join(build, 'tests', 'e2e_metafile_classes'), [dir]);
const drawings = JSON.parse(readFileSync(path.join(dir, 'classes.json'), 'utf8'));
const pictavo = (...args) => execFileSync(path.join(bin, 'pictavo'), args, { stdio: ['ignore', 'pipe', 'pipe'] });

// The dark pixels of a box (fractions of the picture's size), row by row.
function ink(pic, x, y, w, h) {
    const out = [];
    const [x0, y0] = [Math.floor(x * pic.width), Math.floor(y * pic.height)];
    const [x1, y1] = [Math.min(pic.width, Math.floor((x + w) * pic.width)), Math.min(pic.height, Math.floor((y + h) * pic.height))];
    for (let py = y0; py < y1; py++) {
        for (let px = x0; px < x1; px++) {
            const i = 3 * (py * pic.width + px);
            out.push(0.299 * pic.rgb[i] + 0.587 * pic.rgb[i + 1] + 0.114 * pic.rgb[i + 2] < 0.5);
        }
    }
    return out;
}

// What is wrong with a picture of the drawing; empty when right.
function wrong(pic, drawing) {
    const out = [];
    for (const c of drawing.checks) {
        if (c.kind === 'colour') {
            const [px, py] = [Math.min(pic.width - 1, Math.floor(c.x * pic.width)), Math.min(pic.height - 1, Math.floor(c.y * pic.height))];
            const got = [0, 1, 2].map((k) => Math.round(pic.rgb[3 * (py * pic.width + px) + k] * 255));
            if (Math.max(...got.map((v, k) => Math.abs(v - c.rgb[k]))) > c.tolerance) out.push(`${c.what}: ${got}, not ${c.rgb}`);
        } else if (c.kind === 'ink') {
            if (!ink(pic, c.x, c.y, c.w, c.h).some(Boolean)) out.push(`${c.what}: no ink`);
        } else {
            const [a, b] = [ink(pic, c.x, c.y, c.w, c.h), ink(pic, c.x2, c.y2, c.w, c.h)];
            let [both, either] = [0, 0];
            a.forEach((v, i) => { both += v && b[i]; either += v || b[i]; });
            // Ruffle places glyphs on whole pixels its own way: the two texts overlap less than in the picture.
            if (!(either && both / either >= 0.5)) out.push(`${c.what}: the ink overlaps by ${(both / either).toFixed(2)}`);
        }
    }
    return out;
}

test('the picture of every drawing shows what it must where it must', () => {
    for (const d of drawings) {
        const out = path.join(dir, `${d.file}.png`);
        pictavo('vector', path.join(dir, d.file), '--out', out, '--size', `${d.width}x${d.height}`);
        if (keep) writeFileSync(path.join(keep, `${d.file}.picture.png`), readFileSync(out));
        assert.deepEqual(wrong(readPicture(readFileSync(out)), d), [], d.file);
    }
});

test('the movie of every drawing shows in Ruffle what it must where it must', async () => {
    for (const d of drawings) {
        const movie = path.join(dir, `${d.file}.swf`);
        pictavo('vector', path.join(dir, d.file), '--out', movie, '--size', `${d.width}x${d.height}`);
        await withMovie(movie, { width: d.width, height: d.height }, async (m) => {
            let shot;
            const left = await m.lookUntilRight(async () => wrong(readPicture(shot = await m.screenshot()), d));
            if (keep) writeFileSync(path.join(keep, `${d.file}.ruffle.png`), shot);
            assert.deepEqual(left, [], d.file);
            assert.deepEqual(m.errors(), [], `${d.file}: the player reports no problem`);
        });
    }
});
