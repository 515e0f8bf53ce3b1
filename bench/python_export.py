#!/usr/bin/python3
"""The export's yardstick in Python: the same work as `tropolux export` to
netCDF, done the plain Python way. zipfile reads every interval file of the
archive, the csv module splits it, numpy holds a day, netCDF4 writes the same
variables with the same chunks and compression, one day at a time (texts as
character arrays of 32 and 128 bytes).

    bench/python_export.py ARCHIVE OUTPUT.nc [--limit N]

--limit N reads only the first N interval files (in the order of their
names), for a run that fits the benchmark's time; the figure per member is
then scaled. Prints {"members": N, "listing_seconds": L, "seconds": S} as
JSON: L for opening the archive and listing its members, which every run
pays once, S for reading and writing the N members.
"""

import argparse
import csv
import datetime
import io
import json
import re
import sys
import time
import zipfile

import netCDF4
import numpy as np

NAME = re.compile(r"(?i)^tropolux_(\d{8})(\d{2})(\d{2})[^/\\]*\.csv$")
EPOCH = datetime.date(1970, 1, 1)


def members(archive, limit):
    found = []
    for info in archive.infolist():
        match = NAME.match(info.filename)
        if not match:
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
    deflate = dict(zlib=True, complevel=1, shuffle=True)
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
                                 complevel=1)
        text._Encoding = "utf-8"
    return nc


def unenclosed(code):
    if len(code) >= 2 and code[0] == code[-1] and not code[0].isalnum() and not code[0].isspace():
        return code[1:-1]
    return code


def write_day(nc, day, rows, written):
    n = len(rows)
    end = written + n
    start = np.array([((day - EPOCH).days * 1440 + minute - 60) for minute, *_ in rows], dtype=np.int32)
    nc["time"][written:end] = start
    nc["time_bnds"][written:end, :] = np.stack([start, start + 5], axis=1)
    nc["number_of_particles"][written:end, :, :] = np.stack([r[2] for r in rows])
    nc["intensity"][written:end] = np.array([r[1][2] for r in rows], dtype=np.float32)
    nc["amount"][written:end] = np.array([r[1][3] for r in rows], dtype=np.float32)
    nc["weather_code"][written:end] = np.array([r[1][4] for r in rows], dtype=np.int16)
    nc["particle_count"][written:end] = np.array([r[1][7] for r in rows], dtype=np.int32)
    nc["weather_code_2"][written:end] = np.array([r[1][5] for r in rows], dtype="S32")
    nc["weather_code_3"][written:end] = np.array([r[1][6] for r in rows], dtype="S32")
    nc["member"][written:end] = np.array([r[3] for r in rows], dtype="S128")
    return end


def parse(text):
    items = [item for row in csv.reader(io.StringIO(text)) for item in row if item.strip() != ""]
    record = [items[0], items[1], float(items[2]), float(items[3]), int(items[4]),
              unenclosed(items[5].strip()), unenclosed(items[6].strip()), int(items[7])]
    # The file runs from the fastest class down; row 0 here is class 1.
    counts = np.array([int(c) for c in items[8:8 + 1024]], dtype=np.int32).reshape(32, 32)[::-1]
    return record, counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("output")
    parser.add_argument("--limit", type=int, default=0)
    arguments = parser.parse_args()
    started = time.perf_counter()
    with zipfile.ZipFile(arguments.archive) as archive:
        listed = members(archive, arguments.limit)
        listing = time.perf_counter() - started
        started = time.perf_counter()
        nc = create(arguments.output, arguments.archive)
        written = 0
        day, rows = None, []
        for member_day, minute, info in listed:
            if member_day != day and rows:
                written = write_day(nc, day, rows, written)
                rows = []
            day = member_day
            if info.file_size > 1 << 20:
                continue
            record, counts = parse(archive.read(info).decode("utf-8"))
            rows.append((minute, record, counts, info.filename))
        if rows:
            written = write_day(nc, day, rows, written)
        nc.close()
    json.dump({"members": written, "listing_seconds": listing, "seconds": time.perf_counter() - started},
              sys.stdout)
    print()


if __name__ == "__main__":
    main()
