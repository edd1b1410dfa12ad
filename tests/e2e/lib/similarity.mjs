// How much a rendered drawing looks like a reference picture of it, for pictures drawn by other programs:
// fonts, anti-aliasing and line ends differ a little, so pixels are not compared one for one.
//
// The measure ("ink similarity"): both pictures are blurred by a 5 x 5 box (so that a line a pixel or two
// off still meets its counterpart) and cut into 16 x 16 tiles. A tile counts when either picture has ink in it
// (some pixel darker or more coloured than the paper, by more than a tenth of the range). Each such tile
// scores 1 - min(1, d / 0.25), d being the mean absolute difference of the blurred red, green and blue
// values (0..1) between the tile and the same tile of the other picture moved by up to 6 pixels either way
// (the best of those moves: text set by another font engine lands a few pixels off); the score is the mean
// over the counted tiles. White paper shared by both
// counts for nothing, so a missing shape, text or picture lowers the score by the share of the drawing's
// tiles it covered, wherever it was.
import { decodePng } from './png.mjs';

const TILE = 16;
const BLUR = 2;  // box radius
const INK = 0.1;
const SHIFTS = [-6, -4, -2, 0, 2, 4, 6];
const FULL_DIFFERENCE = 0.25;

/** {width, height, rgb: Float32Array of 3 values a pixel in 0..1} of a PNG's bytes, flattened on white. */
export function readPicture(bytes) {
    const png = decodePng(bytes);
    const rgb = new Float32Array(png.width * png.height * 3);
    for (let i = 0; i < png.width * png.height; i++) {
        const a = png.rgba[4 * i + 3] / 255;
        for (let c = 0; c < 3; c++) rgb[3 * i + c] = (png.rgba[4 * i + c] / 255) * a + (1 - a);
    }
    return { width: png.width, height: png.height, rgb };
}

/** The width x height part of a picture from (left, top), the top-left part by default (white where the
 * picture is smaller). */
export function crop(pic, width, height, left = 0, top = 0) {
    const rgb = new Float32Array(width * height * 3).fill(1);
    for (let y = 0; y < Math.min(height, pic.height - top); y++) {
        for (let x = 0; x < Math.min(width, pic.width - left); x++) {
            for (let c = 0; c < 3; c++) rgb[3 * (y * width + x) + c] = pic.rgb[3 * ((y + top) * pic.width + x + left) + c];
        }
    }
    return { width, height, rgb };
}

function blur(pic) {
    const { width, height } = pic;
    const pass = (src, dx, dy) => {
        const out = new Float32Array(src.length);
        for (let y = 0; y < height; y++) {
            for (let x = 0; x < width; x++) {
                for (let c = 0; c < 3; c++) {
                    let sum = 0, n = 0;
                    for (let k = -BLUR; k <= BLUR; k++) {
                        const xx = x + k * dx, yy = y + k * dy;
                        if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
                        sum += src[3 * (yy * width + xx) + c];
                        n++;
                    }
                    out[3 * (y * width + x) + c] = sum / n;
                }
            }
        }
        return out;
    };
    return pass(pass(pic.rgb, 1, 0), 0, 1);
}

function inky(rgb, i) {
    const r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    const dark = 1 - (r + g + b) / 3;
    const colour = Math.max(r, g, b) - Math.min(r, g, b);
    return Math.max(dark, colour) > INK;
}

/** The ink similarity (0..1) of two pictures of the same size; see the top of this file. */
export function inkSimilarity(a, b) {
    if (a.width !== b.width || a.height !== b.height) throw new Error('pictures of different sizes');
    const { width, height } = a;
    const A = blur(a), B = blur(b);
    let total = 0, tiles = 0;
    for (let ty = 0; ty < height; ty += TILE) {
        for (let tx = 0; tx < width; tx += TILE) {
            let inked = false;
            for (let y = ty; y < Math.min(ty + TILE, height) && !inked; y++) {
                for (let x = tx; x < Math.min(tx + TILE, width); x++) {
                    const i = 3 * (y * width + x);
                    if (inky(a.rgb, i) || inky(b.rgb, i)) {
                        inked = true;
                        break;
                    }
                }
            }
            if (!inked) continue;
            let best = Infinity;
            for (const dy of SHIFTS) {
                for (const dx of SHIFTS) {
                    let diff = 0, n = 0;
                    for (let y = ty; y < Math.min(ty + TILE, height); y++) {
                        const yy = Math.min(Math.max(y + dy, 0), height - 1);
                        for (let x = tx; x < Math.min(tx + TILE, width); x++) {
                            const xx = Math.min(Math.max(x + dx, 0), width - 1);
                            const i = 3 * (y * width + x), j = 3 * (yy * width + xx);
                            diff += Math.abs(A[i] - B[j]) + Math.abs(A[i + 1] - B[j + 1]) + Math.abs(A[i + 2] - B[j + 2]);
                            n += 3;
                        }
                    }
                    best = Math.min(best, diff / n);
                }
            }
            tiles++;
            total += 1 - Math.min(1, best / FULL_DIFFERENCE);
        }
    }
    return tiles ? total / tiles : 1;
}
