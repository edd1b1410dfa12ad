// Edits of metafile files for the checks: a drawing with some kinds of record left out.

/** The records of an EMF or WMF file, as {start, end, type} byte ranges, and where the records begin. */
export function metafileRecords(bytes) {
    const records = [];
    if (bytes.length >= 44 && bytes.readUInt32LE(0) === 1 && bytes.readUInt32LE(40) === 0x464d4520) {
        for (let at = 0; at + 8 <= bytes.length;) {
            const type = bytes.readUInt32LE(at), size = bytes.readUInt32LE(at + 4);
            if (size < 8 || at + size > bytes.length) break;
            records.push({ start: at, end: at + size, type });
            at += size;
        }
        return { wmf: false, first: 0, records };
    }
    let at = bytes.readUInt32LE(0) === 0x9ac6cdd7 ? 22 : 0;
    at += 18;
    const first = at;
    for (; at + 6 <= bytes.length;) {
        const words = bytes.readUInt32LE(at), type = bytes.readUInt16LE(at + 4);
        if (words < 3 || at + 2 * words > bytes.length) break;
        records.push({ start: at, end: at + 2 * words, type });
        at += 2 * words;
    }
    return { wmf: true, first, records };
}

/** The file without the records whose type (EMF record type or WMF function) is in `types`. */
export function withoutRecords(bytes, types) {
    const { records } = metafileRecords(bytes);
    const keep = [];
    let at = 0;
    for (const r of records) {
        if (!types.includes(r.type)) continue;
        keep.push(bytes.subarray(at, r.start));
        at = r.end;
    }
    keep.push(bytes.subarray(at));
    return Buffer.concat(keep);
}
