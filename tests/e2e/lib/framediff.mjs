// How far the renderer's frame of a show is from the player's screenshot of it, and how far it may be.
//
// Tolerance, per colour channel over the looked-at pixels (0..255): the mean difference at most MEAN_LIMIT
// and the 99th percentile at most P99_LIMIT. Both pictures come from the same JPEG photos; on this machine most
// stops agree exactly (both decoders give the same pixels, and a fade's alpha and colour offsets come out the
// same), and the largest differences measured are a mean of 1.33 and a 99th percentile of 33, both at the
// shutters' middle, whose ten antialiased strip edges cover each pixel by a share the two rasterisers round
// differently (a half-covered pixel of red over blue differs by up to about half of 255 per channel, on a few
// per cent of the stage). The limits leave half as much again for other machines' rounding, and no more: a
// wrong photo, place, colour or alpha moves the mean by tens, and one wrong mosaic tile (1 % of the stage)
// alone puts the 99th percentile at 255 and the mean up by nearly 2.
export const MEAN_LIMIT = 2;
export const P99_LIMIT = 48;

/** Mean and 99th percentile of the per-channel differences of two RGBA pictures `width` wide, over their
 * first `rows` rows. */
export function frameDifference(a, b, width, rows) {
    const diffs = new Uint32Array(256);
    let sum = 0, n = 0;
    for (let y = 0; y < rows; y++) {
        for (let x = 0; x < width; x++) {
            const i = (y * width + x) * 4;
            for (let c = 0; c < 3; c++) {
                const d = Math.abs(a.rgba[i + c] - b.rgba[i + c]);
                diffs[d]++;
                sum += d;
                n++;
            }
        }
    }
    let seen = 0, p99 = 0;
    for (let d = 0; d < 256; d++) {
        seen += diffs[d];
        if (seen >= 0.99 * n) {
            p99 = d;
            break;
        }
    }
    return { mean: sum / n, p99 };
}
