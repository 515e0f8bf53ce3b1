#!/usr/bin/python3
r"""Checks an exported netCDF file or CSV table against the interval files in
the archive itself, read here with zipfile and the csv module, independently
of the program:

    check_export.py ARCHIVE --from YYYY-MM-DD --to YYYY-MM-DD
                    [--nc FILE] [--csv FILE --decimal ,|.] [--messages FILE]

netCDF: xarray's CF decoding of time must give each interval's start in UTC
(MEZ - 1 h); netCDF4 gives every count, with the fill value exactly where the
file holds -1, and every reading and code; `ncdump -h` must show the CF
attributes. CSV: every line against the same files. --messages: the
program's standard error must name every member that is left out, in the
printable form of its name, and hold no control character.

Member names are taken as the bytes the archive holds. The netCDF file
keeps them in a form of its own: UTF-8 as it is, each byte that is not part
of valid UTF-8 as \xHH and a backslash as \\. The program's messages show
them as the terminal may: control characters and such bytes as \xhh.

    check_export.py ARCHIVE --write-hostile DONOR

writes ARCHIVE: members of 1 July 2009 whose names hold escape sequences,
bytes that are no UTF-8 and a backslash, with contents taken from the
interval files of DONOR, some of them damaged.
"""

import argparse
import csv
import datetime
import io
import re
import subprocess
import sys
import zipfile
import zlib

import netCDF4
import numpy as np
import xarray as xr

NAME = re.compile(rb"(?i)^tropolux_(\d{8})(\d{2})(\d{2})[^/]*\.csv\Z")
MAX_BYTES = 1 << 20
failures = 0


def check(what, holds):
    global failures
    print(("ok   - " if holds else "FAIL - ") + what)
    if not holds:
        failures += 1


def characters(raw):
    """The name's bytes as (text, None) for each valid UTF-8 character and (None, byte) for each other byte."""
    i = 0
    while i < len(raw):
        for length in (1, 2, 3, 4):
            try:
                yield raw[i:i + length].decode("utf-8"), None
                i += length
                break
            except UnicodeDecodeError:
                continue
        else:
            yield None, raw[i]
            i += 1


def escaped(raw):
    """A member's name as the netCDF file must keep it."""
    return "".join("\\\\" if text == "\\" else text if text is not None else f"\\x{byte:02X}"
                   for text, byte in characters(raw))


def printable(raw):
    """A member's name as a message must show it."""
    shown = []
    for text, byte in characters(raw):
        if text is not None and (text.isprintable() or text == " "):
            shown.append(text)
        else:
            shown.extend(f"\\x{b:02x}" for b in (text.encode() if text is not None else bytes([byte])))
    return "".join(shown)


def raw_name(info):
    """The name's bytes as the archive holds them: zipfile decodes names without the UTF-8 flag as CP437."""
    return info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def unenclosed(code):
    if len(code) >= 2 and code[0] == code[-1] and not code[0].isalnum() and not code[0].isspace():
        return code[1:-1]
    return code


def parse(text):
    """The 8 readings and the 32 x 32 counts indexed [j - 1][k - 1], or None."""
    items = [item.strip() for row in csv.reader(io.StringIO(text)) for item in row]
    items = [item for item in items if item != ""]
    if len(items) < 8 + 1024:
        return None
    try:
        record = {"intensity": np.float32(items[2]), "amount": np.float32(items[3]),
                  "code1": int(items[4]), "code2": unenclosed(items[5]), "code3": unenclosed(items[6]),
                  "particles": int(items[7])}
        counts = np.array([int(c) for c in items[8:8 + 1024]], dtype=np.int64).reshape(32, 32)
    except ValueError:
        return None
    # The file runs from the fastest class (j = 32) down.
    record["counts"] = counts[::-1]
    return record


