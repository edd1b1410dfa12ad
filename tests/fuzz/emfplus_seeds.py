#!/usr/bin/env python3
"""Seeds of fuzz_emfplus_records: the EMF+ records of each enhanced metafile in a folder.

fuzz_emfplus_records takes the records that follow an EMF+ header, so whole files make poor starting points:
each file's records are taken out of its EMF+ comments (all of them, in order, without the header record) and
written as one seed named after the file. Files without EMF+ records give none.

    emfplus_seeds.py FOLDER_OF_METAFILES SEED_FOLDER
"""
import os
import struct
import sys

EMR_GDICOMMENT = 70
EMF_PLUS = 0x2B464D45
EMFPLUS_HEADER = 0x4001


def emfplus_records(data):
    """The EMF+ records of an enhanced metafile's comments, header records left out; b'' when there are none."""
    records = bytearray()
    offset = 0
    while offset + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, offset)
        if size < 8 or size % 4 or offset + size > len(data):
            break
        if kind == EMR_GDICOMMENT and size >= 16:
            (length,) = struct.unpack_from("<I", data, offset + 8)
            (ident,) = struct.unpack_from("<I", data, offset + 12)
            if ident == EMF_PLUS and 4 <= length <= size - 12:
                body = data[offset + 16 : offset + 12 + length]
                at = 0
                while at + 12 <= len(body):
                    rtype, _, rsize = struct.unpack_from("<HHI", body, at)
                    if rsize < 12 or at + rsize > len(body):
                        break
                    if rtype != EMFPLUS_HEADER:
                        records += body[at : at + rsize]
                    at += rsize
        offset += size
    return bytes(records)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    source, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        if len(data) < 44 or data[40:44] != b" EMF":
            continue
        records = emfplus_records(data)
        if records:
            target = os.path.join(out, name + ".records")
            with open(target + ".part", "wb") as f:
                f.write(records)
            os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
