#!/usr/bin/env python3
"""Runs the cases of cases.py and prints their tables (see bench/run.sh).

Builds the tools and the reference programs in release mode, makes the data
in a fresh temporary directory, checks that every reference gives the same
answers as the tool it stands for, then times both in the same run with
hyperfine and prints one table per program: each case, the reference, both
figures, their ratio, the target and whether it is met. Below them: the cost
per position of each way of looking up, the checks made, the rows skipped
and why. Only the tables go to standard output; the raw output goes to the
log. Exits 1 when a check failed or a target was missed.
"""
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

import cases as c

ROOT = Path(__file__).resolve().parent.parent
# The raster of make_raster.c: cell (column, row) holds
# (column + RASTER_ROW_STEP * row) mod RASTER_CODES.
RASTER_ROW_STEP, RASTER_CODES = 7, 29
RASTER_COLUMNS, RASTER_ROWS, CELLS_PER_DEGREE = 43200, 21600, 120
RASTER_BYTES = RASTER_COLUMNS * RASTER_ROWS
# Positions carry five decimals: whole numbers of 1e-5 degree.
UNITS_PER_DEGREE = 100_000
# One position per process: well inside their cells, so that no tool's
# rounding at a cell edge matters, at both poles and both ends of a row. The
# first is the timed one.
SINGLE_POSITIONS = (
    ("-122.49583", "37.74583"),  # San Francisco Bay
    ("2.34583", "48.85417"),  # Paris
    ("0.00417", "-89.99583"),  # the last row, at the south pole
    ("-179.99583", "89.99583"),  # the first byte of the file
    ("179.99583", "-0.00417"),  # the last column
)
CSV_HEADER = "lon,lat,landcover_code,landcover_name"
PROGRAMS = ("tile_batch", "landcover_lookup", "landcover_lookup_shared_runtime",
            "ref_lookup", "ref_batch_lookup", "ref_sweep", "ref_driver",
            "success_builder", "make_raster", "make_positions", "evict",
            "peak_rss")
TOOLS = {  # need -> (command, Debian package)
    "hyperfine": ("hyperfine", "hyperfine"),
    "gdal": ("gdallocationinfo", "gdal-bin"),
    "parallel": ("parallel", "parallel"),
    "strace": ("strace", "strace"),
}
HEADER = ("case", "against", "ours", "theirs", "ratio", "target", "met")
COST_HEADER = ("way of looking up", "positions", "per position")


class Failure(Exception):
    """A fault that stops the whole run: the build, the data, a reference."""


class RowFailure(Exception):
    """A check made while measuring a row that did not pass: the row fails."""


def show(seconds: float) -> str:
    """Returns a time in seconds in the unit that reads best."""
    if seconds < 1e-6:
        return f"{seconds * 1e9:.0f} ns"
    if seconds < 1e-3:
        return f"{seconds * 1e6:.2f} us"
    if seconds < 0.01:
        return f"{seconds * 1e3:.3f} ms"
    if seconds < 1:
        return f"{seconds * 1e3:.1f} ms"
    return f"{seconds:.2f} s"


def mib(kib: float) -> str:
    """Returns KiB as MiB with two decimals."""
    return f"{kib / c.MIB_KIB:.2f} MiB"


def units(text: str) -> int:
    """Returns a decimal coordinate as a whole number of 1e-5 degree, exactly."""
    sign = -1 if text.startswith("-") else 1
    whole, _, fraction = text.lstrip("-").partition(".")
    return sign * (int(whole or "0") * UNITS_PER_DEGREE + int((fraction + "00000")[:5]))


def exact_code(lon: str, lat: str) -> Tuple[int, bool]:
    """Returns the code the position should read, in exact arithmetic from
    its text, and whether a coordinate lies exactly on a cell edge."""
    east = units(lon) + 180 * UNITS_PER_DEGREE
    south = 90 * UNITS_PER_DEGREE - units(lat)
    column, column_rest = divmod(east * CELLS_PER_DEGREE, UNITS_PER_DEGREE)
    row, row_rest = divmod(south * CELLS_PER_DEGREE, UNITS_PER_DEGREE)
    column %= RASTER_COLUMNS
    row = min(row, RASTER_ROWS - 1)
    return (column + RASTER_ROW_STEP * row) % RASTER_CODES, column_rest == 0 or row_rest == 0


def read_lines(path: Path) -> List[str]:
    """Returns a file's lines without their line ends."""
    return path.read_text(encoding="utf-8", errors="replace").splitlines()


def field(lines: List[str], index: int, separator: str = "\t") -> List[str]:
    """Returns one field of every line."""
    return [line.split(separator)[index] if separator in line else "" for line in lines]


def print_table(header: Tuple[str, ...], rows: List[Tuple[str, ...]]) -> None:
    """Prints one table, its columns padded to line up in a terminal."""
    widths = [max(len(str(row[i])) for row in [header, *rows]) for i in range(len(header))]

    def line(row: Tuple[str, ...]) -> str:
        return "|" + "".join(f" {str(cell):<{width}} |" for cell, width in zip(row, widths))

    print(line(header))
    print("|" + "".join("-" * (width + 2) + "|" for width in widths))
    for row in rows:
        print(line(row))


