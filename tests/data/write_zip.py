#!/usr/bin/env python3
"""Writes a zip archive with Python's zipfile, as tst_readerfollowsunzip asks.

    write_zip.py KIND OUTPUT [MEMBERS]

MEMBERS is a count: that many day-named members are made up, 288 a day
from 1 January 2009 on. Without it the members are the files of the
working folder. Prints the names written, one a line: the writer's own
member list, which the test compares with what unzip lists.

Kinds that only Python writes: "stored", "deflated", "zip64" (ZIP64 records
for each member although none needs them), "comment" (a comment of almost
64 KiB), "appended" (a second member added to a finished archive). Kinds
that damage an archive the way a real one is damaged, each starting from a
stored archive: "count-cut" (a ZIP64 archive rewritten with a classic end
record only, its count kept to 16 bits, as some writers do), "trailer"
(bytes after the end record), "zero-padded" (zeros after it, as a pipe
writer pads to its block size), "comment-length-off" (the comment longer
than its length field says), "stub" (a program before the archive, the
offsets not moved), "far-trailer" (more bytes after the end record than
unzip searches when it extracts), "wrong-count" (one member fewer in the
count), "nul-in-name" (a NUL byte after the date of the first interval
file's name in the central directory).
"""

import io
import os
import struct
import sys
import zipfile
from datetime import date, timedelta

END = b"PK\x05\x06"
ZIP64_END = b"PK\x06\x06"


def made_up_names(count):
    first = date(2009, 1, 1)
    return [f"Tropolux_{(first + timedelta(days=i // 288)).strftime('%Y%m%d')}"
            f"{i % 288 // 12:02d}{i % 12 * 5:02d}.csv" for i in range(count)]


def members(count):
    if count is not None:
        return [(name, f"{name}\n".encode()) for name in made_up_names(count)]
    return [(name, open(name, "rb").read()) for name in sorted(os.listdir("."))
            if os.path.isfile(name)]


def write(files, compression=zipfile.ZIP_STORED, force_zip64=False, comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2009, 7, 1, 12, 0, 0))
            info.compress_type = compression
            with archive.open(info, "w", force_zip64=force_zip64) as member:
                member.write(data)
        archive.comment = comment
    return buffer.getvalue()


def end_record(data):
    at = data.rfind(END)
    assert at >= 0
    return at


def main():
    kind, output = sys.argv[1], sys.argv[2]
    files = members(int(sys.argv[3]) if len(sys.argv) > 3 else None)
    names = [name for name, _ in files]
    if kind == "stored":
        data = write(files)
    elif kind == "deflated":
        data = write(files, zipfile.ZIP_DEFLATED)
    elif kind == "zip64":
        data = write(files, force_zip64=True)
    elif kind == "comment":
        data = write(files, comment=b"Mast 2, Auenwiese. " * 3400)
    elif kind == "appended":
        data = write(files[:-1])
        buffer = io.BytesIO(data)
        with zipfile.ZipFile(buffer, "a") as archive:
            archive.writestr(files[-1][0], files[-1][1])
        data = buffer.getvalue()
    elif kind == "count-cut":
        data = write(files)
        zip64_end = data.rfind(ZIP64_END)
        assert zip64_end >= 0, "needs more than 65,535 members"
        count, size, offset = struct.unpack("<QQQ", data[zip64_end + 32:zip64_end + 56])
        data = data[:zip64_end] + END + struct.pack("<HHHHIIH", 0, 0, count & 0xFFFF, count & 0xFFFF,
                                                    size, offset, 0)
    elif kind == "trailer":
        data = write(files) + b"\nsigned: Tropolux logger 2\n"
    elif kind == "far-trailer":
        data = write(files) + bytes(80000)
    elif kind == "zero-padded":
        data = write(files)
        data += bytes(-len(data) % 10240)
    elif kind == "comment-length-off":
        data = write(files, comment=b"Mast 2")
        data = data + b", Auenwiese"
    elif kind == "stub":
        data = b"#!/bin/sh\necho 'Tropolux archive'\nexit 0\n" + write(files)
    elif kind == "wrong-count":
        data = bytearray(write(files))
        at = end_record(data)
        count = struct.unpack("<H", data[at + 10:at + 12])[0] - 1
        data[at + 8:at + 12] = struct.pack("<HH", count, count)
    elif kind == "nul-in-name":
        data = bytearray(write(files))
        directory = data.find(b"PK\x01\x02")
        name = next(name for name in names if name.startswith("Tropolux_")).encode()
        at = data.find(name, directory)
        data[at + len("Tropolux_YYYYMMDD")] = 0
    else:
        sys.exit(f"write_zip.py: unknown kind {kind}")
    with open(output, "wb") as out:
        out.write(data)
    for name in names:
        print(name)


if __name__ == "__main__":
    main()
