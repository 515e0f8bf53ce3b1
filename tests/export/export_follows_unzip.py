#!/usr/bin/env python3
"""The command line's export against Info-ZIP unzip, archive by archive and
day by day.

    export_follows_unzip.py TROPOLUX WORK_FOLDER

The window has unzip extract a day's members and takes the top-level
regular files that are named like interval files of that day; the export
reads the archive in its own process. Whatever either of them does with an
archive, a user must find the same intervals in both. So for archives of
several zip writers and of the odd layouts that real archives have, and for
every day they hold, this script sets the members that the export wrote
into its CSV table against the interval files that unzip extracts for that
day (as the window takes them), and each row's values against the bytes of
that file, read by the small parser below rather than by the program's own
reader.

Each difference is printed with the archive, the day, the member and what
differs; the script ends with "N passed, N failed" and fails when any
archive differs, save the open differences listed in KNOWN_DIFFERENCES,
which it prints as known as long as they stay exactly as listed.
"""

import csv
import io
import os
import shutil
import stat
import struct
import subprocess
import sys
import zipfile
from datetime import date, timedelta

# The bounds that the window keeps for one day.
MAX_INTERVAL_FILE_BYTES = 1024 * 1024
MAX_INTERVAL_FILES = 288

# A plain interval file name as the logger writes it: the window takes no
# other characters.
PLAIN_CHARACTERS = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-")

WEATHER_CODES = [(0, "'  '", "'C'"), (51, "'DZ'", "'R'"), (61, "'RA'", "'R'"),
                 (63, "'RA'", "'R+'"), (71, "'SN'", "'S'"), (87, "'GS'", "'P'")]


# --- Interval files, written here with values that differ from member to member

def interval_file(name, serial):
    """The bytes of a valid interval file for the member `name`, its values
    taken from `serial` so that no two members of an archive look alike."""
    low = name.lower()
    day, hhmm = low[9:17], low[17:21]
    code1, code2, code3 = WEATHER_CODES[serial % len(WEATHER_CODES)]
    intensity = f"{serial % 97 * 0.137:.3f}"
    amount = f"{serial % 89 * 0.011:.3f}"
    particles = serial * 7 % 5000
    lines = [f'"{day[6:8]}.{day[4:6]}.{day[0:4]}","{hhmm[0:2]}:{hhmm[2:4]}:00",{intensity},{amount},'
             f"{code1},{code2},{code3},{particles}"]
    for row in range(32):
        lines.append(",".join(str((serial + row * 32 + column) % 13) for column in range(32)))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def filler_names(count):
    """Names that are no interval files, for the archives of many members."""
    return [f"Protokoll/{i:06d}.txt" for i in range(count)]


# --- The test's own reading of an interval file

def parse_interval(data):
    """The first eight items of an interval file and its 1024 counts, or a
    reason why the bytes are not one. Items end at commas and line ends;
    blanks around them and double quotes around them are not theirs."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    items = []
    for line in data.decode("latin-1").replace("\r", "\n").split("\n"):
        for item in line.split(","):
            item = item.strip(" \t")
            if len(item) >= 2 and item[0] == '"' and item[-1] == '"':
                item = item[1:-1]
            items.append(item)
        if items and items[-1] == "":
            items.pop()  # a comma at the end of a line, or an empty line
    if len(items) != 8 + 1024:
        return None, f"{len(items)} items instead of 1032"
    return items, None


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def without_enclosing(code):
    """A weather code as the table shows it: without the characters that
    the file puts around it."""
    if len(code) >= 2 and code[0] == code[-1] and not code[0].isalnum() and not code[0].isspace():
        return code[1:-1]
    return code


def expected_row(name, items):
    """What the table's row for the member `name` must say, from the name
    and the file's items: by column, the value and the text it comes from."""
    low = name.lower()
    day = f"{low[9:13]}-{low[13:15]}-{low[15:17]}"
    start = f"{day}T{low[17:19]}:{low[19:21]}:00+01:00"
    return {
        "start_mez": (start, start),
        "intensity [mm/h]": (f32(float(items[2])), items[2]),
        "amount [mm]": (f32(float(items[3])), items[3]),
        "weather_code_1": (int(items[4]), items[4]),
        "weather_code_2": (without_enclosing(items[5]), items[5]),
        "weather_code_3": (without_enclosing(items[6]), items[6]),
        "particle_count": (int(items[7]), items[7]),
    }


