#!/usr/bin/env python3
""""tropolux summary" on a year of made-up interval files, against the
members themselves.

    check_summary.py TROPOLUX WORK_FOLDER

Writes a zip archive of 2009 with Python's zipfile: days spread over the
year, a day with damaged members (a bad amount, a bad count, a file cut
short, two files of the same start), which count as the main window counts
its list: every interval file for the rain duration, and the amount of
each whose first four items read for the total; an event that rains on
across midnight, the two days on which the clocks change in summer (the
files' names are MEZ all year, so neither day gains or loses an hour),
intervals at the first and the last minute of a MEZ day, and dry spells of
55 and of 60 minutes between intervals. The expected rows come from the
small parser below, which reads each member's items with the csv module:
never from the program. Each case prints "ok" or "FAIL"; the script fails
when any case does.
"""

import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile
from datetime import date, datetime, timedelta

INTERVAL = 5  # minutes


# --- The archive

def interval_file(day, minute, serial):
    """A valid interval file for `day` at `minute` (MEZ), its values from `serial`."""
    intensity = f"{serial % 97 * 0.173:.3f}"
    amount = f"{serial % 89 * 0.0137:.4f}"
    head = (f'"{day:%d.%m.%Y}","{minute // 60:02d}:{minute % 60:02d}:00",{intensity},{amount},'
            f"61,'RA','R',{serial * 7 % 5000}")
    rows = [",".join(str((serial + row + column) % 11) for column in range(32)) for row in range(32)]
    return ("\r\n".join([head] + rows) + "\r\n").encode("ascii")


def name_of(day, minute, seconds=True):
    stem = f"Tropolux_{day:%Y%m%d}{minute // 60:02d}{minute % 60:02d}"
    return stem + ("00.csv" if seconds else ".csv")


def run_of(day, first_minute, count):
    return [(day, first_minute + INTERVAL * i) for i in range(count)]


def planned_intervals():
    """(day, minute) of every sound interval file, MEZ."""
    plan = []
    # A few hours of rain on a day of each week.
    first = date(2009, 1, 5)
    for week in range(52):
        day = first + timedelta(days=7 * week)
        plan += run_of(day, 8 * 60 + week % 7 * 35, 6 + week % 5)
        plan += run_of(day, 15 * 60, 3)
    # An event across midnight, 14 to 15 August.
    plan += run_of(date(2009, 8, 14), 23 * 60 + 20, 8)
    plan += run_of(date(2009, 8, 15), 0, 9)
    # The first and the last interval of a MEZ day: 1 July at 00:00 is
    # 30 June 23:00 UTC, 31 July at 23:55 is still 31 July in MEZ.
    plan += [(date(2009, 7, 1), 0), (date(2009, 7, 31), 23 * 60 + 55)]
    # The days the clocks change: in MEZ every hour is there once.
    plan += run_of(date(2009, 3, 29), 1 * 60 + 30, 24)
    plan += run_of(date(2009, 10, 25), 1 * 60 + 30, 24)
    # Dry spells: 55 minutes keep an event, 60 part it.
    plan += [(date(2009, 9, 9), 10 * 60), (date(2009, 9, 9), 11 * 60)]
    plan += [(date(2009, 9, 9), 13 * 60), (date(2009, 9, 9), 14 * 60 + 5)]
    return sorted(set(plan))


def broken_members():
    """Damaged members of 10 May, by name."""
    day = date(2009, 5, 10)
    good = interval_file(day, 12 * 60 + 30, 1)
    later = interval_file(day, 12 * 60 + 50, 2)
    return [
        (name_of(day, 12 * 60 + 30), good.replace(b",0.0137,", b",abc,", 1)),  # a bad amount: no total
        (name_of(day, 12 * 60 + 35), good[:60]),  # cut short after the first four items
        (name_of(day, 12 * 60 + 50), later[:-20] + b"x,1,2\r\n"),  # a bad count, after them
    ], [
        # The same start as 12:40 below, written without seconds.
        (name_of(day, 12 * 60 + 40, seconds=False), interval_file(day, 12 * 60 + 40, 999)),
    ]


def write_archive(path):
    members = []
    for serial, (day, minute) in enumerate(planned_intervals(), start=1):
        members.append((name_of(day, minute), interval_file(day, minute, serial)))
    # 10 May: two sound intervals and four damaged ones.
    day = date(2009, 5, 10)
    bad, late_twins = broken_members()
    members += bad
    members.append((name_of(day, 12 * 60 + 40), interval_file(day, 12 * 60 + 40, 7001)))
    members += late_twins
    members.append((name_of(day, 12 * 60 + 45), interval_file(day, 12 * 60 + 45, 7002)))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(zipfile.ZipInfo(name, date_time=(2009, 12, 31, 12, 0, 0)), data,
                             compress_type=zipfile.ZIP_DEFLATED)
    return members


