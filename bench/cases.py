"""The benchmark's cases, one a row of its tables, in the order they print.

Each case names what it runs (a command template), the reference it is
measured against in the same run, the target and what it needs: a tool, a
feature of the built programs, or a check that the reference and the tool
agree (see runner.py's `Needs`). A row whose need is missing is skipped
with the reason; one whose check failed is not timed and fails the run.

Templates name the run's programs and files in braces ({lookup}, {raster},
...); runner.py fills them in, each quoted for the shell.
"""
import os
from dataclasses import dataclass
from typing import Optional, Tuple

# Positions of the batch rows, of the GIS tools (15-75 us a position), of
# the parallel rows (enough that parallel's start-up fades) and of the
# clustered rows: a 0.5-degree box over the San Francisco Bay, and a track
# that moves up to 0.02 degree (2.4 cells) each way at every step, from the
# same place.
BATCH_POSITIONS = 1_000_000
GIS_POSITIONS = 100_000
PARALLEL_POSITIONS = 5_000_000
BOX_POSITIONS = 100_000
BOX_AREA = ("-122.6", "37.5", "0.5")
TRACK_POSITIONS = 1_000_000
TRACK_START = ("-122.4", "37.8")
TRACK_STEP = "0.02"
PARALLEL_MAX_JOBS = 8
PARALLEL_JOBS = min(len(os.sched_getaffinity(0)), PARALLEL_MAX_JOBS)
BUCKETS = 67994  # buckets of a full sweep
LAST_BUCKET = 2960632  # index of the sweep's last bucket, at the pole
PRESENT_TILES = 500  # tiles of the populated work tree
# The spread builds: tiles whose builder takes BUILD_SECONDS (a sleep, so
# the jobs need no CPU of their own), built by a sweep or SPREAD_JOBS at once.
SPREAD_TILES = 64
BUILD_SECONDS = "0.1"
SPREAD_JOBS = 8
MIB_KIB = 1024
RSS_LIMIT_KIB = 4 * MIB_KIB
# The map of --map over a tree with data in every bucket of the sweep: a
# few MB, so that a browser opens it and a reload follows a run.
MAP_LIMIT_MIB = 8
# System calls of one build under strace -f, as measured on the code that
# truncated the report in place: tile_batch's own calls, those of its
# spawned child before the exec (122 of them sigaction calls, posix_spawn
# resetting every signal) and the success builder's. A build may cost at
# most one unlink and one open more.
BASELINE_CALLS_PER_BUILD = 178
EXTRA_CALLS_PER_BUILD = 2
# Calls of a sweep besides its trace writes and probes: start-up and exit
# only. One more call per bucket would add 67,994.
SWEEP_OTHER_CALLS_LIMIT = 1000
# A raster of zeros must cost what any raster costs: no system call a
# position.
ZEROS_CALLS_PER_THOUSAND = 1


def grouped(number: int) -> str:
    """Returns the number with its thousands grouped: 1000000 -> 1,000,000."""
    return f"{number:,}"


@dataclass(frozen=True)
class Runs:
    """Hyperfine's warm-up runs, runs per round and rounds of a comparison.

    Rounds alternate the commands' order (so even counts, where there is
    more than one, give each order equally often).
    """

    warmup: int
    runs: int
    rounds: int


# The runs of each one-position program whose page faults are counted, the
# median taken.
START_FAULT_RUNS = 51
# One-position lookups take about a millisecond and are noisy, so many; a
# batch of 1,000,000 positions takes seconds. The checks have already run
# every program at least once, so the page cache holds the raster before
# any round. Each cold run reads the raster's pages from the disk anew.
LOOKUP = Runs(20, 200, 6)
GDAL = Runs(2, 20, 1)
BATCH = Runs(1, 2, 4)
GIS = Runs(0, 2, 2)
PARALLEL = Runs(0, 2, 2)
SWEEP = Runs(1, 5, 4)
DRIVER = Runs(0, 2, 4)
SPREAD = Runs(0, 2, 2)
COLD = Runs(0, 2, 2)


