#!/usr/bin/env python3
"""Reference for landcover_lookup's batch form: rasterio's `sample`, the way
a Python user samples a raster at many points.

    rasterio_sample.py <raster.vrt> < positions

Reads every "lon lat" line of standard input, samples band 1 of the raster
at those positions and prints one class code a line, in input order. A
position off the raster prints the band's fill value (0), as `sample` gives
it.
"""
import sys

import rasterio


def main() -> int:
    positions = [tuple(map(float, line.split())) for line in sys.stdin]
    with rasterio.open(sys.argv[1]) as raster:
        out = sys.stdout
        for values in raster.sample(positions, indexes=1):
            out.write(f"{values[0]}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
