#!/usr/bin/python3
r"""Checks an exported netCDF file or CSV table against the interval files in
the archive itself, read here with zipfile and the csv module, independently
of the program:

    check_export.py ARCHIVE --from YYYY-MM-DD --to YYYY-MM-DD
                    [--nc FILE [--station STATIONFILE]]
                    [--csv FILE --dialect tools|excel-de] [--messages FILE] [--names-only]

netCDF: xarray's CF decoding of time must give each interval's start in UTC
(MEZ - 1 h), with bounds from there to five minutes later; netCDF4 gives
every count, with the fill value exactly where the file holds -1, and every
reading and code; `ncdump -h` must show the CF attributes. The file must
keep CF 1.10's rules as this check states them (check_cf): bounds without
fill values, coordinates monotonic and inside their bounds, flags with as
many meanings as values, a time series with its station, every unit one
that udunits2 reads. Classes are selected by diameter and fall velocity
through xarray. --station: the station variables and attributes hold what
that file (INI or JSON, read here with configparser and json) says; without
it they hold fill values.

--dsd-area CM2 or LxW (a light sheet's length and width in mm): the drops'
quantities of every interval, worked out here from the member's counts by
the formulas (N(D), Nt, R, LWC, Z in dBZ, Dm, sigma_m, Nw over the shown
classes, A(D) = L (W - D/2) for a light sheet), must equal what xarray reads
from the netCDF file, or pandas from the tools table, as floats; an
interval without drops holds fill values or empty fields.

CSV: every line against the same files. The tools form read by pandas'
plain call, `pandas.read_csv(f, parse_dates=["start_utc"])`, must give each
interval's start in UTC; the German spreadsheet form has semicolons and
decimal commas. --messages: the program's standard error must name every
member that is left out, in the printable form of its name, and hold no
control character. --names-only: the intervals are taken from the members'
names alone, for an archive of a year whose contents would take minutes to
read here; the times, names and CF rules are checked, not the readings.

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
import configparser
import csv
import datetime
import functools
import io
import json
import math
import re
import subprocess
import sys
import zipfile
import zlib

import netCDF4
import numpy as np
import pandas as pd
import xarray as xr

NAME = re.compile(rb"(?i)^tropolux_(\d{8})(\d{2})(\d{2})[A-Za-z0-9_.-]*\.csv\Z")
# Any member that a day's pattern takes, and a plain name of another kind
# of file, which is left without a word.
OF_THE_DAY = re.compile(rb"(?i)^tropolux_(\d{8})")
OTHER_FILE = re.compile(rb"^[A-Za-z0-9_.-]*\.(?![cC][sS][vV])[A-Za-z0-9_-]*\Z")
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


def expected(archive_path, first, last, contents=True):
    """The intervals an export must hold, in order, and the members it must name as left out.
    Without `contents` only the names are read: every member counts as sound."""
    intervals, skipped = [], []
    with zipfile.ZipFile(archive_path) as archive:
        listed = []
        refused = []  # (day, name) of members that the window names and does not take
        for order, info in enumerate(archive.infolist()):
            match = NAME.match(raw_name(info))
            if not match:
                of_day = OF_THE_DAY.match(raw_name(info))
                name = raw_name(info)
                if info.create_system == 0 and b"/" not in name:
                    name = name.replace(b"\\", b"/")
                if of_day and not OTHER_FILE.match(name):
                    try:
                        day = datetime.datetime.strptime(of_day.group(1).decode(), "%Y%m%d").date()
                    except ValueError:
                        continue
                    if first <= day <= last:
                        refused.append((day, raw_name(info)))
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
            if not contents:
                intervals.append(dict(day=day, minute=minute, member=escaped(raw)))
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
    # Only on a day with interval files are the others named.
    interval_days = {day for day, _, _, _ in listed}
    skipped += [raw for day, raw in refused if day in interval_days]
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
# The classes beyond, as the file continues the table: the width doubles
# after each group of five, the last group filled up first (diameter 22-25
# 1 mm, 26-30 2 mm, 31-32 4 mm; velocity 28-30 1.6 m/s, 31-32 3.2 m/s).
DIAMETER_BOUNDS_ALL = bounds([(0.125, 10), (0.25, 5), (0.5, 5), (1.0, 5), (2.0, 5), (4.0, 2)])
VELOCITY_BOUNDS_ALL = bounds([(0.1, 10), (0.2, 5), (0.4, 5), (0.8, 5), (1.6, 5), (3.2, 2)])


# CF: flag_meanings is a blank-separated list of words made of
# letters, digits and _ - . + @.
FLAG_WORD = re.compile(r"^[A-Za-z0-9_.+@-]+$")


@functools.lru_cache(maxsize=None)
def udunits_reads(unit):
    """Whether udunits2 takes `unit`: it ends with 1 and "Don't recognize" on one it cannot parse."""
    done = subprocess.run(["udunits2", "-H", unit, "-W", ""], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode == 0


def attributes(variable):
    return {name: variable.getncattr(name) for name in variable.ncattrs()}


def check_cf(path):
    """CF 1.10's rules that the file must keep, checked here from the conventions' text."""
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_mask(False)
        check("Conventions names CF-1.10", nc.getncattr("Conventions").split()[0] == "CF-1.10")
        # A boundary variable has no _FillValue or missing_value of its own.
        bounded = [(name, v) for name, v in nc.variables.items() if "bounds" in v.ncattrs()]
        check(f"{len(bounded)} variables have bounds (time, diameter, fall_velocity)", len(bounded) == 3)
        for name, variable in bounded:
            bnds = nc.variables.get(variable.bounds)
            check(f"{name}'s bounds {variable.bounds} are there", bnds is not None)
            if bnds is None:
                continue
            check(f"{variable.bounds} has no _FillValue or missing_value",
                  not {"_FillValue", "missing_value"} & set(bnds.ncattrs()))
            check(f"{variable.bounds} has the dimensions of {name} and a last one of 2",
                  bnds.dimensions[:-1] == variable.dimensions and bnds.shape[-1] == 2)
            values = np.asarray(variable[:], dtype=np.float64)
            edges = np.asarray(bnds[:], dtype=np.float64)
            # A coordinate variable's values are strictly monotonic and none is missing.
            check(f"{name} holds a value for each of its {len(values)} entries, none a fill value",
                  bool(np.isfinite(values).all()) and not (np.abs(values) > 1e30).any())
            check(f"{name} rises strictly", len(values) < 2 or bool((np.diff(values) > 0).all()))
            check(f"each {name} lies inside its bounds, which are numbers, not fill values",
                  bool(((edges[:, 0] <= values) & (values <= edges[:, 1])).all())
                  and bool(np.isfinite(edges).all()) and not (np.abs(edges) > 1e30).any())
            if name != "time":  # intervals may be missing; classes may not
                check(f"the bounds of {name} meet without gap or overlap",
                      len(values) < 2 or bool((edges[1:, 0] == edges[:-1, 1]).all()))
        # flag_values and flag_meanings pair up.
        flagged = [(name, v) for name, v in nc.variables.items() if "flag_values" in v.ncattrs()]
        check("weather_code, a category, has no units", "units" not in nc["weather_code"].ncattrs())
        check(f"weather_code and the classes' known flags are flag variables ({[n for n, _ in flagged]})",
              {"weather_code", "diameter_class_known", "velocity_class_known"} <= {n for n, _ in flagged})
        for name, variable in flagged:
            values = np.atleast_1d(variable.getncattr("flag_values"))
            meanings = variable.getncattr("flag_meanings").split(" ")
            check(f"{name}: {len(values)} flag_values, {len(meanings)} flag_meanings",
                  len(values) == len(meanings) and len(values) > 0)
            check(f"{name}: each meaning is one word of CF's characters",
                  all(FLAG_WORD.match(m) for m in meanings))
            check(f"{name}: flag_values are distinct and of the variable's type ({values.dtype}, {variable.dtype})",
                  len(set(values.tolist())) == len(values) and values.dtype == variable.dtype)
            check(f"{name} carries no units: a category has none", "units" not in variable.ncattrs())
            data = np.unique(np.asarray(variable[:]))
            check(f"{name} holds only its flag values ({sorted(set(data.tolist()) - set(values.tolist()))} besides)",
                  set(data.tolist()) <= set(values.tolist()))
        # A single time series names its feature type and its station.
        check("featureType is timeSeries", getattr(nc, "featureType", None) == "timeSeries")
        roles = [name for name, v in nc.variables.items() if "cf_role" in v.ncattrs()]
        check(f"one variable has a cf_role ({roles}): station_name, timeseries_id",
              roles == ["station_name"] and nc["station_name"].cf_role == "timeseries_id")
        stations = {"lat": ("latitude", "degrees_north"), "lon": ("longitude", "degrees_east"),
                    "alt": ("height_above_mean_sea_level", "m")}
        for name, (standard, unit) in stations.items():
            variable = nc.variables.get(name)
            check(f"{name} is a scalar with standard_name {standard} and units {unit}",
                  variable is not None and variable.dimensions == ()
                  and getattr(variable, "standard_name", "") == standard and getattr(variable, "units", "") == unit)
        timed = [name for name, v in nc.variables.items()
                 if v.dimensions[:1] == ("time",) and name not in ("time", "time_bnds")]
        wrong = [name for name in timed
                 if not {"lat", "lon", "alt", "station_name"} <= set(getattr(nc[name], "coordinates", "").split())]
        check(f"each of the {len(timed)} data variables names lat lon alt station_name among its coordinates"
              + (f": not {wrong}" if wrong else ""), len(timed) >= 8 and not wrong)
        # Units are a string that udunits reads. The call must tell a
        # bad unit from a good one, or it proves nothing.
        check("udunits2 refuses 'mmh-1' and 'category', takes 'mm h-1' and 'degrees_north'",
              not udunits_reads("mmh-1") and not udunits_reads("category")
              and udunits_reads("mm h-1") and udunits_reads("degrees_north"))
        units = [(name, v.getncattr("units")) for name, v in nc.variables.items() if "units" in v.ncattrs()]
        unread = [f"{name}: {unit!r}" for name, unit in units if not isinstance(unit, str) or not udunits_reads(unit)]
        check(f"udunits2 reads each of the {len(units)} units" + (f", not {unread}" if unread else ""),
              len(units) >= 8 and not unread)


def check_station(path, station):
    """The station's variables and attributes: what `station` says, or fill values where it says nothing."""
    header = subprocess.run(["ncdump", "-h", path], check=True, stdout=subprocess.PIPE, text=True).stdout
    values = subprocess.run(["ncdump", "-v", "station_name,lat,lon,alt", path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    data = values.split("\ndata:", 1)[-1]
    for name in ("lat", "lon", "alt"):
        check(f"ncdump -h shows {name}'s _FillValue", f"{name}:_FillValue = " in header)
    # ncdump shows a text's bytes beyond ASCII as octal escapes.
    name = station.get("name") or ""
    shown = "".join(chr(b) if 32 <= b < 127 and b not in b'"\\' else f"\\{b:03o}" for b in name.encode())
    check(f"ncdump -v shows station_name = \"{shown}\"", f'station_name = "{shown}" ;' in data)
    with xr.open_dataset(path) as dataset:
        got = dataset["station_name"].values.item() if "station_name" in dataset else None
        got = got.decode() if isinstance(got, bytes) else got
        check(f"xarray reads station_name {got!r} as a coordinate of intensity",
              got == name and "station_name" in dataset["intensity"].coords)
    with netCDF4.Dataset(path) as nc:
        for key, name, short in (("latitude", "lat", "geospatial_lat"), ("longitude", "lon", "geospatial_lon"),
                                 ("altitude", "alt", "geospatial_vertical")):
            value = station.get(key)
            shown = re.search(rf"\n {name} = ([^ ;]+) ;", data)
            if name not in nc.variables:
                check(f"there is a variable {name}", False)
            elif value is None:
                check(f"{name} is a fill value where the station has none (ncdump -v shows {shown and shown[1]})",
                      np.ma.is_masked(nc[name][...]) and shown is not None and shown[1] == "_")
                check(f"no {short}_min where the station has no {key}", f":{short}_min" not in header)
            else:
                check(f"{name} = {value} as the station file says (ncdump -v shows {shown and shown[1]})",
                      float(nc[name][...]) == value and shown is not None and float(shown[1]) == value)
                shown = [re.search(rf":{short}_{end} = ([^ ;]+) ;", header) for end in ("min", "max")]
                check(f"ncdump -h shows {short}_min = {short}_max = {value}",
                      all(m is not None and float(m[1]) == value for m in shown))
        if station.get("institution"):
            check(f"ncdump -h shows :institution = \"{station['institution']}\"",
                  f':institution = "{station["institution"]}" ;' in header)
        else:
            check("no institution attribute where the station has none", "institution" not in nc.ncattrs())
        if station.get("name"):
            check(f"ncdump -h shows the station's name in the title",
                  re.search(rf':title = ".*{re.escape(station["name"])}', header) is not None)


def read_station(path):
    """A station file as a user writes it: JSON when it starts with {, INI otherwise."""
    text = open(path, encoding="utf-8-sig").read()
    if text.lstrip().startswith("{"):
        station = json.loads(text)
    else:
        parser = configparser.ConfigParser(default_section="-", interpolation=None)
        parser.read_string("[top]\n" + text)
        station = {**parser["top"], **(parser["station"] if parser.has_section("station") else {})}
        for key in ("latitude", "longitude", "altitude"):
            if key in station:
                station[key] = float(station[key].replace(",", "."))
    return station


def check_classes(path):
    """Classes picked by diameter and fall velocity, as a user of xarray does it."""
    with xr.open_dataset(path) as data:
        for coordinate, dimension, edges, low, high in (("diameter", "diameter_class", DIAMETER_BOUNDS, 0.5, 2.0),
                                                        ("fall_velocity", "velocity_class", VELOCITY_BOUNDS, 1.0, 4.0)):
            centres = edges.mean(axis=1)
            wanted = [k + 1 for k, centre in enumerate(centres) if low <= centre <= high]
            try:
                picked = data.swap_dims({dimension: coordinate}).sel({coordinate: slice(low, high)})
                got = picked[dimension].values.tolist()
                counts = picked["number_of_particles"].shape
                fault = ""
            except Exception as error:  # the fault itself is what the check reports
                got, counts, fault = None, None, f": {type(error).__name__} {error}"
            check(f"swap_dims({dimension}=\"{coordinate}\").sel({coordinate}=slice({low}, {high})) gives "
                  f"classes {wanted[0]}-{wanted[-1]} (got {got}){fault}",
                  got == wanted and counts is not None and counts[1:].count(len(wanted)) == 1)


def check_netcdf(path, intervals, source, first, last, station, unmeasured_wanted=True):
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
        check("time_bnds[:, 0] is each interval's start from its member's name, MEZ - 60 min",
              len(spans) == n and bool((spans[:, 0] == wanted).all()))
        check("time_bnds[:, 1] is five minutes after it",
              len(spans) == n and bool((spans[:, 1] == wanted + np.timedelta64(5, "m")).all()))
    check_cf(path)
    check_classes(path)
    check_station(path, station)
    with netCDF4.Dataset(path) as nc:
        nc.set_auto_mask(False)  # a fill value is a value here, and a wrong one
        velocity = nc["fall_velocity_bnds"][:]
        diameter = nc["diameter_bnds"][:]
        check("velocity bounds of classes 1-27 in m/s as the chart's, 28-32 continuing them",
              np.allclose(velocity, VELOCITY_BOUNDS_ALL) and np.allclose(velocity[:27], VELOCITY_BOUNDS))
        check("diameter bounds of classes 1-21 in mm as the chart's, 22-32 continuing them",
              np.allclose(diameter, DIAMETER_BOUNDS_ALL) and np.allclose(diameter[:21], DIAMETER_BOUNDS))
        check("class centres lie in the middle of their bounds",
              np.allclose(nc["diameter"][:], DIAMETER_BOUNDS_ALL.mean(axis=1))
              and np.allclose(nc["fall_velocity"][:], VELOCITY_BOUNDS_ALL.mean(axis=1)))
        for name, known in (("diameter_class_known", 21), ("velocity_class_known", 27)):
            if name not in nc.variables:
                check(f"there is a variable {name}", False)
                continue
            flags = nc[name]
            meanings = dict(zip(np.atleast_1d(flags.flag_values).tolist(), flags.flag_meanings.split()))
            said = [meanings.get(int(v), "?") for v in flags[:]]
            check(f"{name} says classes 1-{known} have a known span, {known + 1}-32 a continued one ({said[known - 1:known + 1]})",
                  said == [meanings.get(1)] * known + [meanings.get(0)] * (32 - known) and meanings.get(1) != meanings.get(0))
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
    if n and "counts" not in intervals[0]:
        return  # names only: the readings are not known here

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
              mask.shape == files.shape and bool((mask == (files == -1)).all()) and (unmeasured > 0 or not unmeasured_wanted))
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



TOOLS_HEADER = ["start_utc", "start_mez", "intensity [mm/h]", "amount [mm]", "weather_code_1", "weather_code_2",
                "weather_code_3", "particle_count", "member"]
EXCEL_HEADER = ["Datum", "Anfang (MEZ)", "Intensität (mm/h)", "Menge (mm)", "Wettercode 1", "Wettercode 2",
                "Wettercode 3", "Partikelzahl", "Anfang (UTC)"]


D_CENTRE = DIAMETER_BOUNDS.mean(axis=1)
D_WIDTH = DIAMETER_BOUNDS[:, 1] - DIAMETER_BOUNDS[:, 0]
V_CENTRE = VELOCITY_BOUNDS.mean(axis=1)
DSD_NAMES = ["total_number_concentration", "rain_rate_from_spectrum", "liquid_water_content", "reflectivity",
             "mass_weighted_mean_diameter", "mass_spectrum_standard_deviation", "normalized_intercept"]
DSD_UNITS = {"number_concentration": "m-3 mm-1", "total_number_concentration": "m-3",
             "rain_rate_from_spectrum": "mm h-1", "liquid_water_content": "g m-3", "reflectivity": "dBZ",
             "mass_weighted_mean_diameter": "mm", "mass_spectrum_standard_deviation": "mm",
             "normalized_intercept": "mm-1 m-3"}


def sampling_area(text):
    """The area A(D) in m2 for a diameter D in mm, and the nominal area, from "54" (cm2) or "180x30" (mm)."""
    if "x" in text:
        length, width = (float(v) for v in text.split("x"))
        return (lambda d: length * (width - d / 2) * 1e-6), length * width * 1e-6
    fixed = float(text) * 1e-4
    return (lambda d: fixed), fixed


def drop_sizes(counts, area):
    """N(D_i) of the 21 shown diameter classes and the integrated quantities by the formulas, or None without drops."""
    n = counts[:27, :21].astype(np.float64)
    n[n < 0] = 0  # a class not measured is left out
    if n.sum() == 0:
        return None
    a = np.array([area(d) for d in D_CENTRE])
    nd = (n / V_CENTRE[:, None]).sum(axis=0) / (a * 300 * D_WIDTH)
    third = (nd * D_CENTRE ** 3 * D_WIDTH).sum()
    fourth = (nd * D_CENTRE ** 4 * D_WIDTH).sum()
    lwc = math.pi / 6 * 1e-3 * third
    dm = fourth / third
    return {"number_concentration": nd,
            "total_number_concentration": (nd * D_WIDTH).sum(),
            "rain_rate_from_spectrum": 6 * math.pi * 1e-4 * (n.sum(axis=0) * D_CENTRE ** 3 / a).sum() / 300,
            "liquid_water_content": lwc,
            "reflectivity": 10 * math.log10((nd * D_CENTRE ** 6 * D_WIDTH).sum()),
            "mass_weighted_mean_diameter": dm,
            "mass_spectrum_standard_deviation":
                math.sqrt((nd * D_CENTRE ** 3 * (D_CENTRE - dm) ** 2 * D_WIDTH).sum() / third),
            "normalized_intercept": 256 / math.pi * 1e3 * lwc / dm ** 4}


def same_floats(got, wanted):
    """Whether float32 values read back equal the double ones worked out here, NaN where there is none."""
    got = np.asarray(got, dtype=np.float64)
    wanted = np.asarray(wanted, dtype=np.float64)
    return got.shape == wanted.shape and bool(np.allclose(got, wanted, rtol=1e-6, atol=0, equal_nan=True))


def wanted_drop_sizes(intervals, area):
    sizes = [drop_sizes(i["counts"], area) for i in intervals]
    empty = sum(s is None for s in sizes)
    concentration = np.full((len(intervals), 32), np.nan)
    columns = {name: np.full(len(intervals), np.nan) for name in DSD_NAMES}
    for row, size in enumerate(sizes):
        if size is None:
            continue
        concentration[row, :21] = size["number_concentration"]
        for name in DSD_NAMES:
            columns[name][row] = size[name]
    return concentration, columns, empty


def check_dsd_netcdf(path, intervals, area_text):
    area, nominal = sampling_area(area_text)
    concentration, columns, empty = wanted_drop_sizes(intervals, area)
    print(f"# {len(intervals) - empty} intervals with drops, {empty} without")
    with xr.open_dataset(path) as data:
        check(f"sampling_area is a scalar of {nominal} m2",
              data["sampling_area"].shape == () and math.isclose(float(data["sampling_area"]), nominal, rel_tol=1e-12)
              and data["sampling_area"].attrs.get("units") == "m2")
        got = data["number_concentration"]
        check("number_concentration has the dimensions (time, diameter_class)",
              got.dims == ("time", "diameter_class"))
        check("number_concentration equals N(D) worked out from each member's counts, NaN beyond class 21 "
              "and without drops", same_floats(got.values, concentration))
        for name in DSD_NAMES:
            check(f"{name} equals the value worked out from each member's counts",
                  same_floats(data[name].values, columns[name]))
        for name, unit in DSD_UNITS.items():
            check(f"{name} has units {unit}", data[name].attrs.get("units") == unit)
        check("reflectivity's standard name is equivalent_reflectivity_factor",
              data["reflectivity"].attrs.get("standard_name") == "equivalent_reflectivity_factor")
        check("rain_rate_from_spectrum's standard name is rainfall_rate",
              data["rain_rate_from_spectrum"].attrs.get("standard_name") == "rainfall_rate")


def check_dsd_csv(path, intervals, area_text):
    area, nominal = sampling_area(area_text)
    concentration, columns, _ = wanted_drop_sizes(intervals, area)
    table = pd.read_csv(path)
    header = list(table.columns)
    wanted_header = TOOLS_HEADER + [f"number_concentration_{k:02d} [m-3 mm-1]" for k in range(1, 22)] + [
        "total_number_concentration [m-3]", "rain_rate_from_spectrum [mm/h]", "liquid_water_content [g/m3]",
        "reflectivity [dBZ]", "mass_weighted_mean_diameter [mm]", "mass_spectrum_standard_deviation [mm]",
        "normalized_intercept [mm-1 m-3]", "sampling_area [m2]"]
    check("the table's header adds the drops' columns with units", header == wanted_header)
    if header != wanted_header:
        return
    got = table[[f"number_concentration_{k:02d} [m-3 mm-1]" for k in range(1, 22)]].to_numpy()
    check("number_concentration_01-21 equal N(D) worked out from each member's counts, empty without drops",
          same_floats(got, concentration[:, :21]))
    for name, column in zip(DSD_NAMES, wanted_header[len(TOOLS_HEADER) + 21:]):
        check(f"{column} equals the value worked out from each member's counts",
              same_floats(table[column].to_numpy(), columns[name]))
    check(f"sampling_area [m2] is {nominal} on every line",
          bool(np.allclose(table["sampling_area [m2]"].to_numpy(), nominal, rtol=1e-6)))


def check_csv(path, intervals, dialect):
    if dialect == "tools":
        check_tools_csv(path, intervals)
    else:
        check_excel_csv(path, intervals)


def check_tools_csv(path, intervals):
    raw = open(path, "rb").read()
    n = len(intervals)
    check("the tools table has no byte-order mark", not raw.startswith(b"\xef\xbb\xbf"))
    check("it is UTF-8, its lines end in LF alone", b"\r" not in raw and raw.endswith(b"\n")
          and raw.decode("utf-8", errors="replace").count("\ufffd") == 0)
    first = raw.split(b"\n", 1)[0].decode("utf-8")
    check(f"its first line is the header of plain names with units: {first}",
          first.split(",")[:len(TOOLS_HEADER)] == TOOLS_HEADER
          and (len(first.split(",")) == len(TOOLS_HEADER) or "number_concentration_01" in first))
    # The call a user makes, without any option but the column to parse.
    table = pd.read_csv(path, parse_dates=["start_utc"])
    check(f"pandas.read_csv reads {len(table)} rows for {n} intervals", len(table) == n)
    check(f"pandas parses start_utc as instants in UTC ({table['start_utc'].dtype})",
          str(table["start_utc"].dtype) == "datetime64[ns, UTC]")
    wanted = pd.to_datetime([start_utc(i) for i in intervals]).tz_localize("UTC")
    got = pd.DatetimeIndex(table["start_utc"])
    wrong = [f"{i['member']}: {t}" for t, w, i in zip(got, wanted, intervals) if t != w]
    check("each start_utc is its member's start, MEZ from the name less one hour"
          + (": " + "; ".join(wrong[:3]) if wrong else ""), len(got) == n and not wrong)
    mez = pd.DatetimeIndex(pd.read_csv(path, parse_dates=["start_mez"])["start_mez"])
    names = [datetime.datetime.combine(i["day"], datetime.time()) + datetime.timedelta(minutes=i["minute"])
             for i in intervals]
    check("start_mez is the name's time at +01:00, the same instant",
          len(mez) == n and all(m.utcoffset() == datetime.timedelta(hours=1) for m in mez)
          and list(mez.tz_localize(None)) == names and bool((mez.tz_convert("UTC") == wanted).all()))
    check("member is each member's name", table["member"].tolist() == [i["member"] for i in intervals])
    if n and "counts" not in intervals[0]:
        return
    for column, key in (("intensity [mm/h]", "intensity"), ("amount [mm]", "amount")):
        check(f"{column} is a float column equal to the file's",
              table[column].dtype == np.float64
              and [np.float32(v) for v in table[column]] == [i[key] for i in intervals])
    for column, key in (("weather_code_1", "code1"), ("particle_count", "particles")):
        check(f"{column} is an integer column equal to the file's",
              table[column].dtype == np.int64 and table[column].tolist() == [i[key] for i in intervals])
    for column, key in (("weather_code_2", "code2"), ("weather_code_3", "code3")):
        check(f"{column} equals the file's, an empty one read as missing",
              table[column].fillna("").tolist() == [i[key] for i in intervals])


def number(text):
    return np.float32(text.replace(",", "."))


def check_excel_csv(path, intervals):
    raw = open(path, "rb").read()
    check("the spreadsheet table starts with a UTF-8 byte-order mark", raw.startswith(b"\xef\xbb\xbf"))
    check("every line ends in CR LF", raw.count(b"\n") == raw.count(b"\r\n") and raw.endswith(b"\r\n"))
    rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline=""), delimiter=";"))
    check(f"the German header with ';' and the start in UTC: {rows[0]}", rows[0] == EXCEL_HEADER)
    rows = rows[1:]
    check(f"{len(rows)} lines for {len(intervals)} intervals", len(rows) == len(intervals))
    wrong = []
    for row, i in zip(rows, intervals):
        want = [i["day"].strftime("%d.%m.%Y"), f"{i['minute'] // 60:02d}:{i['minute'] % 60:02d}"]
        if (len(row) != 9 or row[:2] != want or number(row[2]) != i["intensity"] or number(row[3]) != i["amount"]
                or "." in row[2] + row[3]
                or int(row[4]) != i["code1"] or row[5] != i["code2"] or row[6] != i["code3"]
                or int(row[7]) != i["particles"] or row[8] != start_utc(i).strftime("%Y-%m-%d %H:%M")):
            wrong.append(f"{i['member']}: {row}")
    check("every line holds its file's readings, decimal commas, the UTC start last"
          + (": " + "; ".join(wrong[:3]) if wrong else ""), not wrong)
    commas = sum("," in row[2] + row[3] for row in rows)
    check(f"decimal commas are there to be seen ({commas} lines)", commas > 0)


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
    (b"Tropolux_200907011230.csv", True),                     # the one the window takes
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
    parser.add_argument("--dialect", choices=("tools", "excel-de"), default="tools")
    parser.add_argument("--station", metavar="FILE", help="the station file given to the export")
    parser.add_argument("--names-only", action="store_true", help="take the intervals from the names alone")
    parser.add_argument("--no-unmeasured", action="store_true", help="the archive has no class counted as -1")
    parser.add_argument("--messages")
    parser.add_argument("--source", help="the archive's name in the file, by default ARCHIVE's")
    parser.add_argument("--skipped", type=int, help="how many members must be left out")
    parser.add_argument("--dsd-area", help="the drops' quantities were asked for with this area: CM2 or LxW in mm")
    arguments = parser.parse_args()
    if arguments.write_hostile:
        write_hostile(arguments.archive, arguments.write_hostile)
        return
    if not arguments.first or not arguments.last:
        parser.error("--from and --to are required")
    first = datetime.date.fromisoformat(arguments.first)
    last = datetime.date.fromisoformat(arguments.last)
    intervals, skipped = expected(arguments.archive, first, last, contents=not arguments.names_only)
    print(f"# {len(intervals)} intervals expected, {len(skipped)} members left out: "
          + ", ".join(printable(name) for name in skipped))
    if arguments.skipped is not None:
        check(f"{arguments.skipped} members are damaged or doubled in the range (found {len(skipped)})",
              len(skipped) == arguments.skipped)
    if arguments.nc:
        station = read_station(arguments.station) if arguments.station else {}
        check_netcdf(arguments.nc, intervals, arguments.source or arguments.archive.rsplit("/", 1)[-1], first, last,
                     station, unmeasured_wanted=not arguments.no_unmeasured)
    if arguments.nc and arguments.dsd_area:
        check_dsd_netcdf(arguments.nc, intervals, arguments.dsd_area)
    if arguments.csv:
        check_csv(arguments.csv, intervals, arguments.dialect)
    if arguments.csv and arguments.dsd_area:
        check_dsd_csv(arguments.csv, intervals, arguments.dsd_area)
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