@dataclass(frozen=True)
class Target:
    """What a row must reach: `shown` in the table, met when the figure is
    at most (or, when `strict`, below) `limit`; no limit means no target."""

    shown: str
    limit: Optional[float] = None
    strict: bool = False

    def met(self, value: float) -> str:
        """Returns the table's word for the figure: yes, no, or - without a
        target."""
        if self.limit is None:
            return "-"
        reached = value < self.limit if self.strict else value <= self.limit
        return "yes" if reached else "no"


def at_most(limit: str) -> Target:
    """Returns the target of a ratio at most `limit`, shown as written."""
    return Target(f"<= {limit}", float(limit))


def below(limit: str) -> Target:
    """Returns the target of a ratio below `limit`, shown as written."""
    return Target(f"< {limit}", float(limit), strict=True)


def speedup(times: float) -> Target:
    """Returns the target of being `times` as fast, shown as "<= 1/times"."""
    return Target(f"<= 1/{times:g}", 1 / times)


NO_TARGET = Target("none")


@dataclass(frozen=True)
class Earlier:
    """A figure of a command timed by an earlier case, under its key, instead
    of timing it again beside a reference whose runs are fewer."""

    key: str
    what: str


@dataclass(frozen=True)
class Beside:
    """One more command timed in a case's comparison, with a row of its own
    against the same reference."""

    name: str
    key: str
    command: str
    target: Target


@dataclass(frozen=True)
class Timed:
    """A row timed with hyperfine: `ours` against `reference`, each a command
    template under a key that later cases and the costs name.

    `shell` is set for commands that need a shell (a redirection); the
    others run without one, whose start would be most of a 1 ms lookup.
    `discard` sends standard output to /dev/null instead of a file.
    `ratio` is "fixed" (0.314) or "fraction" (1/6.5). `costs` are lines of
    the cost table: (label, key, positions). `prepare` runs before each
    timed run.
    """

    section: str
    name: str
    against: str
    reference: Tuple[str, str]
    ours: object  # (key, command) or Earlier
    target: Target
    runs: Runs
    needs: Tuple[str, ...]
    shell: bool = True
    discard: bool = False
    ratio: str = "fixed"
    costs: Tuple[Tuple[str, str, Optional[int]], ...] = ()
    beside: Tuple[Beside, ...] = ()
    prepare: Optional[str] = None


@dataclass(frozen=True)
class Measured:
    """A row the runner measures another way (a count of system calls, the
    in-process benchmark, a file's size): `measure` names its function in
    runner.py, which gives the figures and the value held to the target."""

    section: str
    name: str
    against: str
    measure: str
    target: Target
    needs: Tuple[str, ...]


@dataclass(frozen=True)
class Memory:
    """A row of peak memory: `ours` against `theirs`, each (command template,
    the name of the file on its standard input or None). `anonymous` holds the target to the
    process's own memory, for forms whose resident size counts the raster's
    pages mapped from the page cache, shared and never copied."""

    section: str
    name: str
    against: str
    ours: Tuple[str, Optional[str]]
    theirs: Tuple[str, Optional[str]]
    anonymous: bool
    needs: Tuple[str, ...] = ()

    @property
    def target(self) -> Target:
        """Returns the row's target, on the resident or the anonymous size."""
        return ANONYMOUS if self.anonymous else RSS


LOOKUP_SECTION = "landcover_lookup"
SWEEP_SECTION = "tile_batch"
SECTIONS = (LOOKUP_SECTION, SWEEP_SECTION)