# --- The test's own reading of the members

def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def items_of(data):
    """Every item of an interval file, by the csv module: commas and line ends part them."""
    items = []
    for row in csv.reader(io.StringIO(data.decode("latin-1")), skipinitialspace=True):
        items += [item.strip() for item in row]
    return items


def head_of(data):
    """(intensity, amount), items 3 and 4, as the day total reads a file;
    None when they do not read."""
    items = items_of(data)
    if len(items) < 4:
        return None
    try:
        return f32(float(items[2])), f32(float(items[3]))
    except ValueError:
        return None


def start_of(name):
    """The MEZ start of a member, as an absolute minute and a day."""
    day = datetime.strptime(name[9:17], "%Y%m%d").date()
    minute = int(name[17:19]) * 60 + int(name[19:21])
    return day, minute


class Figures:
    def __init__(self):
        self.intervals, self.total, self.peak, self.left_out = 0, 0.0, None, 0

    def add(self, intensity, amount):
        self.intervals += 1  # five minutes of rain, whether its amount reads or not
        if amount is None:
            return
        self.total = f32(self.total + amount)  # summed as a 32-bit float, in time order
        self.peak = intensity if self.peak is None else max(self.peak, intensity)


def expected_days(members):
    """By day: the interval files in start order, each with its items 3 and
    4 or None, and the members left out of the total."""
    days = {}
    for name, data in sorted(members, key=lambda member: (start_of(member[0]), member[0] != name_of(
            *start_of(member[0])))):
        day, minute = start_of(name)
        entry = days.setdefault(day, {"intervals": [], "left_out": 0})
        head = head_of(data)
        if head is None:
            entry["left_out"] += 1
        entry["intervals"].append((minute, *(head or (None, None))))
    return days


def calendar_rows(days, key):
    rows = {}
    for day in sorted(days):
        row = rows.setdefault(key(day), Figures())
        for _, intensity, amount in days[day]["intervals"]:
            row.add(intensity, amount)
        row.left_out += days[day]["left_out"]
    return rows


def event_rows(days, gap):
    events = []
    last_end = None
    for day in sorted(days):
        counted = None
        for minute, intensity, amount in days[day]["intervals"]:
            start = datetime.combine(day, datetime.min.time()) + timedelta(minutes=minute)
            if last_end is None or (start - last_end) >= timedelta(minutes=gap):
                events.append([start, None, Figures()])
                counted = None
            event = events[-1]
            if counted is not event:
                event[2].left_out += days[day]["left_out"]
                counted = event
            event[2].add(intensity, amount)
            last_end = start + timedelta(minutes=INTERVAL)
            event[1] = last_end
    mez = "%Y-%m-%dT%H:%M:00+01:00"
    return {(start.strftime(mez), end.strftime(mez)): figures for start, end, figures in events}


# --- Checks

passed = failed = 0


def check(description, holds, detail=""):
    global passed, failed
    if holds:
        passed += 1
        print(f"ok   - {description}")
    else:
        failed += 1
        print(f"FAIL - {description}{': ' + detail if detail else ''}")


def run(program, *arguments):
    environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        environment.pop(name, None)
    done = subprocess.run([program, "summary", *arguments], capture_output=True, env=environment)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def compare_rows(what, table, expected, key_columns):
    reader = csv.DictReader(io.StringIO(table))
    got = {tuple(row[c] for c in key_columns): row for row in reader}
    check(f"{what}: the rows are those of the members ({len(expected)})",
          sorted(got) == sorted(expected),
          f"missing {sorted(set(expected) - set(got))[:3]}, extra {sorted(set(got) - set(expected))[:3]}")
    wrong = []
    for key, figures in expected.items():
        row = got.get(key)
        if row is None:
            continue
        peak = "" if figures.peak is None else figures.peak
        values = (int(row["intervals"]), int(row["rain_duration [min]"]), f32(float(row["total [mm]"])),
                  row["peak_intensity [mm/h]"] and f32(float(row["peak_intensity [mm/h]"])), int(row["left_out"]))
        wanted = (figures.intervals, INTERVAL * figures.intervals, figures.total, peak, figures.left_out)
        if values != wanted:
            wrong.append(f"{key}: {values} instead of {wanted}")
    check(f"{what}: every row's count, duration, total, peak and members left out", not wrong, "; ".join(wrong[:3]))
    return got


