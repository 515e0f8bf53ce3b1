#!/usr/bin/env python3
"""A yardstick for the interval reader: the same work in Python's csv module.

    python_csv_reader.py FOLDER [--repetitions N]

FOLDER holds the day that write_bench_day writes (the day bench_core reads).
Times, with timeit, reading one interval file (the 8 readings with their
types and the 1024 class counts) and the day total (the day's files found
by their pattern, letter case ignored, sorted, and item 4 of each summed),
and prints the medians as one line of JSON.
"""

import argparse
import csv
import json
import os
import statistics
import timeit

DAY = "20090705"
ONE_FILE = f"Tropolux_{DAY}123500.csv"
MAX_INTERVAL_FILES = 288


def read_interval(path):
    with open(path, newline="", encoding="latin-1") as file:
        items = [item for row in csv.reader(file) for item in row]
    if len(items) < 8 + 1024:
        raise ValueError(f"{path}: only {len(items)} items")
    record = (items[0], items[1], float(items[2]), float(items[3]), int(items[4]),
              items[5], items[6], int(items[7]))
    counts = [int(item) for item in items[8:8 + 1024]]
    return record, counts


def day_total(folder, day):
    prefix = f"tropolux_{day}"
    names = sorted((name for name in os.listdir(folder)
                    if name.lower().startswith(prefix) and name.lower().endswith(".csv")
                    and os.path.isfile(os.path.join(folder, name))), key=str.lower)
    total = 0.0
    for name in names[:MAX_INTERVAL_FILES]:
        with open(os.path.join(folder, name), newline="", encoding="latin-1") as file:
            total += float(next(csv.reader(file))[3])
    return total


def median_seconds(function, repetitions, target_seconds):
    """Median time of one call, each repetition long enough to time well."""
    timer = timeit.Timer(function)
    number, _ = timer.autorange()
    number = max(1, int(number * target_seconds / 0.2))
    return statistics.median(timer.repeat(repeat=repetitions, number=number)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--repetitions", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=0.2,
                        help="least time of one repetition")
    arguments = parser.parse_args()

    path = os.path.join(arguments.folder, ONE_FILE)
    read_interval(path)  # fails loudly on a file it cannot read
    if day_total(arguments.folder, DAY) <= 0.0:
        raise SystemExit(f"{arguments.folder}: no day total")
    one = median_seconds(lambda: read_interval(path), arguments.repetitions, arguments.seconds)
    day = median_seconds(lambda: day_total(arguments.folder, DAY), arguments.repetitions,
                         arguments.seconds)
    print(json.dumps({"read_one_us": one * 1e6, "day_total_ms": day * 1e3}))


if __name__ == "__main__":
    main()