ONE = "{timed_lon} {timed_lat}"
BATCH_OURS = "{lookup} {raster} < {positions}"
GDAL_BATCH = "gdallocationinfo -valonly -geoloc {vrt}"
NUMPY = "{numpy_python} {numpy_gather} {raster} < {positions}"
RSS = Target(f"<= {RSS_LIMIT_KIB // MIB_KIB} MiB", RSS_LIMIT_KIB)
ANONYMOUS = Target(f"<= {RSS_LIMIT_KIB // MIB_KIB} MiB anonymous", RSS_LIMIT_KIB)
PARALLEL_SPEEDUP = 3 * PARALLEL_JOBS / 8
# GNU parallel cuts the file at line ends into one block per job (--block
# -1), runs a batch process on each and prints their answers in input
# order; its own files stay in the temporary directory.
PARALLEL_COMMAND = (
    "env PARALLEL_HOME={parallel_home} parallel --will-cite --tmpdir {tmp}"
    " --pipepart -a {parallel_positions} --keep-order --block -1"
    f" -j {PARALLEL_JOBS} {{lookup}} {{raster}}"
)
# The same positions cut into one part per job beforehand, as a script that
# runs the jobs itself would, each job's answers to a file of its own: the
# spread over the cores alone, without GNU parallel's copying of every
# answer back through itself in order.
PARTS_COMMAND = (
    "for part in {parts_dir}/part.[0-9][0-9]; do"
    ' {lookup} {raster} <"$part" >"$part.answers" & done; wait'
)
# The list piped into GNU parallel, each job slot in a directory of its own
# with a link to the builder, as docs/parallel.md shows it.
SPREAD_COMMAND = (
    "cd {spread} && {tile_batch} --list tiles/ out/ |"
    " PARALLEL_HOME={parallel_home} parallel --will-cite --tmpdir {tmp}"
    f" -j {SPREAD_JOBS} --halt soon,fail=1 --wd {{spread}}/slots/slot{{{{%}}}}"
    " 'test -e construct || ln -s ../../construct .; "
    "'{tile_batch}' --tile {{}} ../../tiles/ ../../out/'"
)
SPREAD_SWEEP = "cd {spread} && {tile_batch} tiles/ out/"

BATCH_CASE = f"batch, {grouped(BATCH_POSITIONS)} random positions"
GIS_CASE = f"batch, {grouped(GIS_POSITIONS)} positions"
BOX_CASE = f"clustered, {grouped(BOX_POSITIONS)} in a 0.5 degree box"
TRACK_CASE = f"clustered, {grouped(TRACK_POSITIONS)} along a track"
PARALLEL_CASE = f"{PARALLEL_JOBS} jobs, {grouped(PARALLEL_POSITIONS)} positions"