def expected(archive_path, first, last):
    """The intervals an export must hold, in order, and the members it must name as left out."""
    intervals, skipped = [], []
    with zipfile.ZipFile(archive_path) as archive:
        listed = []
        for order, info in enumerate(archive.infolist()):
            match = NAME.match(raw_name(info))
            if not match:
                continue
            day = datetime.datetime.strptime(match.group(1).decode(), "%Y%m%d").date()
            hour, minute = int(match.group(2)), int(match.group(3))
            if first <= day <= last:
                # A name without a real time of day sorts first and is left out.
                start = hour * 60 + minute if hour < 24 and minute < 60 else -1
                listed.append((day, start, order, info))
        listed.sort(key=lambda m: m[:3])
        for day, minute, _, info in listed:
            raw = raw_name(info)
            if minute < 0:
                skipped.append(raw)
                continue
            if intervals and (intervals[-1]["day"], intervals[-1]["minute"]) == (day, minute):
                skipped.append(raw)
                continue
            if info.file_size > MAX_BYTES:
                skipped.append(raw)
                continue
            try:
                with archive.open(info) as member:
                    data = member.read(MAX_BYTES + 1)
                    if len(data) <= MAX_BYTES:
                        member.read()  # to the end, where the checksum is compared
            except (zipfile.BadZipFile, zlib.error, EOFError):
                skipped.append(raw)
                continue
            record = parse(data.decode("utf-8")) if len(data) <= MAX_BYTES else None
            # The netCDF file's texts are 32 and 128 bytes wide; an interval
            # whose texts are longer is left out of either format.
            if record is None or max(len(record["code2"].encode()), len(record["code3"].encode())) > 32 \
                    or len(escaped(raw).encode()) > 128:
                skipped.append(raw)
                continue
            record.update(day=day, minute=minute, member=escaped(raw))
            intervals.append(record)
    return intervals, skipped


def start_utc(interval):
    return (datetime.datetime.combine(interval["day"], datetime.time()) +
            datetime.timedelta(minutes=interval["minute"] - 60))


# Class spans as the chart draws them: diameter columns 1-10 0.125 mm each,
# 11-15 0.25, 16-20 0.5, 21 1 mm; velocity rows 1-10 0.1 m/s, 11-15 0.2,
# 16-20 0.4, 21-25 0.8, 26-27 1.6.
def bounds(widths):
    edges, lower = [], 0.0
    for width, count in widths:
        for _ in range(count):
            edges.append((lower, lower + width))
            lower += width
    return np.array(edges)


DIAMETER_BOUNDS = bounds([(0.125, 10), (0.25, 5), (0.5, 5), (1.0, 1)])
VELOCITY_BOUNDS = bounds([(0.1, 10), (0.2, 5), (0.4, 5), (0.8, 5), (1.6, 2)])


