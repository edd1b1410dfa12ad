// Shapes drawn with every path operation of the shape builder, with solid, gradient and bitmap fills, line
// styles and dashed outlines: Ruffle shows each figure's colours inside it, on its outline and nothing beside
// it, and swf-parser reads every tag.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-shapes-'));
after(async () => {
    await closeRuffle();
    if (!process.env.PICTAVO_KEEP) rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const file = execFileSync(path.join(build, 'tests', 'e2e_shapes'), [dir], { encoding: 'utf8' }).trim();
const expected = JSON.parse(readFileSync(path.join(dir, 'shapes.json'), 'utf8'));

test('swf-parser reads every tag of the shapes movie', () => {
    const s = summarizeSwfFile(file);
    assert.equal(s.version, expected.version);
    assert.equal(s.fileLength, s.actualLength);
    for (const t of s.tags) {
        if (t.code !== 0) assert.equal(t.parsed, true, `${t.name} at ${t.offset} did not decode`);
    }
    const shapes = s.tags.filter((t) => [22, 32].includes(t.code));
    assert.equal(shapes.length, 26);
    // Only the clear gradient and the half-transparent circle need RGBA colours.
    assert.equal(shapes.filter((t) => t.code === 32).length, 2);
    // The bitmap is defined before the first shape that fills with it.
    const bitmap = s.tags.findIndex((t) => t.code === 20);
    assert.ok(bitmap >= 0 && bitmap < s.tags.findIndex((t) => t.code === 22 && t.characterId > s.tags[bitmap].characterId));
    assert.equal(s.tags.filter((t) => t.code === 26).length, 26);
});

test('Ruffle shows every figure where it is drawn and nothing beside it', async () => {
    await withMovie(file, { width: expected.width, height: expected.height }, async (m) => {
        const wrong = await m.lookUntilRight(async () => {
            const pixels = await m.pixels(expected.points.map(({ x, y }) => [x, y]));
            const wrong = [];
            pixels.forEach((p, i) => {
                const { what, x, y, rgb, tolerance } = expected.points[i];
                const got = m.rgb(p);
                if (Math.max(...got.map((v, k) => Math.abs(v - rgb[k]))) > tolerance) {
                    wrong.push(`${what} at ${x},${y}: expected ${rgb}, got ${got}`);
                }
            });
            return wrong;
        });
        await m.screenshot(path.join(dir, 'shapes.png'));
        assert.deepEqual(wrong, []);
        assert.deepEqual(m.errors(), []);
    });
});