CASES = (
    # ------------------------------------------------------ landcover_lookup
    Timed(
        LOOKUP_SECTION, "one position per process", "ref_lookup",
        ("ref_lookup", "{ref_lookup} {raster} " + ONE),
        ("lookup", "{lookup} {raster} " + ONE),
        at_most("1.05"), LOOKUP, ("hyperfine", "single"), shell=False, discard=True,
        costs=(("landcover_lookup, one position per process", "lookup", 1),
               ("ref_lookup, one position per process", "ref_lookup", 1)),
        beside=(Beside("same, shared C++ runtime", "lookup_shared",
                       "{lookup_shared} {raster} " + ONE, NO_TARGET),)),
    # Against the lookup's figure from its many runs above: a few runs
    # beside GDAL's would give a much noisier one, and the target is a
    # factor of 50.
    Timed(
        LOOKUP_SECTION, "one position per process", "gdallocationinfo",
        ("gdal", GDAL_BATCH + " " + ONE),
        Earlier("lookup", "the lookup itself"),
        speedup(50), GDAL, ("hyperfine", "gdal", "gdal_single"), shell=False, discard=True,
        ratio="fraction",
        costs=(("gdallocationinfo, one position per process", "gdal", 1),)),
    # What the process start costs beside the answer: no more system calls
    # or page faults than the C program that only opens, reads and prints.
    Measured(LOOKUP_SECTION, "one position: system calls", "ref_lookup",
             "start_calls", at_most("1.0"), ("strace",)),
    Measured(LOOKUP_SECTION, "one position: page faults", "ref_lookup",
             "start_faults", at_most("1.0"), ()),
    Measured(LOOKUP_SECTION, "valueAt, in process", "pread loop", "valueat",
             at_most("2.5"), ("benchmark",)),
    Timed(
        LOOKUP_SECTION, BATCH_CASE, "ref_batch_lookup",
        ("ref_batch", "{ref_batch} {raster} < {positions}"),
        ("batch", BATCH_OURS), at_most("0.2"), BATCH, ("batch", "hyperfine"),
        costs=(("landcover_lookup, batch", "batch", BATCH_POSITIONS),
               ("ref_batch_lookup, batch", "ref_batch", BATCH_POSITIONS))),
    # What a Python user does with the raw raster, which writes nothing, and
    # GDAL, whose own block cache grows over a batch this large.
    Timed(
        LOOKUP_SECTION, BATCH_CASE, "numpy.memmap gather", ("numpy", NUMPY),
        ("batch", BATCH_OURS), at_most("0.6"), BATCH,
        ("batch", "hyperfine", "numpy"),
        costs=(("numpy.memmap gather, no output", "numpy", BATCH_POSITIONS),)),
    Timed(
        LOOKUP_SECTION, BATCH_CASE, "gdallocationinfo",
        ("gdal_all", GDAL_BATCH + " < {positions}"), ("batch", BATCH_OURS),
        speedup(4), GIS, ("batch", "hyperfine", "gdal", "gdal_all"),
        ratio="fraction",
        costs=(("gdallocationinfo, batch", "gdal_all", BATCH_POSITIONS),)),
    Timed(
        LOOKUP_SECTION, f"CSV, {grouped(BATCH_POSITIONS)} records", "batch form",
        ("plain", BATCH_OURS), ("csv", "{lookup} --csv {raster} < {csv_positions}"),
        at_most("1.2"), BATCH, ("batch", "csv", "hyperfine"),
        costs=(("landcover_lookup --csv", "csv", BATCH_POSITIONS),)),
    # The GIS tools get GIS_POSITIONS of the positions, and so does the tool
    # beside them; each is its own comparison, the GIS tool the reference.
    Timed(
        LOOKUP_SECTION, GIS_CASE, "gdallocationinfo",
        ("gdal_batch", GDAL_BATCH + " < {gis_positions}"),
        ("ours_on_gis", "{lookup} {raster} < {gis_positions}"),
        speedup(6), GIS, ("batch", "hyperfine", "gdal", "gdal_gis"),
        ratio="fraction",
        costs=(("gdallocationinfo, batch", "gdal_batch", GIS_POSITIONS),
               ("landcover_lookup, batch", "ours_on_gis", GIS_POSITIONS))),
    Timed(
        LOOKUP_SECTION, GIS_CASE, "rasterio sample",
        ("rasterio", "{rasterio_python} {rasterio_sample} {vrt} < {gis_positions}"),
        ("ours_on_gis", "{lookup} {raster} < {gis_positions}"),
        speedup(15), GIS, ("batch", "hyperfine", "rasterio"), ratio="fraction",
        costs=(("rasterio sample, batch", "rasterio", GIS_POSITIONS),)),
    Timed(
        LOOKUP_SECTION, BOX_CASE, "ref_batch_lookup",
        ("box_ref", "{ref_batch} {raster} < {box_positions}"),
        ("box", "{lookup} {raster} < {box_positions}"),
        at_most("0.2"), BATCH, ("batch", "hyperfine", "box"),
        costs=(("landcover_lookup, batch, box", "box", BOX_POSITIONS),
               ("ref_batch_lookup, batch, box", "box_ref", BOX_POSITIONS))),
    Timed(
        LOOKUP_SECTION, BOX_CASE, "gdallocationinfo",
        ("box_gdal", GDAL_BATCH + " < {box_positions}"),
        ("box", "{lookup} {raster} < {box_positions}"),
        Target("<= 1/8", 0.125), GIS,
        ("batch", "hyperfine", "gdal", "box", "gdal_box"), ratio="fraction",
        costs=(("gdallocationinfo, batch, box", "box_gdal", BOX_POSITIONS),)),
    Timed(
        LOOKUP_SECTION, TRACK_CASE, "ref_batch_lookup",
        ("track_ref", "{ref_batch} {raster} < {track_positions}"),
        ("track", "{lookup} {raster} < {track_positions}"),
        at_most("0.15"), BATCH, ("batch", "hyperfine", "track"),
        costs=(("landcover_lookup, batch, track", "track", TRACK_POSITIONS),
               ("ref_batch_lookup, batch, track", "track_ref", TRACK_POSITIONS))),
    # The jobs share one page cache and one memory bus: a speed-up of 3/8 of
    # the jobs used, asked of the jobs on parts, which measure the spread of
    # the batch form itself. Under GNU parallel the jobs are bound by
    # parallel copying every answer back in order, whatever the jobs take:
    # the row shows what a user of it gets, with no target.
    Timed(
        LOOKUP_SECTION, PARALLEL_CASE + ", GNU parallel", "one batch process",
        ("one_process", "{lookup} {raster} < {parallel_positions}"),
        ("jobs", PARALLEL_COMMAND), NO_TARGET, PARALLEL,
        ("batch", "parallel", "hyperfine", "jobs"), ratio="fraction",
        costs=((f"landcover_lookup, batch, {PARALLEL_JOBS} jobs under GNU parallel",
                "jobs", PARALLEL_POSITIONS),)),
    Timed(
        LOOKUP_SECTION, PARALLEL_CASE + ", in parts", "one batch process",
        ("one_process", "{lookup} {raster} < {parallel_positions}"),
        ("parts", PARTS_COMMAND), speedup(PARALLEL_SPEEDUP), PARALLEL,
        ("batch", "hyperfine", "parts"), ratio="fraction",
        costs=((f"landcover_lookup, batch, {PARALLEL_JOBS} jobs on parts",
                "parts", PARALLEL_POSITIONS),)),
    # A raster of zeros, as gdalwarp -dstnodata 0 makes one from a regional
    # source, must cost what any raster costs.
    Timed(
        LOOKUP_SECTION, f"raster of zeros, {grouped(BOX_POSITIONS)} in a box",
        "pattern raster", ("pattern", "{lookup} {raster} < {box_positions}"),
        ("zeros", "{lookup} {zeros} < {box_positions}"), at_most("1.3"), BATCH,
        ("batch", "hyperfine", "zeros")),
    Timed(
        LOOKUP_SECTION, f"raster of zeros, {grouped(BATCH_POSITIONS)} random positions",
        "pattern raster", ("pattern", BATCH_OURS),
        ("zeros", "{lookup} {zeros} < {positions}"), at_most("1.3"), BATCH,
        ("batch", "hyperfine", "zeros")),
    Measured(
        LOOKUP_SECTION,
        f"raster of zeros: system calls, {grouped(BATCH_POSITIONS)} random", "-",
        "zeros_calls",
        Target(f"<= {ZEROS_CALLS_PER_THOUSAND} per 1,000 positions",
               BATCH_POSITIONS * ZEROS_CALLS_PER_THOUSAND // 1000),
        ("batch", "strace", "zeros")),
    # A CSV with a quoted name beside the coordinates, as exports have, must
    # cost little more than the plain batch form.
    Timed(
        LOOKUP_SECTION, f"CSV with a quoted name, {grouped(BATCH_POSITIONS)} random",
        "batch form", ("plain", BATCH_OURS),
        ("named", "{lookup} --csv {raster} < {named_csv}"), at_most("1.2"), BATCH,
        ("batch", "csv", "hyperfine", "named")),
    Timed(
        LOOKUP_SECTION, f"CSV with a quoted name, {grouped(BOX_POSITIONS)} in a box",
        "batch form", ("plain", "{lookup} {raster} < {box_positions}"),
        ("named", "{lookup} --csv {raster} < {named_box_csv}"), at_most("2.0"),
        BATCH, ("batch", "csv", "hyperfine", "named")),
    # With the raster out of the page cache, the batch form must keep up with
    # the numpy gather.
    Timed(
        LOOKUP_SECTION, BATCH_CASE + ", cold cache", "numpy.memmap gather",
        ("numpy", NUMPY), ("batch", BATCH_OURS), at_most("1.0"), COLD,
        ("batch", "hyperfine", "numpy"), prepare="{evict} {raster}"),
    Memory(LOOKUP_SECTION, "peak RSS, one position", "ref_lookup",
           ("{lookup} {raster} " + ONE, None),
           ("{ref_lookup} {raster} " + ONE, None), anonymous=False),
    Memory(LOOKUP_SECTION, f"anonymous memory, batch, {grouped(BATCH_POSITIONS)}",
           "ref_batch_lookup", ("{lookup} {raster}", "positions"),
           ("{ref_batch} {raster}", "positions"), anonymous=True,
           needs=("batch",)),
    Memory(LOOKUP_SECTION,
           f"anonymous memory, clustered, {grouped(BOX_POSITIONS)} (box)",
           "ref_batch_lookup", ("{lookup} {raster}", "box_positions"),
           ("{ref_batch} {raster}", "box_positions"), anonymous=True,
           needs=("batch", "box")),
    Memory(LOOKUP_SECTION,
           f"anonymous memory, clustered, {grouped(TRACK_POSITIONS)} (track)",
           "ref_batch_lookup", ("{lookup} {raster}", "track_positions"),
           ("{ref_batch} {raster}", "track_positions"), anonymous=True,
           needs=("batch", "track")),
    Memory(LOOKUP_SECTION, f"anonymous memory, CSV, {grouped(BATCH_POSITIONS)}",
           "ref_batch_lookup", ("{lookup} --csv {raster}", "csv_positions"),
           ("{ref_batch} {raster}", "positions"), anonymous=True,
           needs=("csv",)),
    # ------------------------------------------------------------ tile_batch
    Timed(
        SWEEP_SECTION, "full sweep, empty work tree", "ref_sweep",
        ("ref_sweep", "{ref_sweep} empty/"), ("sweep", "{tile_batch} empty/ out/"),
        at_most("1.2"), SWEEP, ("hyperfine",), shell=False),
    Timed(
        SWEEP_SECTION, "--from the last bucket", "full sweep",
        ("full", "{tile_batch} empty/ out/"),
        ("from", f"{{tile_batch}} --from {LAST_BUCKET} empty/ out/"),
        below("0.1"), SWEEP, ("from", "hyperfine"), shell=False),
    Timed(
        SWEEP_SECTION, "--list, empty work tree", "full sweep",
        ("full", "{tile_batch} empty/ out/"),
        ("list", "{tile_batch} --list empty/ out/"),
        at_most("1.1"), SWEEP, ("list", "hyperfine"), shell=False),
    Timed(
        SWEEP_SECTION, "full sweep, empty work tree, --map", "full sweep",
        ("full", "{tile_batch} empty/ out/"),
        ("map", "{tile_batch} --map {tmp}/timed_map.svg empty/ out/"),
        at_most("1.2"), SWEEP, ("map", "hyperfine"), shell=False),
    Measured(SWEEP_SECTION, "map size, a tile in every bucket", "-", "map_size",
             Target(f"<= {MAP_LIMIT_MIB} MiB", MAP_LIMIT_MIB * MIB_KIB), ("map",)),
    Timed(
        SWEEP_SECTION,
        f"{SPREAD_TILES} builds of {BUILD_SECONDS} s, --list into parallel"
        f" -j {SPREAD_JOBS} --tile",
        "one sweep", ("sweep", SPREAD_SWEEP), ("spread", SPREAD_COMMAND),
        at_most("0.2"), SPREAD, ("list", "parallel", "hyperfine", "spread")),
    Timed(
        SWEEP_SECTION, f"{PRESENT_TILES} builds", "ref_driver",
        ("ref_driver", "{ref_driver} populated/ out/"),
        ("driver", "{tile_batch} populated/ out/"),
        at_most("0.8"), DRIVER, ("hyperfine",), shell=False),
    Measured(SWEEP_SECTION, "sweep: other system calls", "-", "sweep_calls",
             Target(f"<= {SWEEP_OTHER_CALLS_LIMIT}", SWEEP_OTHER_CALLS_LIMIT),
             ("trace",)),
    Measured(SWEEP_SECTION, "system calls per build", "baseline", "build_calls",
             at_most(str(BASELINE_CALLS_PER_BUILD + EXTRA_CALLS_PER_BUILD)),
             ("trace", "sweep_counted")),
    Memory(SWEEP_SECTION, "peak RSS, full sweep", "ref_sweep",
           ("{tile_batch} empty/ out/", None), ("{ref_sweep} empty/", None),
           anonymous=False),
    Memory(SWEEP_SECTION, f"peak RSS, {PRESENT_TILES} builds", "ref_driver",
           ("{tile_batch} populated/ out/", None),
           ("{ref_driver} populated/ out/", None), anonymous=False),
)
