#!/usr/bin/python3
"""The export's yardstick in Python: the same work as `tropolux export` to
netCDF, written the fast Python way. zipfile lists the archive; each member
is inflated by zlib straight from the mapped archive and its checksum taken
(zipfile's own reader costs twice as much a member); numpy parses a whole
day's counts in one call (np.fromstring on the day's joined count lines) and
holds the day; netCDF4 writes the same variables with the same chunks,
shuffle and deflate level, one day at a time.

    bench/python_export.py ARCHIVE OUTPUT.nc [--limit N]

--limit N reads only the first N interval files (in the order of their
names), for a short run. Prints {"members": N, "listing_seconds": L,
"seconds": S, "cpu_seconds": C} as JSON: L for opening the archive and
listing its members, S and C the wall and processor time of the whole run.
"""

import argparse
import datetime
import json
import mmap
import re
import struct
import sys
import time
import warnings
import zipfile
import zlib

import netCDF4
import numpy as np

NAME = re.compile(r"(?i)^tropolux_(\d{8})(\d{2})(\d{2})[^/\\]*\.csv$")
EPOCH = datetime.date(1970, 1, 1)
DEFLATE_LEVEL = 2  # the export's


def members(archive, limit):
    found = []
    for info in archive.infolist():
        match = NAME.match(info.filename)
        if not match or info.file_size > 1 << 20 or info.compress_type != zipfile.ZIP_DEFLATED:
            continue
        try:
            day = datetime.datetime.strptime(match.group(1), "%Y%m%d").date()
        except ValueError:
            continue
        found.append((day, int(match.group(2)) * 60 + int(match.group(3)), info))
    found.sort(key=lambda m: (m[0], m[1], m[2].filename))
    return found[:limit] if limit else found


def create(path, source):
    nc = netCDF4.Dataset(path, "w", format="NETCDF4")
    nc.createDimension("time", None)
    nc.createDimension("velocity_class", 32)
    nc.createDimension("diameter_class", 32)
    nc.createDimension("nv", 2)
    nc.createDimension("code_length", 32)
    nc.createDimension("member_length", 128)
    nc.Conventions = "CF-1.10"
    nc.source = source
    deflate = dict(zlib=True, complevel=DEFLATE_LEVEL, shuffle=True)
    t = nc.createVariable("time", "i4", ("time",), chunksizes=(4096,), **deflate)
    t.units = "minutes since 1970-01-01 00:00:00"
    t.calendar = "standard"
    nc.createVariable("time_bnds", "i4", ("time", "nv"), chunksizes=(4096, 2), **deflate)
    nc.createVariable("number_of_particles", "i4", ("time", "velocity_class", "diameter_class"),
                      chunksizes=(288, 32, 32), fill_value=-1, **deflate)
    nc.createVariable("intensity", "f4", ("time",), chunksizes=(4096,), **deflate)
    nc.createVariable("amount", "f4", ("time",), chunksizes=(4096,), **deflate)
    nc.createVariable("particle_count", "i4", ("time",), chunksizes=(4096,), **deflate)
    nc.createVariable("weather_code", "i2", ("time",), chunksizes=(4096,), **deflate)
    for name, length, width in (("weather_code_2", "code_length", 32), ("weather_code_3", "code_length", 32),
                                ("member", "member_length", 128)):
        text = nc.createVariable(name, "S1", ("time", length), chunksizes=(4096, width), zlib=True,
                                 complevel=DEFLATE_LEVEL)
        text._Encoding = "utf-8"
    # Raw values in, no masking or conversion on the way.
    nc.set_auto_maskandscale(False)
    return nc


def unenclosed(code):
    if len(code) >= 2 and code[:1] == code[-1:] and not code[:1].isalnum() and not code[:1].isspace():
        return code[1:-1]
    return code


def write_day(nc, day, minutes, texts, names, written):
    """One day: the first line of each file split in Python, the 1024 counts
    of all its files parsed by numpy in one call."""
    n = len(texts)
    end = written + n
    heads, bodies = [], []
    for text in texts:
        head, _, body = text.partition(b"\r\n")
        heads.append(head.split(b","))
        bodies.append(body)
    counts = np.fromstring(b"".join(bodies).replace(b"\r\n", b","), dtype=np.int32, sep=",")
    # The file runs from the fastest class down; row 0 here is class 1.
    counts = counts.reshape(n, 32, 32)[:, ::-1, :]
    start = np.array(minutes, dtype=np.int32) + np.int32(((day - EPOCH).days * 1440) - 60)
    nc["time"][written:end] = start
    nc["time_bnds"][written:end, :] = np.stack([start, start + 5], axis=1)
    nc["number_of_particles"][written:end, :, :] = counts
    nc["intensity"][written:end] = np.array([h[2] for h in heads], dtype=np.float32)
    nc["amount"][written:end] = np.array([h[3] for h in heads], dtype=np.float32)
    nc["weather_code"][written:end] = np.array([h[4] for h in heads], dtype=np.int16)
    nc["particle_count"][written:end] = np.array([h[7] for h in heads], dtype=np.int32)
    nc["weather_code_2"][written:end] = netCDF4.stringtochar(
        np.array([unenclosed(h[5].strip()) for h in heads], dtype="S32"))
    nc["weather_code_3"][written:end] = netCDF4.stringtochar(
        np.array([unenclosed(h[6].strip()) for h in heads], dtype="S32"))
    nc["member"][written:end] = netCDF4.stringtochar(np.array(names, dtype="S128"))
    return end


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("output")
    parser.add_argument("--limit", type=int, default=0)
    arguments = parser.parse_args()
    # np.fromstring's text mode is what numpy has for this; its warning is
    # about the binary mode.
    warnings.simplefilter("ignore", DeprecationWarning)
    started = time.perf_counter()
    cpu_started = time.process_time()
    with open(arguments.archive, "rb") as file, zipfile.ZipFile(file) as archive:
        listed = members(archive, arguments.limit)
        listing = time.perf_counter() - started
        data = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
        nc = create(arguments.output, arguments.archive)
        written = 0
        day, minutes, texts, names = None, [], [], []
        for member_day, minute, info in listed:
            if member_day != day and texts:
                written = write_day(nc, day, minutes, texts, names, written)
                minutes, texts, names = [], [], []
            day = member_day
            # The member's data follow its local header.
            offset = info.header_offset
            name_length, extra_length = struct.unpack_from("<HH", data, offset + 26)
            offset += 30 + name_length + extra_length
            text = zlib.decompress(data[offset:offset + info.compress_size], -15)
            if zlib.crc32(text) != info.CRC:
                continue
            minutes.append(minute)
            texts.append(text)
            names.append(info.orig_filename.encode("utf-8"))
        if texts:
            written = write_day(nc, day, minutes, texts, names, written)
        nc.close()
        data.close()
    json.dump({"members": written, "listing_seconds": listing, "seconds": time.perf_counter() - started,
               "cpu_seconds": time.process_time() - cpu_started}, sys.stdout)
    print()


if __name__ == "__main__":
    main()