class Run:
    """One run of the benchmark: its build, data, checks, rows and log."""

    def __init__(self, build: Path, tmp: Path) -> None:
        self.build = build
        self.tmp = tmp
        self.log = open(build / "bench.log", "w", encoding="utf-8")  # noqa: SIM115
        self.on_terminal = sys.stderr.isatty()
        self.program: Dict[str, str] = {}
        self.paths: Dict[str, str] = {}
        self.missing: Dict[str, str] = {}  # need -> why it is not there
        self.problems: Dict[str, str] = {}  # need -> the check that failed
        self.checks: List[str] = []
        self.rows: Dict[str, List[Tuple[str, ...]]] = {name: [] for name in c.SECTIONS}
        self.costs: List[Tuple[str, str, str]] = []
        self.skipped: Dict[str, List[str]] = {}  # reason -> the rows it skipped
        self.failures: List[str] = []
        self.seconds: Dict[str, float] = {}
        self.figures: Dict[str, object] = {}  # what measuring rows leave for later ones
        self.failed = False

    # ------------------------------------------------------------- helpers
    def progress(self, what: str) -> None:
        """Notes the step under way in the log and, on a terminal, on one
        line of standard error."""
        self.log.write(f"\n== {what}\n")
        self.log.flush()
        if self.on_terminal:
            sys.stderr.write(f"\r\033[K{what}")
            sys.stderr.flush()

    def progress_done(self) -> None:
        """Clears the progress line."""
        if self.on_terminal:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()

    def run(self, words, stdin: Optional[str] = None, stdout=None, shell: bool = False,
            cwd: Optional[Path] = None) -> subprocess.CompletedProcess:
        """Runs a command, its standard error to the log, and returns its
        result; standard output is captured unless redirected to a path."""
        self.log.flush()
        source = open(stdin, "rb") if stdin else subprocess.DEVNULL  # noqa: SIM115
        sink = open(stdout, "wb") if stdout else subprocess.PIPE  # noqa: SIM115
        try:
            return subprocess.run(words, stdin=source, stdout=sink, stderr=self.log,
                                  shell=shell, cwd=cwd or self.tmp / "run", check=False)
        finally:
            if stdin:
                source.close()
            if stdout:
                sink.close()

    def output(self, words, input_text: str = "") -> str:
        """Returns a command's standard output and error together, as text,
        the input text on its standard input."""
        result = subprocess.run(words, input=input_text.encode(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, cwd=self.tmp / "run", check=False)
        return result.stdout.decode(errors="replace")

    def fill(self, template: str) -> str:
        """Returns a command template with every name filled in, quoted."""
        return template.format(**{key: shlex.quote(value) for key, value in self.paths.items()})

    def need(self, names) -> Tuple[Optional[str], Optional[str]]:
        """Returns why a row cannot run: (missing, problem), either None."""
        for name in names:
            if name in self.missing:
                return self.missing[name], None
        for name in names:
            if name in self.problems:
                return None, self.problems[name]
        return None, None

    def row(self, section: str, *cells: str) -> None:
        """Adds a row to its program's table; a missed target fails the run."""
        self.rows[section].append(cells)
        self.failed |= cells[6] == "no"

    def skip(self, case, reason: str) -> None:
        """Adds a skipped row, its reason listed below the tables."""
        self.row(case.section, case.name, case.against, "-", "-", "-", case.target.shown, "skipped")
        which = case.name if case.against == "-" else f"{case.name} vs {case.against}"
        self.skipped.setdefault(reason, []).append(which)

    def fail(self, case, reason: str) -> None:
        """Adds a row whose check failed, so it was not timed."""
        self.row(case.section, case.name, case.against, "-", "-", "-", case.target.shown, "no")
        self.failures.append(f"{case.name} vs {case.against}: {reason}")

    def checked(self, line: str) -> None:
        """Lists a check that passed."""
        self.checks.append(line)

    def check(self, need: str, passed: bool, line: str, problem: str) -> None:
        """Lists a check that passed, or marks what needs it as failed."""
        if passed:
            self.checked(line)
        else:
            self.problems.setdefault(need, problem)

    # --------------------------------------------------------------- build
    def make_build(self) -> None:
        """Configures and builds the release tree with the benchmarks."""
        if not shutil.which("cmake"):
            raise Failure("cmake not found (Debian package cmake)")
        configure = ["cmake", "-S", str(ROOT), "-B", str(self.build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                     "-DTERRAIN_BENCHMARKS=ON"]
        if not (self.build / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        self.progress(f"building in {self.build}")
        for words in (configure, ["cmake", "--build", str(self.build), "--parallel"]):
            self.log.flush()
            if subprocess.run(words, stdout=self.log, stderr=self.log, check=False).returncode:
                raise Failure("the build failed")
        # Where the build put each program, as CMake wrote it at generation time.
        for line in read_lines(self.build / "bench" / "programs.txt"):
            name, _, path = line.partition("=")
            self.program[name] = path
        for name in PROGRAMS:
            if not os.access(self.program.get(name, ""), os.X_OK):
                raise Failure(f"{name} was not built")

    def find_tools(self) -> None:
        """Notes each outside tool that is missing, naming its package."""
        for need, (command, package) in TOOLS.items():
            if not shutil.which(command):
                self.missing[need] = f"{command} not installed (Debian package {package})"
        if "strace" in self.missing:
            self.missing["trace"] = self.missing["strace"]
        elif os.environ.get("TERRAIN_BENCH_STRACE", "1") == "0":
            self.missing["trace"] = "TERRAIN_BENCH_STRACE=0"
        if "valueat_bench" not in self.program:
            self.missing["benchmark"] = (
                "Google Benchmark not installed (Debian package libbenchmark-dev)")
        # Debian's rasterio and numpy belong to the system Python, which need
        # not be the first python3 on PATH.
        for module, package in (("rasterio", "python3-rasterio"), ("numpy", "python3-numpy")):
            for candidate in ("python3", "/usr/bin/python3"):
                if shutil.which(candidate) and subprocess.run(
                        [candidate, "-c", f"import {module}"], capture_output=True,
                        check=False).returncode == 0:
                    self.paths[f"{module}_python"] = candidate
                    break
            else:
                self.paths[f"{module}_python"] = "python3"
                self.missing[module] = f"{module} not installed (Debian package {package})"

    # ---------------------------------------------------------------- data
    def make_data(self) -> None:
        """Makes the raster, the positions and the work trees."""
        tmp, run = self.tmp, self.tmp / "run"
        (run / "out").mkdir(parents=True)
        p = self.paths
        p.update(tile_batch=self.program["tile_batch"], lookup=self.program["landcover_lookup"],
                 lookup_shared=self.program["landcover_lookup_shared_runtime"],
                 ref_lookup=self.program["ref_lookup"], ref_batch=self.program["ref_batch_lookup"],
                 ref_sweep=self.program["ref_sweep"], ref_driver=self.program["ref_driver"],
                 evict=self.program["evict"], tmp=str(tmp),
                 numpy_gather=str(ROOT / "bench" / "numpy_gather.py"),
                 rasterio_sample=str(ROOT / "bench" / "rasterio_sample.py"),
                 timed_lon=SINGLE_POSITIONS[0][0], timed_lat=SINGLE_POSITIONS[0][1],
                 parallel_home=str(tmp / "parallel"), parts_dir=str(tmp / "parts"),
                 spread=str(tmp / "spread"))
        self.progress(f"making a full-size raster and random positions in {tmp}")
        for name, file in (("raster", "landcover.raster"), ("zeros", "zeros.raster"),
                           ("vrt", "landcover.vrt"), ("positions", "positions.txt"),
                           ("gis_positions", "gis_positions.txt"),
                           ("parallel_positions", "parallel_positions.txt"),
                           ("box_positions", "box_positions.txt"),
                           ("track_positions", "track_positions.txt"),
                           ("csv_positions", "positions.csv"), ("named_csv", "named.csv"),
                           ("named_box_csv", "named_box.csv")):
            p[name] = str(tmp / file)
        if self.run([self.program["make_raster"], p["raster"]]).returncode:
            raise Failure("cannot make the raster")
        make = self.program["make_positions"]
        for count, seed, extra, name in (
                (c.BATCH_POSITIONS, 1, (), "positions"),
                (c.PARALLEL_POSITIONS, 2, (), "parallel_positions"),
                (c.BOX_POSITIONS, 3, ("box", *c.BOX_AREA), "box_positions"),
                (c.TRACK_POSITIONS, 4, ("track", *c.TRACK_START, c.TRACK_STEP),
                 "track_positions")):
            if self.run([make, str(count), str(seed), *extra], stdout=p[name]).returncode:
                raise Failure(f"cannot make the positions of {name}")
        positions = read_lines(Path(p["positions"]))
        Path(p["gis_positions"]).write_text("".join(
            line + "\n" for line in positions[:c.GIS_POSITIONS]), encoding="utf-8")
        Path(p["csv_positions"]).write_text("lon,lat\n" + "".join(
            line.replace(" ", ",") + "\n" for line in positions), encoding="utf-8")
        # CSV records with a quoted name beside the coordinates, as exports have.
        for name, source in (("named_csv", positions),
                             ("named_box_csv", read_lines(Path(p["box_positions"])))):
            Path(p[name]).write_text("id,name,lon,lat\n" + "".join(
                f'{n},"Point {n}, somewhere",{line.replace(" ", ",")}\n'
                for n, line in enumerate(source, 1)), encoding="utf-8")
        # A raster of zeros, as gdalwarp -dstnodata 0 makes one from a
        # regional source.
        with open(p["zeros"], "wb") as zeros:
            zeros.truncate(RASTER_BYTES)
        # The same raster for GDAL and rasterio: origin -180/90, 1/120-degree
        # cells, Byte, raw.
        Path(p["vrt"]).write_text(f"""\
<VRTDataset rasterXSize="{RASTER_COLUMNS}" rasterYSize="{RASTER_ROWS}">
  <GeoTransform>-180.0, 0.008333333333333333, 0.0, 90.0, 0.0, -0.008333333333333333</GeoTransform>
  <VRTRasterBand dataType="Byte" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="1">{Path(p["raster"]).name}</SourceFilename>
    <ImageOffset>0</ImageOffset>
    <PixelOffset>1</PixelOffset>
    <LineOffset>{RASTER_COLUMNS}</LineOffset>
  </VRTRasterBand>
</VRTDataset>
""", encoding="utf-8")

        self.progress("making the work trees")
        (run / "empty" / "DEM-3").mkdir(parents=True)
        sweep = self.run([p["ref_sweep"], "--list", "empty/"]).stdout.decode().splitlines()
        if not sweep or not sweep[-1].endswith(f"/{c.LAST_BUCKET}.arr"):
            raise Failure(f"the sweep's last bucket is not {c.LAST_BUCKET}")
        self.figures["sweep_paths"] = sweep
        # The populated tree holds every 135th bucket of the sweep, half of
        # them as .arr and half as .arr.gz; the checks prove tile_batch finds
        # exactly these tiles.
        every = c.BUCKETS // c.PRESENT_TILES
        present = [path.replace("empty/", "populated/", 1) + ("" if n % 2 else ".gz")
                   for n, path in enumerate(sweep[::every][:c.PRESENT_TILES], 1)]
        if len(present) != c.PRESENT_TILES:
            raise Failure(f"could not pick {c.PRESENT_TILES} tiles")
        self.figures["present"] = present
        touch(run, present)
        shutil.copy(self.program["success_builder"], run / "construct")
        # The spread builds run in a directory of their own, with the slow
        # builder, over every 1062nd bucket of the sweep.
        spread = Path(p["spread"])
        (spread / "out").mkdir(parents=True)
        every = c.BUCKETS // c.SPREAD_TILES
        touch(spread, [path.replace("empty/", "tiles/", 1)
                       for path in sweep[::every][:c.SPREAD_TILES]])
        builder = spread / "construct"
        builder.write_text(f'#!/bin/sh\nsleep {c.BUILD_SECONDS}\necho "[Finished successfully]"\n',
                           encoding="utf-8")
        builder.chmod(0o755)

    # -------------------------------------------------------------- checks
    def agreement(self, name: str, expected: List[Tuple[int, bool]],
                  codes: List[str]) -> Tuple[bool, str]:
        """Compares a reference's codes with the expected ones: passes unless
        they differ off a cell edge, where GIS tools may round the other way.
        Returns whether it passed and the check's line."""
        if len(codes) != len(expected):
            return False, f"{name} answered {len(codes)} of {len(expected)} positions"
        same = edge = off = 0
        for (code, on_edge), answer in zip(expected, codes):
            if answer == str(code):
                same += 1
            elif on_edge:
                edge += 1
            else:
                off += 1
        total = len(expected)
        if off:
            return False, f"{name} reads another cell at {off} of {total} positions, off cell edges"
        if edge:
            return True, (f"{name} reads the exact cell at {c.grouped(same)} of "
                          f"{c.grouped(total)} positions; the {edge} others lie on cell edges")
        return True, f"{name} reads the exact cell at all {c.grouped(total)} positions"

    def gdal_codes(self, positions: str) -> List[str]:
        """Returns gdallocationinfo's codes at every position of a file."""
        return self.run(["gdallocationinfo", "-valonly", "-geoloc", self.paths["vrt"]],
                        stdin=positions).stdout.decode().splitlines()

    def check_lookups(self) -> None:
        """Checks every lookup and reference against exact arithmetic or the
        C reference, and detects the batch and CSV forms."""
        self.progress("checking the lookups")
        p, tmp = self.paths, self.tmp
        expected = {name: [exact_code(*line.split()) for line in read_lines(Path(p[name]))]
                    for name in ("positions", "box_positions", "track_positions")}
        gdal = "gdal" not in self.missing
        for lon, lat in SINGLE_POSITIONS:
            code = exact_code(lon, lat)[0]
            ours = self.output([p["lookup"], p["raster"], lon, lat])
            theirs = self.output([p["ref_lookup"], p["raster"], lon, lat])
            if ours != theirs:
                self.problems.setdefault(
                    "single", f"landcover_lookup and ref_lookup differ at {lon} {lat}")
            elif f"Value is {code} " not in ours:
                self.problems.setdefault(
                    "single", f"landcover_lookup reads another cell at {lon} {lat}")
            if gdal:
                value = self.run(["gdallocationinfo", "-valonly", "-geoloc", p["vrt"], lon, lat]
                                 ).stdout.decode().strip()
                if value != str(code):
                    self.problems.setdefault("gdal_single", (
                        f"gdallocationinfo reads {value or 'nothing'}, not {code}, at {lon} {lat}"))
        count = len(SINGLE_POSITIONS)
        if "single" not in self.problems:
            self.checked("landcover_lookup and ref_lookup print the same lines, with the exact"
                         f" cell, at {count} positions")
        if gdal and "gdal_single" not in self.problems:
            self.checked(f"gdallocationinfo reads the same codes at those {count} positions")

        # The C reference against exact arithmetic, then the tool and the
        # other references against it.
        reference = {}
        for name, label in (("positions", ""), ("box_positions", " (box)"),
                            ("track_positions", " (track)")):
            out = tmp / f"{name}.ref"
            self.run([p["ref_batch"], p["raster"]], stdin=p[name], stdout=str(out))
            reference[name] = read_lines(out)
            passed, line = self.agreement("ref_batch_lookup", expected[name],
                                          field(reference[name], 2))
            if not passed:
                raise Failure(f"the C reference is wrong: {line}")
            self.checked(line + label)
        lon, lat = SINGLE_POSITIONS[0]
        answer = self.output([p["lookup"], p["raster"]], input_text=f"{lon} {lat}\n")
        if not answer.startswith(f"{lon}\t{lat}\t"):
            self.missing["batch"] = (
                "no batch form in this build (landcover_lookup <raster> prints its usage line)"
                if answer.startswith("Usage:") else
                "no batch form in this build (landcover_lookup <raster> printed: "
                f"{answer.splitlines()[0] if answer else ''})")
        else:
            for name, need, label in (("positions", "batch", ""), ("box_positions", "box", " (box)"),
                                      ("track_positions", "track", " (track)")):
                out = tmp / f"{name}.ours"
                self.run([p["lookup"], p["raster"]], stdin=p[name], stdout=str(out))
                ours = read_lines(out)
                self.check(need, ours == reference[name],
                           f"landcover_lookup's batch form and ref_batch_lookup print the same"
                           f" {c.grouped(len(ours))} lines{label}",
                           f"its output differs from ref_batch_lookup's{label}"
                           f"{first_difference(ours, reference[name])}")
        batch = reference["positions"]
        if gdal:
            for positions, need, label in (("box_positions", "gdal_box", " (box)"),
                                           ("gis_positions", "gdal_gis", ""),
                                           ("positions", "gdal_all", "")):
                wanted = expected["box_positions" if need == "gdal_box" else "positions"]
                if need == "gdal_gis":
                    wanted = wanted[:c.GIS_POSITIONS]
                passed, line = self.agreement("gdallocationinfo", wanted,
                                              self.gdal_codes(p[positions]))
                self.check(need, passed, line + label, line)

        answer = self.output([p["lookup"], "--csv", p["raster"]],
                             input_text=f"lon,lat\n{lon},{lat}\n")
        if not answer.startswith(CSV_HEADER):
            self.missing["csv"] = ("no CSV form in this build (landcover_lookup --csv printed: "
                                   f"{answer.splitlines()[0] if answer else ''})")
        else:
            out = tmp / "csv.ours"
            self.run([p["lookup"], "--csv", p["raster"]], stdin=p["csv_positions"],
                     stdout=str(out))
            records = read_lines(out)[1:]
            wanted = [line.replace("\t", ",") for line in batch]
            self.check("csv", records == wanted,
                       "landcover_lookup --csv adds the codes and names ref_batch_lookup"
                       f" prints to {c.grouped(len(batch))} records",
                       "its records differ from ref_batch_lookup's lines"
                       f"{first_difference(records, wanted)}")

        if "rasterio" not in self.missing:
            codes = self.run([p["rasterio_python"], p["rasterio_sample"], p["vrt"]],
                             stdin=p["gis_positions"]).stdout.decode().splitlines()
            passed, line = self.agreement("rasterio's sample",
                                          expected["positions"][:c.GIS_POSITIONS], codes)
            self.check("rasterio", passed, line, line)
        # The numpy gather on all the random positions of the batch rows.
        if "numpy" not in self.missing:
            codes = self.run([p["numpy_python"], p["numpy_gather"], p["raster"], "--print"],
                             stdin=p["positions"]).stdout.decode().splitlines()
            self.check("numpy", codes == field(batch, 2),
                       "the numpy.memmap gather reads the codes ref_batch_lookup reads at all"
                       f" {c.grouped(len(batch))} positions",
                       "its codes differ from ref_batch_lookup's"
                       f"{first_difference(codes, field(batch, 2))}")
        if "batch" not in self.missing and "batch" not in self.problems:
            self.check_spread_lookups()
            self.check_zeros()

    def check_spread_lookups(self) -> None:
        """Checks that jobs under GNU parallel and jobs on parts of the file
        answer as one batch process."""
        p, tmp, jobs = self.paths, self.tmp, c.PARALLEL_JOBS
        Path(p["parallel_home"]).mkdir(exist_ok=True)
        one = tmp / "parallel.one"
        self.run([p["lookup"], p["raster"]], stdin=p["parallel_positions"], stdout=str(one))
        one_lines = read_lines(one)
        if "parallel" not in self.missing:
            out = tmp / "parallel.jobs"
            self.run(self.fill(c.PARALLEL_COMMAND), shell=True, stdout=str(out))
            self.check("jobs", one_lines == read_lines(out)
                       and len(one_lines) == c.PARALLEL_POSITIONS,
                       f"{jobs} jobs under GNU parallel print the same"
                       f" {c.grouped(c.PARALLEL_POSITIONS)} lines, in order, as one batch process",
                       f"the answers of {jobs} jobs differ from one process's")
        parts = Path(p["parts_dir"])
        parts.mkdir()
        self.run(["split", "-n", f"l/{jobs}", "-d", "-a", "2", p["parallel_positions"],
                  str(parts / "part.")])
        self.run(self.fill(c.PARTS_COMMAND), shell=True)
        answers = [line for part in sorted(parts.glob("part.*.answers"))
                   for line in read_lines(part)]
        self.check("parts", answers == one_lines,
                   f"{jobs} processes on {jobs} parts of the file print, put together, the same"
                   f" {c.grouped(c.PARALLEL_POSITIONS)} lines as one batch process",
                   f"the answers of {jobs} processes on parts differ from one process's")

    def check_zeros(self) -> None:
        """Checks the batch form on the raster of zeros and the CSV form on
        records with a quoted name."""
        p, tmp = self.paths, self.tmp
        out = tmp / "zeros.ours"
        self.run([p["lookup"], p["zeros"]], stdin=p["positions"], stdout=str(out))
        codes = field(read_lines(out), 2)
        self.check("zeros", set(codes) == {"0"} and len(codes) == c.BATCH_POSITIONS,
                   "landcover_lookup's batch form reads 0 at all"
                   f" {c.grouped(c.BATCH_POSITIONS)} positions of the raster of zeros",
                   "the batch form does not read 0 at every position of the raster of zeros")
        out = tmp / "named.ours"
        self.run([p["lookup"], "--csv", p["raster"]], stdin=p["named_csv"], stdout=str(out))
        codes = [line.split(",")[-2] for line in read_lines(out)[1:]]
        self.check("named", codes == field(read_lines(tmp / "positions.ref"), 2),
                   "landcover_lookup --csv adds the codes ref_batch_lookup reads to"
                   f" {c.grouped(c.BATCH_POSITIONS)} records with a quoted name",
                   "its records with a quoted name differ from ref_batch_lookup's codes")

    def check_sweeps(self) -> None:
        """Checks tile_batch's sweeps against the C references and detects
        --from, --list, --tile and --map."""
        self.progress("checking the sweeps")
        p, tmp, run = self.paths, self.tmp, self.tmp / "run"
        sweep = self.run([p["tile_batch"], "empty/", "out/"]).stdout.decode().splitlines()
        reference = self.run([p["ref_sweep"], "empty/"]).stdout.decode().splitlines()
        if sweep != reference:
            raise Failure("tile_batch and ref_sweep print different traces")
        if len(reference) != c.BUCKETS:
            raise Failure(f"the sweep did not visit {c.BUCKETS} buckets")
        self.checked(f"tile_batch and ref_sweep print the same {c.grouped(c.BUCKETS)} trace lines")
        ours = self.run([p["tile_batch"], "populated/", "out/"]).stdout
        theirs = self.run([p["ref_driver"], "populated/", "out/"]).stdout
        if ours != theirs:
            raise Failure("tile_batch and ref_driver print different runs")
        builds = sum(line.startswith("./construct ") for line in theirs.decode().splitlines())
        if builds != c.PRESENT_TILES:
            raise Failure(f"the populated run did not build {c.PRESENT_TILES} tiles")
        self.checked("tile_batch and ref_driver print the same run over the populated tree,"
                     f" {c.PRESENT_TILES} builds")

        # The options, detected from the usage line or the help, which name
        # them once they exist.
        usage = self.output([p["tile_batch"]])
        if "--from" not in usage:
            self.missing["from"] = "no --from in this build (its usage line does not name it)"
        else:
            result = self.run([p["tile_batch"], "--from", str(c.LAST_BUCKET), "empty/", "out/"])
            self.check("from", result.returncode == 0
                       and result.stdout.decode().splitlines() == reference[-1:],
                       f"tile_batch --from {c.LAST_BUCKET} prints exactly the full sweep's last"
                       " trace line",
                       f"--from {c.LAST_BUCKET} did not print the sweep's last line alone"
                       f" (status {result.returncode})")
        if "--list" not in usage or "--tile" not in usage:
            self.missing["list"] = (
                "no --list and --tile in this build (its usage line does not name them)")
        else:
            result = self.run([p["tile_batch"], "--list", "populated/", "out/"])
            wanted = [re.sub(r"\.arr(\.gz)?$", "", path.rsplit("/", 1)[1])
                      for path in self.figures["present"]]
            self.check("list", result.returncode == 0
                       and result.stdout.decode().splitlines() == wanted,
                       f"tile_batch --list prints exactly the {c.PRESENT_TILES} tiles of the"
                       " populated tree, in sweep order",
                       "--list did not print the populated tree's tiles in sweep order"
                       f" (status {result.returncode})")
        if "--map" not in self.output([p["tile_batch"], "--help"]):
            self.missing["map"] = "no --map in this build (its help does not name it)"
        else:
            # The full tree holds a tile in every bucket of the sweep, for
            # the size of its map.
            touch(run, [path.replace("empty/", "full/", 1) for path in self.figures["sweep_paths"]])
            empty_map, full_map = tmp / "empty_map.svg", tmp / "full_map.svg"
            swept = self.run([p["tile_batch"], "--map", str(empty_map), "empty/", "out/"])
            listed = self.run([p["tile_batch"], "--list", "--map", str(full_map), "full/", "out/"])
            status = swept.returncode or listed.returncode
            mapped = (sum(line.startswith("<use ") for line in read_lines(full_map))
                      if full_map.exists() else 0)
            passed = (status == 0 and swept.stdout.decode().splitlines() == reference
                      and mapped == c.BUCKETS)
            if passed:
                self.figures["map_kib"] = full_map.stat().st_size // 1024
            self.check("map", passed,
                       "tile_batch --map prints the sweep's trace as without it, and maps the"
                       f" {c.grouped(c.BUCKETS)} tiles of the full tree one element each",
                       "--map changed the sweep's trace or did not map every tile of the full"
                       f" tree (status {status})")
        if not ("list" in self.missing or "list" in self.problems or "parallel" in self.missing):
            Path(p["parallel_home"]).mkdir(exist_ok=True)
            result = self.run(self.fill(c.SPREAD_COMMAND), shell=True)
            built = result.stdout.decode().splitlines().count("[Finished successfully]")
            self.check("spread", result.returncode == 0 and built == c.SPREAD_TILES,
                       f"{c.SPREAD_JOBS} jobs of tile_batch --tile under GNU parallel build all"
                       f" {c.SPREAD_TILES} tiles of tile_batch --list",
                       f"--list | parallel --tile built {built} of {c.SPREAD_TILES} tiles"
                       f" (status {result.returncode})")

    # -------------------------------------------------------------- timing
    def compare(self, case, commands: List[Tuple[str, str]]) -> Dict[str, Tuple[float, float]]:
        """Times the commands, the first being the reference, and returns
        each key's median time and its ratio to the reference.

        The machine's load drifts during a run: whichever command always ran
        last would always meet the later load. So the commands run in rounds,
        the order reversed every other round, and every ratio is taken within
        a round before the median over the rounds."""
        named = [(key, self.fill(command)) for key, command in commands]
        for key, command in named:
            self.log.write(f"{key}: {command}\n")
        options = ["--style", "basic", "--warmup", str(case.runs.warmup),
                   "--runs", str(case.runs.runs),
                   "--output", "null" if case.discard else str(self.tmp / "timed.out")]
        if not case.shell:
            options.append("-N")
        if case.prepare:
            options += ["--prepare", self.fill(case.prepare)]
        rounds = []
        for number in range(case.runs.rounds):
            order = named if number % 2 == 0 else named[::-1]
            export = self.tmp / f"round-{number}.json"
            words = ["hyperfine", *options, "--export-json", str(export)]
            for key, command in order:
                words += ["-n", key, command]
            self.log.flush()
            if subprocess.run(words, stdout=self.log, stderr=self.log, cwd=self.tmp / "run",
                              check=False).returncode:
                raise Failure("hyperfine failed: a command of the comparison with"
                              f" {named[0][0]} ended with an error")
            results = json.loads(export.read_text(encoding="utf-8"))["results"]
            rounds.append({result["command"]: result["median"] for result in results})
        reference = named[0][0]
        return {key: (statistics.median(medians[key] for medians in rounds),
                      statistics.median(medians[key] / medians[reference] for medians in rounds))
                for key, _ in named}

    def timed(self, case: c.Timed) -> None:
        """Times one Timed case and adds its rows and costs."""
        earlier = case.ours if isinstance(case.ours, c.Earlier) else None
        commands = [case.reference] if earlier else [case.reference, case.ours]
        commands += [(beside.key, beside.command) for beside in case.beside]
        self.progress(f"timing {case.name} against {case.against}")
        figures = self.compare(case, commands)
        for key, (seconds, _) in figures.items():
            self.seconds[key] = seconds
        theirs = figures[case.reference[0]][0]
        if earlier:
            ours = self.seconds[earlier.key]
            ratio = ours / theirs
        else:
            ours, ratio = figures[case.ours[0]]
        self.row(case.section, case.name, case.against, show(ours), show(theirs),
                 shown_ratio(ratio, case.ratio), case.target.shown, case.target.met(ratio))
        for beside in case.beside:
            seconds, beside_ratio = figures[beside.key]
            self.row(case.section, beside.name, case.against, show(seconds), show(theirs),
                     shown_ratio(beside_ratio, case.ratio), beside.target.shown,
                     beside.target.met(beside_ratio))
        for label, key, positions in case.costs:
            self.costs.append((label, c.grouped(positions) if positions else "-",
                               show(self.seconds[key] / (positions or 1))))
        if case.prepare:
            # The page cache holds the raster again for what follows.
            with open(self.paths["raster"], "rb") as raster:
                while raster.read(1 << 24):
                    pass

    # ------------------------------------------------------------ measured
    def measure_valueat(self) -> Tuple[str, str, str, float]:
        """Runs the in-process lookup's Google Benchmark against a pread loop."""
        out = self.tmp / "valueat.txt"
        result = subprocess.run([self.program["valueat_bench"], str(self.tmp)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        text = result.stdout.decode(errors="replace")
        out.write_text(text, encoding="utf-8")
        self.log.write(text)
        # valueAt/pread: <valueAt> ns / <pread> ns = <ratio>
        found = re.search(r"^valueAt/pread: (\S+) ns / (\S+) ns = (\S+)$", text, re.M)
        if result.returncode or not found:
            raise Failure("valueat_bench failed: " + " ".join(text.splitlines()[-3:]))
        ours, theirs = float(found[1]) / 1e9, float(found[2]) / 1e9
        self.costs.append(("LandCover::valueAt, in process", "-", show(ours)))
        return show(ours), show(theirs), found[3], float(found[3])

    def measure_zeros_calls(self) -> Tuple[str, str, str, float]:
        """Counts the batch form's calls on the raster of zeros besides
        reading the input and writing the answers, a block of each being the
        least any batch costs."""
        counts = self.tmp / "zeros.calls"
        self.run(["strace", "-f", "-c", "-o", str(counts), self.paths["lookup"],
                  self.paths["zeros"]], stdin=self.paths["positions"], stdout=os.devnull)
        table = counts.read_text(encoding="utf-8")
        self.log.write(table)
        others = 0
        for line in table.splitlines():
            words = line.split()
            if (len(words) > 4 and words[3].isdigit()
                    and words[-1] not in ("read", "write", "total")):
                others += int(words[3])
        return f"{others} besides read and write", "-", "-", others

    def one_position(self, program: str) -> List[str]:
        """Returns the command line of `program` answering the timed position."""
        return [self.program[program], self.paths["raster"],
                SINGLE_POSITIONS[0][0], SINGLE_POSITIONS[0][1]]

    def measure_start_calls(self) -> Tuple[str, str, str, float]:
        """Counts the system calls of one position, ours against the C
        program's, the loader's included."""
        totals = []
        for program in ("landcover_lookup", "ref_lookup"):
            counts = self.tmp / f"{program}.calls"
            self.run(["strace", "-f", "-c", "-o", str(counts), *self.one_position(program)],
                     stdout=os.devnull)
            table = counts.read_text(encoding="utf-8")
            self.log.write(f"{program}, one position:\n{table}")
            # The total line: % time, seconds, usecs/call, calls, [errors,] total.
            total = next((line.split() for line in table.splitlines()
                          if line.split()[-1:] == ["total"]), None)
            if total is None or len(total) < 5 or not total[3].isdigit():
                raise RowFailure(f"strace gave no total of {program}'s calls")
            totals.append(int(total[3]))
        ours, theirs = totals
        return str(ours), str(theirs), f"{ours / theirs:.3f}", ours / theirs

    def measure_start_faults(self) -> Tuple[str, str, str, float]:
        """Counts the page faults of one position, ours against the C
        program's: the median over many runs, taken in turns."""
        faults: Dict[str, List[int]] = {"landcover_lookup": [], "ref_lookup": []}
        for _ in range(c.START_FAULT_RUNS):
            for program, counts in faults.items():
                with open(os.devnull, "wb") as null:
                    child = subprocess.Popen(self.one_position(program), stdout=null)
                    _, status, usage = os.wait4(child.pid, 0)
                    child.returncode = os.waitstatus_to_exitcode(status)
                if child.returncode:
                    raise RowFailure(f"{program} failed on the timed position")
                counts.append(usage.ru_minflt + usage.ru_majflt)
        ours, theirs = (statistics.median(counts) for counts in faults.values())
        return f"{ours:.0f}", f"{theirs:.0f}", f"{ours / theirs:.3f}", ours / theirs

    def census(self, name: str, words: List[str]) -> Tuple[int, List[str], Dict[str, int]]:
        """Traces a run of tile_batch and sorts its calls into the sweep's
        trace writes, its probes (calls naming a path under DEM-3/) and the
        others by name. Returns (trace writes, probed paths, other calls)."""
        trace = self.tmp / f"strace.{name}"
        self.run(["strace", "-f", "-qq", "-s", "4096", "-o", str(trace), *words],
                 stdout=os.devnull)
        writes, probes, others = 0, [], {}
        probe = re.compile(r'"([^"]*DEM-3/[^"]*)"')
        for line in read_lines(trace):
            parts = line.split()
            if len(parts) < 2 or parts[1] in ("+++", "---", "<..."):
                continue  # exits, signals, resumptions
            found = probe.search(line)
            if found:
                probes.append(found[1])
            elif parts[1] == "write(1," and len(parts) > 2 and parts[2] == '"Bucket':
                writes += 1
            else:
                call = parts[1].split("(")[0]
                others[call] = others.get(call, 0) + 1
        return writes, probes, others

    def measure_sweep_calls(self) -> Tuple[str, str, str, float]:
        """Counts a sweep's calls besides its trace writes and probes, after
        checking that it probes exactly both paths of every bucket."""
        p = self.paths
        self.progress("counting the system calls of a sweep under strace (slow)")
        writes, probes, others = self.census("sweep", [p["tile_batch"], "empty/", "out/"])
        total = sum(others.values())
        self.log.write(f"sweep: {writes} trace writes, {len(probes)} probes, {total} other calls:\n")
        for call, count in sorted(others.items(), key=lambda item: -item[1]):
            self.log.write(f"{count} {call}\n")
        wanted = [path + end for path in self.figures["sweep_paths"] for end in ("", ".gz")]
        if probes != wanted:
            raise RowFailure("the sweep does not probe exactly the .arr and .arr.gz path of"
                             " every bucket, in sweep order")
        if writes > c.BUCKETS:
            raise RowFailure(f"{writes} trace writes for {c.BUCKETS} buckets")
        self.checked("the sweep probes exactly the .arr and .arr.gz path of every bucket, in"
                     f" order ({c.grouped(len(probes))} calls), and makes {c.grouped(writes)}"
                     " trace writes")
        self.figures["sweep_others"] = others
        return str(total), "-", "-", total

    def measure_build_calls(self) -> Tuple[str, str, str, float]:
        """Counts the calls of one build: what the populated run makes beyond
        the sweep's calls, over the builds."""
        p = self.paths
        self.progress(f"counting the system calls of {c.PRESENT_TILES} builds under strace (slow)")
        _, _, others = self.census("driver", [p["tile_batch"], "populated/", "out/"])
        sweep = self.figures["sweep_others"]
        per_build = (sum(others.values()) - sum(sweep.values())) / c.PRESENT_TILES
        self.log.write(f"{c.PRESENT_TILES} builds: {sum(others.values())} calls besides trace"
                       " writes and probes; per build, by name:\n")
        for call in sorted(set(others) | set(sweep)):
            if others.get(call, 0) != sweep.get(call, 0):
                extra = (others.get(call, 0) - sweep.get(call, 0)) / c.PRESENT_TILES
                self.log.write(f"  {call} {extra:.2f}\n")
        return f"{per_build:.1f}", str(c.BASELINE_CALLS_PER_BUILD), "-", round(per_build, 1)

    def measure_map_size(self) -> Tuple[str, str, str, float]:
        """Gives the size of the map of the tree with a tile in every bucket."""
        kib = self.figures["map_kib"]
        return mib(kib), "-", "-", kib

    def memory(self, case: c.Memory) -> None:
        """Measures the peak memory of both commands and adds its row."""
        self.progress(f"measuring {case.name}")
        figures = []
        for command, stdin in (case.ours, case.theirs):
            words = [self.program["peak_rss"], os.devnull, *shlex.split(self.fill(command))]
            result = self.run(words, stdin=self.paths[stdin] if stdin else None)
            rss, anonymous = (int(word) for word in result.stdout.decode().split()[:2])
            figures.append((rss, anonymous))
        (ours_rss, ours_anon), (theirs_rss, theirs_anon) = figures
        if case.anonymous:
            self.row(case.section, case.name, case.against,
                     f"{mib(ours_anon)} (RSS {mib(ours_rss)})",
                     f"{mib(theirs_anon)} (RSS {mib(theirs_rss)})", "-", case.target.shown,
                     case.target.met(ours_anon))
        else:
            self.row(case.section, case.name, case.against, mib(ours_rss), mib(theirs_rss), "-",
                     case.target.shown, case.target.met(ours_rss))

    def measure_all(self) -> None:
        """Runs every case in order, skipping or failing those whose needs
        are missing or whose checks failed."""
        for case in c.CASES:
            missing, problem = self.need(case.needs)
            if isinstance(case, c.Timed) and isinstance(case.ours, c.Earlier) and not missing:
                if case.ours.key not in self.seconds:
                    missing = f"{case.ours.what} was not timed"
            if missing:
                self.skip(case, missing)
            elif problem:
                self.fail(case, problem)
            elif isinstance(case, c.Timed):
                self.timed(case)
            elif isinstance(case, c.Measured):
                self.measured(case)
            else:
                self.memory(case)

    def measured(self, case: c.Measured) -> None:
        """Measures one Measured case and adds its row."""
        if case.measure == "build_calls" and "sweep_others" not in self.figures:
            self.skip(case, "the sweep's calls were not counted")
            return
        self.progress(f"measuring {case.name}")
        try:
            ours, theirs, ratio, value = getattr(self, f"measure_{case.measure}")()
        except RowFailure as failure:
            self.fail(case, str(failure))
            return
        self.row(case.section, case.name, case.against, ours, theirs, ratio,
                 case.target.shown, case.target.met(value))

    # --------------------------------------------------------------- table
    def report(self) -> None:
        """Prints the machine, the tables, the costs, the checks and the
        skipped rows."""
        self.progress_done()
        cpu = next((line.split(":", 1)[1].strip()
                    for line in read_lines(Path("/proc/cpuinfo")) if line.startswith("model name")),
                   "unknown CPU")
        compiler = next((line.split("=", 1)[1] for line in read_lines(self.build / "CMakeCache.txt")
                         if line.startswith("CMAKE_CXX_COMPILER:")), "c++")
        version = subprocess.run([compiler, "--version"], capture_output=True, text=True,
                                 check=False).stdout.splitlines()[0]
        versions = [(["hyperfine", "--version"], lambda text: text.strip()),
                    (["gdalinfo", "--version"], lambda text: text.split(",")[0])]
        for module in ("rasterio", "numpy"):
            if module not in self.missing:
                versions.append(([self.paths[f"{module}_python"], "-c",
                                  f"import {module}; print('{module}', {module}.__version__)"],
                                 lambda text: text.strip()))
        versions += [(["parallel", "--version"], lambda text: text.splitlines()[0]),
                     (["strace", "-V"],
                      lambda text: text.splitlines()[0].replace(" -- version", ""))]
        tools = [pick(subprocess.run(words, capture_output=True, text=True, check=False).stdout)
                 for words, pick in versions if shutil.which(words[0])]
        print(f"Machine: {len(os.sched_getaffinity(0))} CPUs, {cpu}; kernel"
              f" {platform.release()}; {version}")
        print(f"Tools: {', '.join(tools)}")
        for section in c.SECTIONS:
            print(f"\n{section}\n")
            print_table(HEADER, self.rows[section])
        print("\nFigures are medians. A ratio is ours / theirs: the median over rounds,\n"
              "run in alternating order, of the ratio within each round (for GDAL one\n"
              "position per process, the ratio of the two medians).")
        if self.costs:
            print("\nCost per position\n")
            print_table(COST_HEADER, self.costs)
        print("\nChecked before timing:")
        for line in self.checks:
            print(f"- {line}")
        if self.failures:
            print("\nFailed checks (rows not timed):")
            for line in self.failures:
                print(f"- {line}")
        if self.skipped:
            print("\nSkipped:")
            for reason, which in self.skipped.items():
                print(f"- {reason}: {'; '.join(which)}")
        print(f"\nRaw output: {self.build / 'bench.log'}")


def shown_ratio(ratio: float, form: str) -> str:
    """Returns a ratio as the table shows it: 0.314, or 1/6.5 below one."""
    return f"1/{1 / ratio:.1f}" if form == "fraction" else f"{ratio:.3f}"


def first_difference(ours: List[str], theirs: List[str]) -> str:
    """Returns where two lists of lines first differ, for a check's message."""
    for number, (mine, other) in enumerate(zip(ours, theirs), 1):
        if mine != other:
            return f": line {number} differs"
    return f": {len(ours)} lines against {len(theirs)}" if len(ours) != len(theirs) else ""


def touch(base: Path, paths: List[str]) -> None:
    """Creates empty files at the paths under base, with their folders."""
    for path in paths:
        target = base / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.touch()


def main() -> int:
    build = Path(os.environ.get("TERRAIN_BENCH_BUILD", ROOT / "build" / "bench")).resolve()
    build.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="terrain-bench.",
                                     dir=os.environ.get("TMPDIR")) as tmp:
        run = Run(build, Path(tmp))
        try:
            run.make_build()
            run.find_tools()
            run.make_data()
            run.check_lookups()
            run.check_sweeps()
            run.measure_all()
        except Failure as failure:
            run.progress_done()
            message = f"bench: {failure} (log: {build / 'bench.log'})"
            run.log.write(message + "\n")
            run.log.close()
            print(message, file=sys.stderr)
            return 1
        run.report()
        run.log.close()
        return 1 if run.failed or run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