def check_netcdf(path, intervals, source, first, last):
    n = len(intervals)
    with xr.open_dataset(path) as data:
        times = data["time"].values
        check(f"xarray decodes {len(times)} times, {n} expected", len(times) == n)
        wanted = np.array([np.datetime64(start_utc(i)) for i in intervals], dtype="datetime64[ns]")
        check("every time is the interval's start in UTC (MEZ - 1 h)",
              len(times) == n and bool((times == wanted).all()))
        check("the counts' dimensions are time, velocity_class, diameter_class",
              data["number_of_particles"].dims == ("time", "velocity_class", "diameter_class"))
        spans = data["time_bnds"].values
        check("time bounds span the five minutes",
              len(spans) == n and bool((spans[:, 1] - spans[:, 0] == np.timedelta64(5, "m")).all()))

    with netCDF4.Dataset(path) as nc:
        counts = nc["number_of_particles"]
        masked = counts[:]
        counts.set_auto_mask(False)
        raw = counts[:]
        files = np.array([i["counts"] for i in intervals]).reshape(n, 32, 32)
        check("_FillValue of the counts is -1", int(counts.getncattr("_FillValue")) == -1)
        check(f"every count of {n} intervals equals the file's ({n * 1024} cells)",
              raw.shape == files.shape and bool((raw == files).all()))
        mask = np.ma.getmaskarray(masked)
        unmeasured = int((files == -1).sum())
        check(f"fill values exactly where the files hold -1 ({unmeasured} cells)",
              mask.shape == files.shape and bool((mask == (files == -1)).all()) and unmeasured > 0)
        for name, key in (("intensity", "intensity"), ("amount", "amount")):
            values = list(np.asarray(nc[name][:], dtype=np.float32))
            check(f"{name} equals the file's float", values == [i[key] for i in intervals])
        for name, key in (("particle_count", "particles"), ("weather_code", "code1")):
            check(f"{name} equals the file's", [int(v) for v in nc[name][:]] == [i[key] for i in intervals])
        for name, key in (("weather_code_2", "code2"), ("weather_code_3", "code3")):
            check(f"{name} equals the file's, without enclosing characters",
                  list(nc[name][:]) == [i[key] for i in intervals])
        # The bytes of each record, read without netCDF4's decoding, which
        # decodes the whole array at once and so shifts every record after
        # a character of more than one byte.
        member = nc["member"]
        member.set_auto_chartostring(False)
        members = [bytes(row).rstrip(b"\0").decode("utf-8", errors="replace") for row in np.asarray(member[:])]
        wrong = [(got, want) for got, want in zip(members, [i["member"] for i in intervals]) if got != want]
        check("member holds each name's bytes, UTF-8 as it is, other bytes as \\xHH, a backslash as \\\\"
              + (": " + "; ".join(f"{got!r} for {want!r}" for got, want in wrong[:3]) if wrong else ""),
              len(members) == n and not wrong)
        comment = nc["member"].getncattr("comment") if "comment" in nc["member"].ncattrs() else ""
        check("member's comment states that form", "\\xHH" in comment and "\\\\" in comment)
        velocity = nc["fall_velocity_bnds"][:]
        diameter = nc["diameter_bnds"][:]
        check("velocity bounds of classes 1-27 in m/s, fill beyond",
              np.allclose(velocity[:27], VELOCITY_BOUNDS) and bool(np.ma.getmaskarray(velocity)[27:].all()))
        check("diameter bounds of classes 1-21 in mm, fill beyond",
              np.allclose(diameter[:21], DIAMETER_BOUNDS) and bool(np.ma.getmaskarray(diameter)[21:].all()))
        check("class centres lie in the middle of their bounds",
              np.allclose(nc["diameter"][:21], DIAMETER_BOUNDS.mean(axis=1))
              and np.allclose(nc["fall_velocity"][:27], VELOCITY_BOUNDS.mean(axis=1)))
        check(f"source names the archive {source}", nc.source == source)
        check("first_day and last_day", (nc.first_day, nc.last_day) == (first.isoformat(), last.isoformat()))

    header = subprocess.run(["ncdump", "-h", path], check=True, stdout=subprocess.PIPE, text=True).stdout
    for text in (':Conventions = "CF-1.10"', 'time:units = "minutes since 1970-01-01 00:00:00"',
                 'time:calendar = "standard"', 'intensity:standard_name = "lwe_precipitation_rate"',
                 'intensity:units = "mm h-1"', 'amount:standard_name = "lwe_thickness_of_precipitation_amount"',
                 'amount:units = "mm"', 'number_of_particles:_FillValue = -1', 'fall_velocity:units = "m s-1"',
                 'diameter:units = "mm"', 'diameter:bounds = "diameter_bnds"', 'time = UNLIMITED',
                 ':history = ', 'tropolux'):
        check(f"ncdump -h shows {text}", text in header)


def number(text, decimal):
    return np.float32(text.replace(decimal, "."))


def check_csv(path, intervals, decimal):
    raw = open(path, "rb").read()
    check("the table starts with a UTF-8 byte-order mark", raw.startswith(b"\xef\xbb\xbf"))
    check("every line ends in CR LF", raw.count(b"\n") == raw.count(b"\r\n") and raw.endswith(b"\r\n"))
    separator = ";" if decimal == "," else ","
    rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline=""), delimiter=separator))
    check(f"the German header with '{separator}'",
          rows[0] == ["Datum", "Anfang (MEZ)", "Intensität (mm/h)", "Menge (mm)", "Wettercode 1", "Wettercode 2",
                      "Wettercode 3", "Partikelzahl"])
    rows = rows[1:]
    check(f"{len(rows)} lines for {len(intervals)} intervals", len(rows) == len(intervals))
    wrong = []
    for row, i in zip(rows, intervals):
        want = [i["day"].strftime("%d.%m.%Y"), f"{i['minute'] // 60:02d}:{i['minute'] % 60:02d}"]
        if (row[:2] != want or number(row[2], decimal) != i["intensity"] or number(row[3], decimal) != i["amount"]
                or (decimal == "," and "." in row[2] + row[3])
                or int(row[4]) != i["code1"] or row[5] != i["code2"] or row[6] != i["code3"]
                or int(row[7]) != i["particles"]):
            wrong.append(f"{i['member']}: {row}")
    check("every line holds its file's readings" + (": " + "; ".join(wrong[:3]) if wrong else ""), not wrong)


