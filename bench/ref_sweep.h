/* The bucket sweep of tile_batch written as plain C, for the reference
 * programs of the benchmark. The arithmetic is the same as bucket/bucket.cpp
 * and tile_batch/sweep.cpp step for step, so the reference visits the same
 * 67,994 buckets and probes the same paths; run.sh checks that its trace is
 * byte for byte the one tile_batch prints before it times anything.
 *
 * Header only: each reference program is one translation unit. */
#ifndef TERRAIN_BENCH_REF_SWEEP_H_
#define TERRAIN_BENCH_REF_SWEEP_H_

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

enum {
  REF_ROWS_PER_DEGREE = 8,
  REF_LON_SHIFT = 14,
  REF_LAT_SHIFT = 6,
  REF_Y_SHIFT = 3,
  REF_LON_OFFSET = 180,
  REF_LAT_OFFSET = 90,
  REF_CUT_SHORT_LON = -180,
  REF_CUT_SHORT_NORTH_LAT = 88,
  REF_CUT_SHORT_SOUTH_LAT = -89,
  REF_TEN_CHUNK = 10,
  /* Longest probed path the references build; work bases are short temp
   * directory names. */
  REF_PATH_MAX = 4096,
  /* Exit status of a reference that could not do all of its work. */
  REF_EXIT_INCOMPLETE = 4
};

static const double REF_EPSILON = 1e-7;
static const double REF_CUT_SHORT_WIDTH = 4.0;
static const double REF_POLAR_SPAN = 360.0;
static const double REF_SOUTH_EDGE = 68.75;
static const double REF_FIRST_ROW_LON = -152.9;
static const double REF_NORTH_LIMIT = 90.0;
static const double REF_WEST_LIMIT = -180.0;
static const double REF_EAST_LIMIT = 180.0;

/* Ends the process when writing the output failed (a negative result from
 * printf, puts or fflush): a reference that lost part of its work must not
 * be timed as if it had done it all. */
static void ref_check_output(int result) {
  if (result < 0) exit(REF_EXIT_INCOMPLETE);
}

/* Ends the process when snprintf did not fit `result` characters into a
 * buffer of `size`. */
static void ref_check_fits(int result, size_t size) {
  if (result < 0 || (size_t)result >= size) {
    /* Already failing: a lost message changes nothing. */
    (void)fputs("reference: path too long\n", stderr);
    exit(REF_EXIT_INCOMPLETE);
  }
}

struct ref_band {
  double south_bound;
  double span;
};

static const struct ref_band REF_BANDS[] = {
    {89.0, 360.0}, {88.0, 8.0},  {86.0, 4.0},    {83.0, 2.0},   {76.0, 1.0},
    {62.0, 0.5},   {22.0, 0.25}, {-22.0, 0.125}, {-62.0, 0.25}, {-76.0, 0.5},
    {-83.0, 1.0},  {-86.0, 2.0}, {-88.0, 4.0},   {-89.0, 8.0},
};

struct ref_bucket {
  int lon;
  int lat;
  int x;
  int y;
};

static double ref_span(double latitude) {
  size_t i;
  for (i = 0; i < sizeof REF_BANDS / sizeof REF_BANDS[0]; ++i) {
    if (latitude >= REF_BANDS[i].south_bound) return REF_BANDS[i].span;
  }
  return REF_POLAR_SPAN;
}

/* floor(v), except that a negative v a hair below a whole number counts as
 * that number. */
static int ref_whole_degrees(double v) {
  const int truncated = (int)v;
  if (v >= 0.0 || fabs(v - truncated) < REF_EPSILON) return truncated;
  return truncated - 1;
}

static int ref_floor_to_multiple(int value, int divisor) {
  const int quotient = value / divisor;
  const int inexact = value % divisor != 0;
  return (inexact && value < 0 ? quotient - 1 : quotient) * divisor;
}

