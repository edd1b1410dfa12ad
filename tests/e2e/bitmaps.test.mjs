// One picture of every bitmap kind the image character writes, shown by Ruffle through bitmap-filled shapes:
// each block of each picture has its colour (alpha ones composited over the background), and swf-parser reads
// every tag.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-bitmaps-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const build = process.env.PICTAVO_BUILD_DIR ?? 'build';
const file = execFileSync(path.join(build, 'tests', 'e2e_bitmaps'), [dir], { encoding: 'utf8' }).trim();
const expected = JSON.parse(readFileSync(path.join(dir, 'bitmaps.json'), 'utf8'));

test('swf-parser reads every tag of the bitmap movie', () => {
    const s = summarizeSwfFile(file);
    assert.equal(s.version, expected.version);
    assert.equal(s.fileLength, s.actualLength);
    assert.deepEqual(s.tags.map((t) => t.code), expected.codes);
    for (const t of s.tags) {
        if (t.code === 0) continue;
        assert.equal(t.parsed, true, `${t.name} at ${t.offset} did not decode`);
        if ([20, 21, 35, 36].includes(t.code)) {
            assert.deepEqual([t.width, t.height], [64, 64], `${t.name} ${t.characterId}: size`);
        }
    }
});

test('Ruffle shows the colours of every bitmap kind', async () => {
    await withMovie(file, { width: expected.width, height: expected.height }, async (m) => {
        const wrong = await m.lookUntilRight(async () => {
            const pixels = await m.pixels(expected.points.map(({ x, y }) => [x, y]));
            const wrong = [];
            pixels.forEach((p, i) => {
                const { what, x, y, rgb } = expected.points[i];
                const got = m.rgb(p);
                if (Math.max(...got.map((v, k) => Math.abs(v - rgb[k]))) > 8) {
                    wrong.push(`${what} at ${x},${y}: expected ${rgb}, got ${got}`);
                }
            });
            return wrong;
        });
        await m.screenshot(path.join(dir, 'bitmaps.png'));
        assert.deepEqual(wrong, []);
        assert.deepEqual(m.errors(), []);
    });
});
