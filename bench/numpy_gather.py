#!/usr/bin/env python3
"""Reference for landcover_lookup's batch form: what a Python user does with
a raw raster, numpy.memmap with the positions parsed by numpy and the cells
gathered in one step.

    numpy_gather.py <raster> [--print] < positions

Reads every "lon lat" line of standard input, finds each position's cell by
the tool's rule and gathers the cells' codes from a read-only mapping of the
raster. Writes nothing unless --print is given, which prints one code a
line, in input order, for the benchmark's check; the timed run leaves
formatting and writing out, the least a batch can do.
"""
import sys

import numpy as np

COLUMNS, ROWS = 43200, 21600
CELLS_PER_DEGREE = 120
WEST, NORTH = -180.0, 90.0
# As the tool's: a position written on a cell's edge belongs to the cell
# east and south of it.
EDGE_TOLERANCE = 1e-9


def main() -> int:
    raster = np.memmap(sys.argv[1], dtype=np.uint8, mode="r",
                       shape=(ROWS, COLUMNS))
    numbers = np.fromstring(sys.stdin.buffer.read(), dtype=np.float64, sep=" ")
    lon, lat = numbers[0::2], numbers[1::2]
    column = np.floor((lon - WEST) * CELLS_PER_DEGREE + EDGE_TOLERANCE)
    row = np.floor((NORTH - lat) * CELLS_PER_DEGREE + EDGE_TOLERANCE)
    column = np.where(lon == -WEST, 0, np.minimum(column, COLUMNS - 1))
    row = np.minimum(row, ROWS - 1)
    codes = raster[row.astype(np.intp), column.astype(np.intp)]
    if sys.argv[2:] == ["--print"]:
        sys.stdout.write("\n".join(map(str, codes.tolist())) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