static struct ref_bucket ref_place(double longitude, double latitude) {
  struct ref_bucket b;
  const double span = ref_span(latitude);
  int whole_lon = ref_whole_degrees(longitude);
  int column = 0;
  if (span <= 1.0) {
    column = (int)((longitude - whole_lon) / span);
  } else {
    whole_lon = (int)(floor((whole_lon + REF_EPSILON) / span) * span);
    if (whole_lon < -REF_LON_OFFSET) whole_lon = -REF_LON_OFFSET;
  }
  b.lon = whole_lon;
  b.lat = ref_whole_degrees(latitude);
  b.x = column;
  b.y = (int)((latitude - b.lat) * REF_ROWS_PER_DEGREE);
  return b;
}

static double ref_width(const struct ref_bucket* b) {
  const double height = 1.0 / REF_ROWS_PER_DEGREE;
  if (b->lon == REF_CUT_SHORT_LON &&
      (b->lat == REF_CUT_SHORT_NORTH_LAT || b->lat == REF_CUT_SHORT_SOUTH_LAT))
    return REF_CUT_SHORT_WIDTH;
  return ref_span(b->lat + b->y * height + height / 2);
}

static long ref_index(const struct ref_bucket* b) {
  return ((long)(b->lon + REF_LON_OFFSET) << REF_LON_SHIFT) +
         ((long)(b->lat + REF_LAT_OFFSET) << REF_LAT_SHIFT) +
         ((long)b->y << REF_Y_SHIFT) + (long)b->x;
}

/* Writes workBase + "DEM-3/" + base path + "/" + index + ".arr" into `path`
 * and returns its length. */
static size_t ref_dem_path(const char* work_base, const struct ref_bucket* b,
                           char* path, size_t size) {
  const int ten_lon = ref_floor_to_multiple(b->lon, REF_TEN_CHUNK);
  const int ten_lat = ref_floor_to_multiple(b->lat, REF_TEN_CHUNK);
  const char ew = ten_lon < 0 ? 'w' : 'e';
  const char ns = ten_lat < 0 ? 's' : 'n';
  const int length =
      snprintf(path, size, "%sDEM-3/%c%03d%c%02d/%c%03d%c%02d/%ld.arr",
               work_base, ew, abs(ten_lon), ns, abs(ten_lat), ew, abs(b->lon),
               ns, abs(b->lat), ref_index(b));
  ref_check_fits(length, size);
  return (size_t)length;
}

/* True when the tile's elevation file exists as .arr or .arr.gz. `path` must
 * have room for the suffix. */
static int ref_dem_exists(const char* work_base, const struct ref_bucket* b,
                          char* path, size_t size) {
  static const char kCompressed[] = ".gz";
  struct stat status;
  const size_t length = ref_dem_path(work_base, b, path, size);
  if (stat(path, &status) == 0) return 1;
  ref_check_fits(snprintf(path + length, size - length, "%s", kCompressed),
                 size - length);
  return stat(path, &status) == 0;
}

/* Called for every bucket in sweep order; returns nonzero to stop the sweep,
 * which then returns that value. */
typedef int (*ref_visit_fn)(const struct ref_bucket* b, void* context);

static int ref_sweep(ref_visit_fn visit, void* context) {
  const double step = 1.0 / REF_ROWS_PER_DEGREE;
  int first_row = 1;
  double lat;
  for (lat = REF_SOUTH_EDGE + step / 2; lat <= REF_NORTH_LIMIT; lat += step) {
    const struct ref_bucket row_bucket = ref_place(0.0, lat);
    const double width = ref_width(&row_bucket);
    double lon = first_row ? REF_FIRST_ROW_LON : REF_WEST_LIMIT + width / 2;
    first_row = 0;
    for (; lon <= REF_EAST_LIMIT; lon += width) {
      const struct ref_bucket b = ref_place(lon, lat);
      const int stop = visit(&b, context);
      if (stop != 0) return stop;
    }
  }
  return 0;
}

/* The trace line, flushed at once as tile_batch does. */
static void ref_print_trace(const struct ref_bucket* b) {
  ref_check_output(
      printf("Bucket = %d:%d, %d:%d\n", b->lon, b->x, b->lat, b->y));
  ref_check_output(fflush(stdout));
}

#endif /* TERRAIN_BENCH_REF_SWEEP_H_ */