def main():
    program, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chdir(work)
    members = write_archive("jahr.zip")
    days = expected_days(members)

    status, table, errors = run(program, "jahr.zip", "--by", "day")
    check("--by day ends with 2: members were left out", status == 2, f"{status}, {errors}")
    check("the member whose amount does not read is named on standard error, and only it",
          "Tropolux_200905101230" in errors and "Tropolux_200905101235" not in errors
          and "Tropolux_200905101240.csv" not in errors and "Tropolux_200905101250" not in errors, errors)
    check("the header is the table's",
          table.splitlines()[0] == "start,intervals,rain_duration [min],total [mm],peak_intensity [mm/h],left_out",
          table.splitlines()[0])
    by_day = compare_rows("--by day", table, calendar_rows(days, lambda d: (d.isoformat(),)), ["start"])
    check("10 May: six interval files, as the main window lists them, one left out of the total",
          by_day.get(("2009-05-10",), {}).get("intervals") == "6" and by_day[("2009-05-10",)]["left_out"] == "1")
    check("1 July's 00:00 MEZ belongs to 1 July", ("2009-07-01",) in by_day and ("2009-06-30",) not in by_day)
    check("29 March in MEZ: 24 intervals, 120 minutes",
          by_day.get(("2009-03-29",), {}).get("rain_duration [min]") == "120")

    status, table, _ = run(program, "jahr.zip", "--by", "month")
    check("--by month ends with 2", status == 2)
    compare_rows("--by month", table, calendar_rows(days, lambda d: (d.replace(day=1).isoformat(),)), ["start"])

    status, table, _ = run(program, "jahr.zip", "--by", "year", "-o", "jahr.csv")
    check("--by year -o writes the file and ends with 2", status == 2 and os.path.exists("jahr.csv"))
    compare_rows("--by year", open("jahr.csv").read(), calendar_rows(days, lambda d: (f"{d.year}-01-01",)), ["start"])

    status, table, _ = run(program, "jahr.zip", "--by", "event")
    check("--by event ends with 2", status == 2)
    events = compare_rows("--by event", table, event_rows(days, 60), ["start", "end"])
    check("the event across midnight runs from 14 August 23:20 to 15 August 00:45",
          ("2009-08-14T23:20:00+01:00", "2009-08-15T00:45:00+01:00") in events)
    check("a dry spell of 55 minutes keeps an event, one of 60 parts it",
          ("2009-09-09T10:00:00+01:00", "2009-09-09T11:05:00+01:00") in events
          and ("2009-09-09T14:05:00+01:00", "2009-09-09T14:10:00+01:00") in events)

    status, table, _ = run(program, "jahr.zip", "--by", "event", "--gap", "30")
    compare_rows("--by event --gap 30", table, event_rows(days, 30), ["start", "end"])

    status, table, _ = run(program, "jahr.zip", "--from", "2009-08-01", "--to", "2009-08-31")
    check("a month without members left out ends with 0", status == 0)
    august = {d: v for d, v in days.items() if d.month == 8}
    compare_rows("--from 2009-08-01 --to 2009-08-31", table, calendar_rows(august, lambda d: (d.isoformat(),)),
                 ["start"])

    refusals = [
        (["jahr.zip", "--by", "week"], "Unbekannter Zeitraum „week“"),
        (["jahr.zip", "--gap", "0"], "„0“ ist keine Zahl von Minuten"),
        (["jahr.zip", "--from", "2009-02-30"], "„2009-02-30“ ist kein Datum"),
        (["nichtda.zip"], "nichtda.zip"),
        (["jahr.zip", "--from", "2010-01-01"], "keine Intervalldateien"),
        (["jahr.zip", "-o", "jahr.csv"], "„jahr.csv“ gibt es schon"),
        (["jahr.zip", "-o", "Tropolux_Summen.csv"], "gelten als Intervalldateien"),
        ([], "Es fehlt das Archiv"),
    ]
    for arguments, text in refusals:
        status, _, errors = run(program, *arguments)
        check(f"summary {' '.join(arguments)} ends with 1 and says “{text}”", status == 1 and text in errors,
              f"{status}: {errors.strip()}")
    status, help_text, _ = run(program, "--help")
    check("summary --help names --by and the exit statuses",
          status == 0 and "--by <ZEITRAUM>" in help_text and "Exit-Status" in help_text)

    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
