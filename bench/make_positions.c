/* Writes random positions for the batch lookups, one "lon lat" a line, each
 * coordinate with five decimals, spread evenly over the whole globe
 * (longitude -180 to 180, latitude -90 to 90, both ends included). The same
 * count and seed give the same lines on every machine: the numbers come from
 * a fixed 64-bit generator (splitmix64) and are printed from whole numbers of
 * 1e-5 degree, never through floating point.
 *
 * Five decimals put about one coordinate in 2,500 exactly on a cell edge
 * (every 0.025 degree), so the edge rule is exercised too.
 *
 *   make_positions <count> <seed>
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { EXIT_USAGE = 2, EXIT_FAILED = 1, DECIMAL = 10 };

static const long kLongitudeLimit = 18000000; /* 180 degrees in 1e-5 degree */
static const long kLatitudeLimit = 9000000;   /* 90 degrees in 1e-5 degree */
static const long kUnitsPerDegree = 100000;

static uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += UINT64_C(0x9e3779b97f4a7c15));
  z = (z ^ (z >> 30)) * UINT64_C(0xbf58476d1ce4e5b9);
  z = (z ^ (z >> 27)) * UINT64_C(0x94d049bb133111eb);
  return z ^ (z >> 31);
}

/* Returns a whole number in [-limit, limit]; the modulo's bias is below one
 * part in 1e11 for these limits. */
static long uniform(uint64_t* state, long limit) {
  return (long)(next_random(state) % (uint64_t)(2 * limit + 1)) - limit;
}

/* Prints `units` of 1e-5 degree as a decimal with five digits after the
 * point; returns printf's result. */
static int print_degrees(long units, char end) {
  const long magnitude = units < 0 ? -units : units;
  return printf("%s%ld.%05ld%c", units < 0 ? "-" : "",
                magnitude / kUnitsPerDegree, magnitude % kUnitsPerDegree, end);
}

int main(int argc, char** argv) {
  char* end = NULL;
  long count;
  uint64_t state;
  long i;
  if (argc != 3) {
    (void)fputs("Usage: make_positions <count> <seed>\n", stderr);
    return EXIT_USAGE;
  }
  count = strtol(argv[1], &end, DECIMAL);
  if (end == argv[1] || *end != '\0' || count < 0) {
    (void)fprintf(stderr, "make_positions: bad count %s\n", argv[1]);
    return EXIT_USAGE;
  }
  state = strtoull(argv[2], &end, DECIMAL);
  if (end == argv[2] || *end != '\0') {
    (void)fprintf(stderr, "make_positions: bad seed %s\n", argv[2]);
    return EXIT_USAGE;
  }
  for (i = 0; i < count; ++i) {
    const long lon = uniform(&state, kLongitudeLimit);
    const long lat = uniform(&state, kLatitudeLimit);
    if (print_degrees(lon, ' ') < 0 || print_degrees(lat, '\n') < 0)
      return EXIT_FAILED;
  }
  return fflush(stdout) == 0 ? 0 : EXIT_FAILED;
}
