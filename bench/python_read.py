#!/usr/bin/python3
"""python_read.py: the Python package's readers against the bare import, in one run.

    /usr/bin/python3 bench/python_read.py [--build build/bench] [--data DIR] [--rounds N]

Builds nothing: it takes the bench preset's build (its python/ package, pellim_generate and
pellim_import_throughput) and writes the data files it lacks into DIR. Round by round, each
measure in turn on the same files:
  pellim.read and pellim.read_arrays of the 128 MB file;
  the bare import of it into a counting sink (pellim_import_throughput, a process of its own);
  pandas.read_fwf with the four column ranges, then pd.to_numeric, on the 16 MB file;
  pellim.read_many of 16 files of 8 MB with 1, 2, 4 and all cores (at most 8) as workers;
  pellim.read of the 128 MB file in parts of 100,000 records, keeping none, against read.
Then, in fresh processes, the peak memory of pellim.read against the file and the frame, of
the same read in parts (keeping none), and of read with columns=["code", "value"]. It prints
the median of each figure over the rounds and the goals' ratios.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MB = 1 << 20


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--data", default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                       "pellim-python-bench"))
    parser.add_argument("--rounds", type=int, default=3)
    return parser.parse_args()


def generate(build, path, megabytes, seed=1):
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, "bin", "pellim_generate"), str(megabytes), path,
                        "--seed", str(seed)], check=True)
    return path


def seconds_of(function):
    start = time.perf_counter()
    result = function()
    return time.perf_counter() - start, result


def bare_import_speed(build, path):
    out = subprocess.run([os.path.join(build, "bin", "pellim_import_throughput"), "--rounds",
                          "1", path], check=True, capture_output=True, text=True).stdout
    return float(out.splitlines()[1].split()[3])


def read_fwf(path):
    import pandas as pd

    frame = pd.read_fwf(path, colspecs=[(0, 1), (1, 7), (7, 18), (18, 29)], header=None,
                        names=["code", "name", "a", "b"], dtype=str, encoding="cp1251",
                        keep_default_na=False)
    for column in ("a", "b"):
        frame[column] = pd.to_numeric(frame[column].str.replace(",", ".", regex=False),
                                      errors="coerce")
    return frame


PEAK_CHILD = """
import os, sys, pandas, pellim
path, how = sys.argv[1], sys.argv[2]
def status(field):
    for line in open("/proc/self/status"):
        if line.startswith(field):
            return int(line.split()[1]) * 1024
# The peak resident set, reset to the present one, counts from here.
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS:")
if how == "parts":
    records = 0
    for part in pellim.read(path, chunksize=100_000):
        records += len(part)
    print(status("VmHWM:") - before, 0, records)
else:
    df = pellim.read(path, columns=["code", "value"] if how == "columns" else None)
    print(status("VmHWM:") - before, int(df.memory_usage(deep=True).sum()), len(df))
