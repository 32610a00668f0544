/* The land cover raster's cell rule and legend written as plain C, for the
 * lookup reference programs of the benchmark: a headerless grid of 43200
 * columns by 21600 rows, one byte a cell, origin at (-180, 90), 120 cells a
 * degree, columns east and rows south.
 *
 * A position maps to the cell that exact decimal arithmetic gives, the rule
 * landcover_lookup follows: the floor of the cell coordinate after adding a
 * tolerance of 1e-9 cell, far below any distance on the ground and far above
 * the rounding of a double, so that a position typed on a cell edge reads the
 * cell east or south of it. Longitude 180 is the meridian of -180 (column 0);
 * latitude -90 lies in the last row.
 *
 * Header only: each reference program is one translation unit. */
#ifndef TERRAIN_BENCH_REF_CELL_H_
#define TERRAIN_BENCH_REF_CELL_H_

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum {
  REF_CELLS_PER_DEGREE = 120,
  REF_COLUMNS = 360 * REF_CELLS_PER_DEGREE,
  REF_ROWS = 180 * REF_CELLS_PER_DEGREE,
  REF_NO_VALUE = -1,
  REF_EXIT_FAILURE = 1
};

static const double REF_CELL_TOLERANCE = 1e-9;
static const double REF_WEST_EDGE = -180.0;
static const double REF_EAST_EDGE = 180.0;
static const double REF_SOUTH_EDGE = -90.0;
static const double REF_NORTH_EDGE = 90.0;

static const char* const REF_LEGEND[] = {
    "Urban and Built-Up Land",
    "Dryland Cropland and Pasture",
    "Irrigated Cropland and Pasture",
    "Mixed Dryland/Irrigated Cropland and Pasture",
    "Cropland/Grassland Mosaic",
    "Cropland/Woodland Mosaic",
    "Grassland",
    "Shrubland",
    "Mixed Shrubland/Grassland",
    "Savanna",
    "Deciduous Broadleaf Forest",
    "Deciduous Needleleaf Forest",
    "Evergreen Broadleaf Forest",
    "Evergreen Needleleaf Forest",
    "Mixed Forest",
    "Water Bodies",
    "Herbaceous Wetland",
    "Wooded Wetland",
    "Barren or Sparsely Vegetated",
    "Herbaceous Tundra",
    "Wooded Tundra",
    "Mixed Tundra",
    "Bare Ground Tundra",
    "Snow or Ice",
};
static const int REF_LEGEND_SIZE =
    (int)(sizeof REF_LEGEND / sizeof REF_LEGEND[0]);
static const char REF_UNKNOWN[] = "Unknown";

/* Returns the cell index along one axis of `cells` cells for a coordinate
 * `degrees` past the grid's starting edge; the far edge counts as the last
 * cell. */
static long ref_cell_along(double degrees, long cells) {
  return (long)fmin(floor(degrees * REF_CELLS_PER_DEGREE + REF_CELL_TOLERANCE),
                    (double)(cells - 1));
}

/* Returns the byte offset of the cell holding the position, or -1 for NaN or
 * a position off the globe. */
static long ref_cell_offset(double lon, double lat) {
  long column;
  if (isnan(lon) || isnan(lat) || lon < REF_WEST_EDGE || lon > REF_EAST_EDGE ||
      lat < REF_SOUTH_EDGE || lat > REF_NORTH_EDGE)
    return -1;
  /* Only 180 itself wraps; a longitude a hair below it stays in the last
   * column. */
  column = lon == REF_EAST_EDGE
               ? 0
               : ref_cell_along(lon - REF_WEST_EDGE, REF_COLUMNS);
  return ref_cell_along(REF_NORTH_EDGE - lat, REF_ROWS) * REF_COLUMNS + column;
}

/* Returns the legend name of a class code, "Unknown" outside 1 to 24. */
static const char* ref_describe(int code) {
  return code >= 1 && code <= REF_LEGEND_SIZE ? REF_LEGEND[code - 1]
                                              : REF_UNKNOWN;
}

/* Ends the process when writing the output failed: a reference that lost
 * part of its work must not be timed as if it had done it all. */
static void ref_check_output(int result) {
  if (result < 0) exit(REF_EXIT_FAILURE);
}

/* Returns the code of the cell at `offset` (-1 for none), or ends the
 * process when it cannot be read. */
static int ref_read_cell(int fd, long offset) {
  unsigned char byte;
  if (offset < 0) return REF_NO_VALUE;
  if (pread(fd, &byte, 1, offset) != 1) {
    /* Already failing: a lost message changes nothing. */
    (void)fputs("Died with exception: Failed to read character\n", stderr);
    exit(REF_EXIT_FAILURE);
  }
  return byte;
}

#endif /* TERRAIN_BENCH_REF_CELL_H_ */