def row_values(row):
    values = dict(row)
    for field in ("intensity [mm/h]", "amount [mm]"):
        try:
            values[field] = f32(float(row[field]))
        except ValueError:
            pass
    for field in ("weather_code_1", "particle_count"):
        try:
            values[field] = int(row[field])
        except ValueError:
            pass
    return values


# --- What the window takes: unzip's extraction of one day

def day_of_name(name):
    """The day that a member's name names, as "YYYYMMDD", or None."""
    low = name.lower()
    if not low.startswith("tropolux_") or len(low) < 17 or not low[9:17].isdigit():
        return None
    try:
        date(int(low[9:13]), int(low[13:15]), int(low[15:17]))
    except ValueError:
        return None
    return low[9:17]


def start_of_name(name):
    """Whether hhmm after the date is a time of day."""
    hhmm = name[17:21]
    return len(hhmm) == 4 and hhmm.isdigit() and int(hhmm[:2]) < 24 and int(hhmm[2:]) < 60


def unzip_environment():
    environment = dict(os.environ)
    environment.update(LC_ALL="C", LANG="C")
    for name in ("LANGUAGE", "UNZIP", "UNZIPOPT"):
        environment.pop(name, None)
    return environment


def unzip_day(archive, day, folder):
    """Runs unzip as the window does for `day` into the empty `folder`, and
    returns the interval files that the window takes from it, by name, with
    their bytes, and what unzip said."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    run = subprocess.run(["unzip", "-n", "-C", archive, f"Tropolux_{day}*", "-d", folder],
                         stdin=subprocess.DEVNULL, capture_output=True, env=unzip_environment())
    said = (run.stdout + run.stderr).decode("latin-1")
    # Files that unzip wrote but found damaged are not taken.
    damaged = {line.split(":", 1)[1].strip().split()[0].rsplit("/", 1)[-1]
               for line in said.splitlines() if "bad CRC" in line and ":" in line}
    candidates = []
    for entry in os.listdir(os.fsencode(folder)):
        path = os.path.join(os.fsencode(folder), entry)
        status = os.lstat(path)
        if not stat.S_ISREG(status.st_mode) or not set(entry) <= PLAIN_CHARACTERS:
            continue
        name = entry.decode("ascii")
        if day_of_name(name) != day or not name.lower().endswith(".csv") or not start_of_name(name):
            continue
        if status.st_size > MAX_INTERVAL_FILE_BYTES or name in damaged:
            continue
        candidates.append(name)
    # One of each name whatever its case, and no more than the list holds,
    # in the order of the day's list.
    taken = {}
    for name in sorted(candidates, key=lambda name: (name.lower(), name)):
        if len(taken) == MAX_INTERVAL_FILES:
            break
        if all(other.lower() != name.lower() for other in taken):
            with open(os.path.join(folder, name), "rb") as file:
                taken[name] = file.read()
    return taken, run.returncode, said


# --- What the export writes

def member_name(text):
    """A member's name from the table's member column, which writes a
    backslash doubled and a byte that is no UTF-8 as \\xHH."""
    name, i = bytearray(), 0
    while i < len(text):
        if text.startswith("\\\\", i):
            name += b"\\"
            i += 2
        elif text.startswith("\\x", i) and len(text) >= i + 4:
            name.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            name += text[i].encode("utf-8")
            i += 1
    return name.decode("utf-8", "surrogateescape")


def export(tropolux, archive, output):
    """Runs the command line's export to a CSV table; returns its rows and
    its exit status and messages."""
    if os.path.exists(output):
        os.remove(output)
    run = subprocess.run([tropolux, "export", archive, "-o", output, "--format", "csv"],
                         stdin=subprocess.DEVNULL, capture_output=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
    said = (run.stdout + run.stderr).decode("utf-8", "replace").strip()
    rows = []
    if os.path.exists(output):
        with open(output, newline="", encoding="utf-8") as table:
            rows = list(csv.DictReader(table))
    return rows, run.returncode, said


# --- The archives

def python_zip(files, compression=zipfile.ZIP_STORED, system=3):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2009, 7, 1, 12, 0, 0))
            info.compress_type = compression
            info.create_system = system
            archive.writestr(info, data)
    return bytearray(buffer.getvalue())


def end_record(data):
    at = data.rfind(b"PK\x05\x06")
    assert at >= 0
    return at


def with_files(names, serial=1):
    return [(name, interval_file(name, serial + i) if day_of_name(name) and name.lower().endswith(".csv")
             and start_of_name(name) else f"{name}\n".encode()) for i, name in enumerate(names)]


# Members of the archives that the writers make from a folder: days around
# a month's end, the first interval of a day (whose UTC start is the day
# before), a name in capitals, a file of a day that is no interval file, a
# folder named like a day, and notes.
FOLDER_MEMBERS = [
    "Tropolux_200906301200.csv",
    "Tropolux_200907030000.csv",
    "Tropolux_200907030005.csv",
    "Tropolux_200907031235.csv",
    "TROPOLUX_200907040000.CSV",
    "Tropolux_200907041200.txt",
    "Tropolux_200907052355.csv",
    "Tropolux_20090705/Tropolux_200907051200.csv",
    "Notizen.txt",
]


def member_folder(work):
    folder = os.path.join(work, "members")
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in with_files(FOLDER_MEMBERS):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
    return folder


def shell(command, folder, out):
    subprocess.run(["sh", "-c", command], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   env=dict(os.environ, OUT=out))


def by_writer(program, command):
    def make(work, out):
        if not shutil.which(program):
            return f"{program} is not installed; tools/setup-debian installs it"
        shell(command, member_folder(work), out)
        return FOLDER_MEMBERS
    return make


def info_zip_then(change):
    """An Info-ZIP archive of the member folder, its bytes then changed."""
    def make(work, out):
        if not shutil.which("zip"):
            return "zip is not installed; tools/setup-debian installs it"
        plain = os.path.join(work, "plain.zip")
        if os.path.exists(plain):
            os.remove(plain)
        shell('zip -q -X -r "$OUT" .', member_folder(work), plain)
        with open(plain, "rb") as file:
            data = change(file.read())
        with open(out, "wb") as file:
            file.write(data)
        return FOLDER_MEMBERS
    return make


def stub_of_4_kib(data):
    stub = b"#!/bin/sh\necho 'Tropolux archive'\nexit 0\n"
    return stub + b"#" * (4096 - len(stub) - 1) + b"\n" + data


def fat_host(work, out):
    # A writer on MS-DOS or Windows that keeps the backslashes of the
    # paths, marking the archive as made on a FAT file system.
    names = ["Tropolux_200907031200.csv", "TROPOLUX_200907031205.CSV",
             "Tropolux_20090703\\Tropolux_200907031210.csv",
             "Tropolux_200907031215_alt\\Tropolux_200907031215.csv",
             "Daten\\Tropolux_200907041200.csv", "Tropolux_200907041205.csv"]
    with open(out, "wb") as file:
        file.write(python_zip(with_files(names), system=0))
    return names


def unknown_method(work, out):
    # The second of the day's members is marked as packed with method 88,
    # which no zip program knows: it cannot be unpacked, the others can.
    names = ["Tropolux_200907031200.csv", "Tropolux_200907031205.csv", "Tropolux_200907031210.csv"]
    data = python_zip(with_files(names))
    central = data.find(b"PK\x01\x02")
    central = data.find(b"PK\x01\x02", central + 4)
    local = struct.unpack("<I", data[central + 42:central + 46])[0]
    assert data[local:local + 4] == b"PK\x03\x04"
    data[central + 10:central + 12] = struct.pack("<H", 88)
    data[local + 8:local + 10] = struct.pack("<H", 88)
    with open(out, "wb") as file:
        file.write(data)
    return names


def count_3_for_2(work, out):
    names = ["Tropolux_200907031200.csv", "Tropolux_200907041200.csv"]
    data = python_zip(with_files(names))
    at = end_record(data)
    data[at + 8:at + 12] = struct.pack("<HH", 3, 3)
    with open(out, "wb") as file:
        file.write(data)
    return names


# The interval files among the many members: the first, some in the middle
# and the last ones of the directory, past any count cut to 16 bits.
def many_members(total, cut):
    def make(work, out):
        intervals = ["Tropolux_200901011200.csv", "Tropolux_200901011205.csv",
                     "Tropolux_200906151200.csv", "Tropolux_200912310000.csv", "Tropolux_200912312355.csv"]
        fillers = filler_names(total - len(intervals))
        names = intervals[:1] + fillers[:30000] + intervals[1:3] + fillers[30000:] + intervals[3:]
        files = [(name, interval_file(name, i + 1) if name in intervals else b"") for i, name in enumerate(names)]
        data = python_zip(files)
        if cut:
            zip64_end = data.rfind(b"PK\x06\x06")
            assert zip64_end >= 0, "needs more than 65,535 members"
            count, size, offset = struct.unpack("<QQQ", data[zip64_end + 32:zip64_end + 56])
            data = data[:zip64_end] + b"PK\x05\x06" + struct.pack(
                "<HHHHIIH", 0, 0, count & 0xFFFF, count & 0xFFFF, size, offset, 0)
        else:
            assert data.rfind(b"PK\x06\x06") < 0 and struct.unpack("<H", data[end_record(data) + 10:][:2])[0] == 0xFFFF
        with open(out, "wb") as file:
            file.write(data)
        return names
    return make


def names_not_taken(work, out):
    # Names of the day that no logger writes and the window does not take:
    # copies that a file manager named, and names with letters beyond ASCII.
    names = ["Tropolux_200907031200.csv", "Tropolux_200907031205 Kopie.csv", "Tropolux_200907031210(1).csv",
             "Tropolux_200907031215_Stra\u00dfe.csv", "Tropolux_200907031220.csv"]
    with open(out, "wb") as file:
        file.write(python_zip(with_files(names), zipfile.ZIP_DEFLATED))
    return names


def size_bounds(work, out):
    # Interval files padded with empty lines to one byte under the bound,
    # to the bound, and one byte over it.
    names = ["Tropolux_200907031200.csv", "Tropolux_200907031205.csv", "Tropolux_200907031210.csv"]
    files = []
    for (name, data), size in zip(with_files(names), (MAX_INTERVAL_FILE_BYTES - 1, MAX_INTERVAL_FILE_BYTES,
                                                      MAX_INTERVAL_FILE_BYTES + 1)):
        padding = size - len(data)
        files.append((name, data + b"\r\n" * (padding // 2) + b"\n" * (padding % 2)))
    with open(out, "wb") as file:
        file.write(python_zip(files, zipfile.ZIP_DEFLATED))
    return names


def crowded_day(work, out):
    # A day of every five minutes and two more intervals, at 23:58 and
    # 23:59: more than the list holds.
    names = [f"Tropolux_20090703{minute // 60:02d}{minute % 60:02d}.csv" for minute in range(0, 24 * 60, 5)]
    names += ["Tropolux_200907032358.csv", "Tropolux_200907032359.csv", "Tropolux_200907041200.csv"]
    with open(out, "wb") as file:
        file.write(python_zip(with_files(names), zipfile.ZIP_DEFLATED))
    return names


CASES = [
    ("Info-ZIP zip", by_writer("zip", 'zip -q -X -r "$OUT" .')),
    ("Info-ZIP zip, a 4 KiB stub before it, offsets not moved", info_zip_then(stub_of_4_kib)),
    ("Info-ZIP zip, bytes after the end record", info_zip_then(lambda data: data + b"\nsigned: Tropolux logger 2\n")),
    ("bsdtar writing to a pipe (data descriptors)", by_writer("bsdtar", 'bsdtar --format zip -cf - * | cat > "$OUT"')),
    ("7-Zip", by_writer("7zz", '7zz a -tzip -bd -bso0 -bsp0 "$OUT" .')),
    ("FAT-host writer, backslashes in names", fat_host),
    ("one member with an unknown compression method", unknown_method),
    ("end record counting 3 members for 2", count_3_for_2),
    ("65,535 members (count 0xFFFF, no ZIP64)", many_members(65535, cut=False)),
    ("70,000 members, count cut to 16 bits, no ZIP64", many_members(70000, cut=True)),
    ("names of the day that the window does not take", names_not_taken),
    ("interval files at the size bound", size_bounds),
    ("a day of 290 interval files", crowded_day),
]


# Differences that stand open, each with the very lines it prints: the case
# is then reported as known rather than failed, and fails again as soon as
# it differs in any other way, or no longer differs (its entry is then to
# go). Only for cases that the export does not yet follow.
KNOWN_DIFFERENCES = {}


# --- The comparison

def compare(tropolux, work, archive, names):
    """The differences between the export and unzip for one archive, as
    lines of text; none when they agree."""
    differences = []
    rows, status, said = export(tropolux, archive, os.path.join(work, "export.csv"))
    if status not in (0, 2) and not rows:
        differences.append(f"the export wrote nothing (exit status {status}): {said}")
    exported = {}
    for row in rows:
        day = row["start_mez"][:10].replace("-", "")
        exported.setdefault(day, []).append(row)

    days = sorted({day for day in map(day_of_name, names) if day} | set(exported))
    for day in days:
        shown = f"{day[6:8]}.{day[4:6]}.{day[0:4]}"
        taken, unzip_status, unzip_said = unzip_day(archive, day, os.path.join(work, "unzipped"))
        day_rows = exported.get(day, [])
        rows_by_member = {}
        for row in day_rows:
            name = member_name(row["member"])
            if name in rows_by_member:
                differences.append(f"day {shown}, member {name}: exported twice")
            rows_by_member[name] = row
        only_unzip = sorted(set(taken) - set(rows_by_member))
        only_export = sorted(set(rows_by_member) - set(taken))
        if only_unzip:
            differences.append(f"day {shown}: the window takes from unzip (exit status {unzip_status}), "
                               "the export leaves out: " + ", ".join(only_unzip))
        if only_export:
            differences.append(f"day {shown}: the export writes, the window does not take from unzip (exit status "
                               f"{unzip_status}): " + ", ".join(only_export))
        for name in sorted(set(taken) & set(rows_by_member)):
            items, why = parse_interval(taken[name])
            if items is None:
                differences.append(f"day {shown}, member {name}: the test cannot read the file unzip wrote ({why})")
                continue
            expected = expected_row(name, items)
            got = row_values(rows_by_member[name])
            for field, (value, text) in expected.items():
                if got.get(field) != value:
                    differences.append(f"day {shown}, member {name}: {field} is {rows_by_member[name].get(field)!r} "
                                       f"in the export, {text!r} from the file")
    return differences


def main():
    tropolux, work = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    if not shutil.which("unzip"):
        print("Info-ZIP unzip is not installed (Debian package unzip): nothing to compare with")
        return 1
    passed = failed = skipped = known = 0
    only = sys.argv[3:]  # titles to run, for a look at one archive
    for number, (title, make) in enumerate(CASES, 1):
        if only and not any(part in title for part in only):
            continue
        archive = os.path.join(work, f"archive{number}.zip")
        if os.path.exists(archive):
            os.remove(archive)
        names = make(work, archive)
        if isinstance(names, str):
            print(f"skip - {title}: {names}")
            skipped += 1
            continue
        differences = compare(tropolux, work, archive, names)
        if title in KNOWN_DIFFERENCES:
            if differences == KNOWN_DIFFERENCES[title]:
                known += 1
                print(f"known - {title} ({archive})")
                for line in differences:
                    print(f"         {line}")
                continue
            differences = differences or ["no difference any more: its entry in KNOWN_DIFFERENCES is to go"]
        if differences:
            failed += 1
            print(f"FAIL - {title} ({archive})")
            for line in differences:
                print(f"         {line}")
        else:
            passed += 1
            print(f"ok   - {title}")
    if known:
        print(f"{known} known differences stand open")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
