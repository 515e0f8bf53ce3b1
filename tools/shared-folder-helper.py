#!/usr/bin/python3
"""Steps of tools/shared-folder-test that the shell does badly: the other
user's moves against a viewer, watching a folder, writing test archives.

    shared-folder-helper.py flood FOLDER COUNT
        Makes FOLDER/sub holding COUNT empty files; FOLDER and sub are open
        to everyone, so that a viewer that takes FOLDER for a dead run's
        staging folder gets on with deleting in it. Run as the other user.
    shared-folder-helper.py move-on-delete SUB TARGET READY REPORT
        Waits (inotify) for the first deletion in SUB, then renames SUB to
        TARGET at once. Writes READY once it watches and, after the rename,
        REPORT naming what was deleted first. Run as the other user.
    shared-folder-helper.py record FOLDER READY LOG
        Writes to LOG, a line each, every name made or moved into FOLDER
        until it is ended. Writes READY once it watches.
    shared-folder-helper.py archives TEMPLATE FOLDER
        Writes FOLDER/day.zip: 1 July 2009 with 06:00 and 06:05 of 0.25 mm
        each, 2 July with 12:00. And FOLDER/liar.zip: 1 July with 06:00,
        06:05, 06:10 and 06:15, of which 06:05 declares 2048 bytes in both
        its headers but inflates to 5 MB (CRC of the 5 MB), 2 July with
        12:00. TEMPLATE is an interval file whose spectrum they share.
    shared-folder-helper.py interval TEMPLATE DAY TIME AMOUNT OUT
        Writes the interval file OUT like TEMPLATE but of DAY ("dd.mm.yyyy"),
        TIME ("hh:mm:ss") and AMOUNT (mm, as written in the file).
"""
import ctypes
import os
import struct
import sys
import zlib

IN_CREATE = 0x100
IN_DELETE = 0x200
IN_MOVED_TO = 0x080


def inotify(folder, mask):
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    fd = libc.inotify_init1(0)
    if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), mask) < 0:
        sys.exit(f"shared-folder-helper.py: no inotify watch on {folder}: {os.strerror(ctypes.get_errno())}")
    return fd


def events(buffer):
    """(mask, name) of each event in what one read gave."""
    at = 0
    while at < len(buffer):
        _, mask, _, length = struct.unpack_from("iIII", buffer, at)
        name = buffer[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
        yield mask, name
        at += 16 + length


def flood(folder, count):
    sub = os.path.join(folder, "sub")
    os.mkdir(folder)
    os.mkdir(sub)
    for i in range(count):
        os.close(os.open(os.path.join(sub, f"f{i:06d}"), os.O_CREAT | os.O_WRONLY, 0o666))
    os.chmod(sub, 0o777)
    os.chmod(folder, 0o777)


def move_on_delete(sub, target, ready, report):
    fd = inotify(sub, IN_DELETE)
    with open(ready, "w") as f:
        f.write("watching\n")
    buffer = os.read(fd, 4096)
    # The rename first: every moment counts against the viewer's walk.
    os.rename(sub, target)
    _, name = next(events(buffer))
    with open(report, "w") as f:
        f.write(f"moved after the deletion of {name}\n")


def record(folder, ready, log):
    fd = inotify(folder, IN_CREATE | IN_MOVED_TO)
    with open(ready, "w") as f:
        f.write("watching\n")
    with open(log, "a") as out:
        while True:
            for _, name in events(os.read(fd, 65536)):
                out.write(name + "\n")
                out.flush()


def interval_bytes(template, day, time, amount):
    with open(template, "rb") as f:
        head, rest = f.read().split(b"\r\n", 1)
    items = head.split(b",")
    items[0] = f'"{day}"'.encode()
    items[1] = f'"{time}"'.encode()
    items[3] = amount.encode()
    return b",".join(items) + b"\r\n" + rest


def interval(template, day, time, amount, out):
    with open(out, "wb") as f:
        f.write(interval_bytes(template, day, time, amount))


def name_of(day, time):
    d, m, y = day.split(".")
    return f"Tropolux_{y}{m}{d}{time.replace(':', '')}.csv"


def write_zip(path, members):
    """members: (name, data, declared size or None). Written by hand, so
    that a member may declare another size than its data inflate to."""
    dos_time, dos_date = (12 << 11), ((2009 - 1980) << 9) | (7 << 5) | 1
    local, central = bytearray(), bytearray()
    for name, data, declared in members:
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        size = len(data) if declared is None else declared
        raw = name.encode()
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, dos_time, dos_date, crc, len(packed), size,
                             len(raw), 0) + raw + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, 0, 8, dos_time, dos_date, crc,
                               len(packed), size, len(raw), 0, 0, 0, 0, 0o100644 << 16, offset) + raw
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(local), 0)
    with open(path, "wb") as f:
        f.write(local + central + end)


def archives(template, folder):
    def member(day, time, amount):
        return name_of(day, time), interval_bytes(template, day, time, amount)

    write_zip(os.path.join(folder, "day.zip"), [
        (*member("01.07.2009", "06:00:00", "0.25"), None),
        (*member("01.07.2009", "06:05:00", "0.25"), None),
        (*member("02.07.2009", "12:00:00", "0.2"), None),
    ])
    # Five megabytes that look like an interval file running on: its head,
    # then spectrum lines over and over.
    first = interval_bytes(template, "01.07.2009", "06:05:00", "0.2")
    line = b",".join([b"0"] * 32) + b"\r\n"
    big = first + line * ((5 * 1024 * 1024 - len(first)) // len(line) + 1)
    write_zip(os.path.join(folder, "liar.zip"), [
        (*member("01.07.2009", "06:00:00", "0.2"), None),
        (name_of("01.07.2009", "06:05:00"), big, 2048),
        (*member("01.07.2009", "06:10:00", "0.2"), None),
        (*member("01.07.2009", "06:15:00", "0.2"), None),
        (*member("02.07.2009", "12:00:00", "0.2"), None),
    ])


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "flood":
        flood(arguments[0], int(arguments[1]))
    elif command == "move-on-delete":
        move_on_delete(*arguments)
    elif command == "record":
        record(*arguments)
    elif command == "archives":
        archives(*arguments)
    elif command == "interval":
        interval(*arguments)
    else:
        sys.exit(f"shared-folder-helper.py: unknown command {command}")