"""


def peak_of_read(python_dir, path, how="read"):
    env = dict(os.environ, PYTHONPATH=python_dir)
    out = subprocess.run([sys.executable, "-c", PEAK_CHILD, path, how], env=env, check=True,
                         capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1]), int(out[2])


def read_in_parts(pellim, path):
    records = 0
    for part in pellim.read(path, chunksize=100_000):
        records += len(part)
    return records


def main():
    args = parse_arguments()
    python_dir = os.path.join(args.build, "python")
    sys.path.insert(0, python_dir)
    import pellim

    os.makedirs(args.data, exist_ok=True)
    big = generate(args.build, os.path.join(args.data, "data-128.L"), 128)
    medium = generate(args.build, os.path.join(args.data, "data-16.L"), 16)
    parts = [generate(args.build, os.path.join(args.data, f"part-{i:02d}.L"), 8, seed=10 + i)
             for i in range(16)]
    big_mb = os.path.getsize(big) / MB
    medium_mb = os.path.getsize(medium) / MB
    parts_mb = sum(os.path.getsize(p) for p in parts) / MB
    cores = min(os.cpu_count() or 1, 8)
    worker_counts = sorted({1, 2, 4, cores} & set(range(1, cores + 1)))

    speeds = {}

    def note(name, value):
        speeds.setdefault(name, []).append(value)

    pellim.read(medium)  # loads the plug-in and warms the imports
    for round_number in range(1, args.rounds + 1):
        print(f"round {round_number} of {args.rounds}", file=sys.stderr)
        seconds, df = seconds_of(lambda: pellim.read(big))
        note("read", big_mb / seconds)
        records = len(df)
        del df
        seconds, _ = seconds_of(lambda: read_in_parts(pellim, big))
        note("parts", big_mb / seconds)
        note("parts/read", speeds["parts"][-1] / speeds["read"][-1])
        seconds, arrays = seconds_of(lambda: pellim.read_arrays(big))
        note("read_arrays", big_mb / seconds)
        del arrays
        note("import", bare_import_speed(args.build, big))
        seconds, _ = seconds_of(lambda: read_fwf(medium))
        note("read_fwf", medium_mb / seconds)
        for workers in worker_counts:
            seconds, _ = seconds_of(lambda: pellim.read_many(parts, workers=workers))
            note(f"many-{workers}", parts_mb / seconds)
        # The goals are ratios within a round, so the load of the moment cancels out.
        note("read/import", speeds["read"][-1] / speeds["import"][-1])
        note("read/read_fwf", speeds["read"][-1] / speeds["read_fwf"][-1])
        for workers in worker_counts:
            note(f"scaling-{workers}", speeds[f"many-{workers}"][-1] / speeds["many-1"][-1])

    peaks = [peak_of_read(python_dir, big) for _ in range(2)]
    peak, frame_bytes, _ = min(peaks)
    parts_peak = min(peak_of_read(python_dir, big, "parts") for _ in range(2))[0]
    columns_peak = min(peak_of_read(python_dir, big, "columns") for _ in range(2))[0]
    median = {name: statistics.median(values) for name, values in speeds.items()}

    print(f"{os.cpu_count()} cores, {args.rounds} rounds, medians; {records} records in "
          f"{big_mb:.0f} MB")
    print(f"{'run':<44} {'MB/s':>8} {'ratio':>8}  goal")
    print(f"{'bare import into a counting sink (128 MB)':<44} {median['import']:8.1f} "
          f"{1:8.2f}  baseline")
    print(f"{'pellim.read (128 MB)':<44} {median['read']:8.1f} {median['read/import']:8.2f}"
          f"  >= 0.5 of the import: {'met' if median['read/import'] >= 0.5 else 'NOT met'}")
    print(f"{'pellim.read_arrays (128 MB)':<44} {median['read_arrays']:8.1f} "
          f"{median['read_arrays'] / median['import']:8.2f}")
    print(f"{'pellim.read, chunksize=100_000 (128 MB)':<44} {median['parts']:8.1f} "
          f"{median['parts/read']:8.2f}  >= 0.9 of read: "
          f"{'met' if median['parts/read'] >= 0.9 else 'NOT met'}")
    print(f"{'pandas.read_fwf + to_numeric (16 MB)':<44} {median['read_fwf']:8.1f} "
          f"{median['read/read_fwf']:8.1f}  pellim.read >= 40 x: "
          f"{'met' if median['read/read_fwf'] >= 40 else 'NOT met'}")
    for workers in worker_counts:
        scaling = median[f"scaling-{workers}"]
        goal = 0.7 * workers
        print(f"{f'read_many, 16 x 8 MB, {workers} workers':<44} {median[f'many-{workers}']:8.1f}"
              f" {scaling:8.2f}  >= {goal:.1f} x one worker: "
              f"{'met' if scaling >= goal else 'NOT met'}")
    limit = os.path.getsize(big) + 2 * frame_bytes
    print(f"peak memory of pellim.read: {peak / MB:.0f} MiB; the file {big_mb:.0f} MiB + 2 x the "
          f"frame's {frame_bytes / MB:.0f} MiB = {limit / MB:.0f} MiB: "
          f"{'met' if peak <= limit else 'NOT met'} ({peak / limit:.2f} of the limit)")
    parts_met = "met" if parts_peak <= 128 * MB else "NOT met"
    print(f"peak memory of pellim.read in parts of 100,000 records, keeping none: "
          f"{parts_peak / MB:.0f} MiB: <= 128 MiB: {parts_met}")
    print(f"peak memory of pellim.read, columns=[\"code\", \"value\"]: "
          f"{columns_peak / MB:.0f} MiB, {columns_peak / peak:.2f} of read's: <= 0.5: "
          f"{'met' if columns_peak <= 0.5 * peak else 'NOT met'}")


if __name__ == "__main__":
    main()