# Names as a damaged or hostile archive may hold them, all of 1 July 2009:
# the bytes, and whether the member's contents are sound.
HOSTILE_NAMES = [
    (b"Tropolux_200907011200\x1b]0;owned\x07.csv", False),  # would set the terminal's title
    (b"Tropolux_200907011205\xff\x1b[2J.csv", False),       # would clear the screen; no UTF-8
    (b"Tropolux_200907011210\xff\xfe.csv", True),
    (b"Tropolux_200907011210\x9b31m.csv", True),             # the same start: named and left out
    (b"Tropolux_200907011215_\xc3(_\\x41.csv", True),        # a lead byte alone, and a backslash
    (b"Tropolux_200907011220_M\xc3\xbctze.csv", True),       # valid UTF-8 stays as it is
    (b"Tropolux_200907011225\x1b[0m.csv", True),             # a control character is UTF-8 too
]


class RawName(zipfile.ZipInfo):
    """A member whose name goes into the archive as these bytes, without the UTF-8 flag."""

    def __init__(self, raw):
        super().__init__(raw.decode("cp437"), date_time=(2009, 7, 1, 12, 0, 0))
        self.raw = raw
        self.compress_type = zipfile.ZIP_DEFLATED

    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits


def write_hostile(path, donor):
    with zipfile.ZipFile(donor) as source:
        contents = [source.read(info) for info in source.infolist() if NAME.match(raw_name(info))]
    with zipfile.ZipFile(path, "w") as archive:
        for number, (raw, sound) in enumerate(HOSTILE_NAMES):
            data = contents[number % len(contents)]
            if not sound:
                at = data.index(b",0,", len(data) // 2)
                data = data[:at] + b",abc," + data[at + 3:]
            archive.writestr(RawName(raw), data)
    with zipfile.ZipFile(path) as archive:
        written = [raw_name(info) for info in archive.infolist()]
    if written != [raw for raw, _ in HOSTILE_NAMES]:
        sys.exit(f"{path}: the names read back are not those written: {written!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("--write-hostile", metavar="DONOR")
    parser.add_argument("--from", dest="first")
    parser.add_argument("--to", dest="last")
    parser.add_argument("--nc")
    parser.add_argument("--csv")
    parser.add_argument("--decimal", default=".")
    parser.add_argument("--messages")
    parser.add_argument("--source", help="the archive's name in the file, by default ARCHIVE's")
    parser.add_argument("--skipped", type=int, help="how many members must be left out")
    arguments = parser.parse_args()
    if arguments.write_hostile:
        write_hostile(arguments.archive, arguments.write_hostile)
        return
    if not arguments.first or not arguments.last:
        parser.error("--from and --to are required")
    first = datetime.date.fromisoformat(arguments.first)
    last = datetime.date.fromisoformat(arguments.last)
    intervals, skipped = expected(arguments.archive, first, last)
    print(f"# {len(intervals)} intervals expected, {len(skipped)} members left out: "
          + ", ".join(printable(name) for name in skipped))
    if arguments.skipped is not None:
        check(f"{arguments.skipped} members are damaged or doubled in the range (found {len(skipped)})",
              len(skipped) == arguments.skipped)
    if arguments.nc:
        check_netcdf(arguments.nc, intervals, arguments.source or arguments.archive.rsplit("/", 1)[-1], first, last)
    if arguments.csv:
        check_csv(arguments.csv, intervals, arguments.decimal)
    if arguments.messages:
        raw = open(arguments.messages, "rb").read()
        said = raw.decode("utf-8", errors="replace")
        controls = sorted({c for c in said if (ord(c) < 0x20 and c != "\n") or 0x7f <= ord(c) < 0xa0})
        check("standard error holds valid UTF-8 and no control character but line ends"
              + (f": {controls!r}" if controls else ""), not controls and "\ufffd" not in said)
        for name in skipped:
            check(f"standard error names {printable(name)}", f"„{printable(name)}“" in said)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
