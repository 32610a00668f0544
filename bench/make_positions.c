/* Writes positions for the batch lookups, one "lon lat" a line, each
 * coordinate with five decimals. The same arguments give the same lines on
 * every machine: the numbers come from a fixed 64-bit generator (splitmix64)
 * and are printed from whole numbers of 1e-5 degree, never through floating
 * point.
 *
 *   make_positions <count> <seed>
 *       spread evenly over the whole globe (longitude -180 to 180, latitude
 *       -90 to 90, both ends included);
 *   make_positions <count> <seed> box <west> <south> <degrees>
 *       spread evenly over a square study area of <degrees> on a side whose
 *       south-west corner is (<west>, <south>);
 *   make_positions <count> <seed> track <west> <south> <step>
 *       along a track that starts at (<west>, <south>) and moves each time by
 *       at most <step> degrees east or west and north or south, turning back
 *       at the edges of the globe: a GPS track, each position within a few
 *       cells of the last.
 *
 * Degrees are given in decimal with at most five decimals. Five decimals put
 * about one coordinate in 2,500 exactly on a cell edge (every 0.025 degree),
 * so the edge rule is exercised too.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { EXIT_USAGE = 2, EXIT_FAILED = 1, DECIMAL = 10 };

static const long kLongitudeLimit = 18000000; /* 180 degrees in 1e-5 degree */
static const long kLatitudeLimit = 9000000;   /* 90 degrees in 1e-5 degree */
static const long kUnitsPerDegree = 100000;
static const int kDecimals = 5;

static const char kUsage[] =
    "Usage: make_positions <count> <seed>\n"
    "   or: make_positions <count> <seed> box <west> <south> <degrees>\n"
    "   or: make_positions <count> <seed> track <west> <south> <step>\n";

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

/* Reads decimal degrees with at most five decimals into whole units of 1e-5
 * degree, without floating point. Returns 0, or -1 for any other text. */
static int parse_degrees(const char* text, long* units) {
  const int negative = *text == '-';
  long whole = 0;
  long fraction = 0;
  int digits = 0;
  int decimals = 0;
  if (negative) ++text;
  for (; *text >= '0' && *text <= '9'; ++text, ++digits)
    whole = whole * DECIMAL + (*text - '0');
  if (*text == '.') {
    for (++text; *text >= '0' && *text <= '9' && decimals < kDecimals;
         ++text, ++decimals)
      fraction = fraction * DECIMAL + (*text - '0');
  }
  if (*text != '\0' || (digits == 0 && decimals == 0) || whole > 360) return -1;
  for (; decimals < kDecimals; ++decimals) fraction *= DECIMAL;
  *units = (whole * kUnitsPerDegree + fraction) * (negative ? -1 : 1);
  return 0;
}

/* Returns `value` turned back into [-limit, limit] as a track turns back at
 * an edge of the globe. */
static long turn_back(long value, long limit) {
  if (value > limit) return 2 * limit - value;
  if (value < -limit) return -2 * limit - value;
  return value;
}

/* Where the positions lie, in units of 1e-5 degree: over the globe, in a box
 * (lon, lat the south-west corner, size its side) or along a track (lon, lat
 * the last position, size the longest step). */
enum Spread { GLOBE, BOX, TRACK };
struct Layout {
  enum Spread spread;
  long lon;
  long lat;
  long size;
};

/* Reads the arguments after the count and the seed. Returns 0, or -1 when
 * they describe no layout on the globe. */
static int parse_layout(int argc, char** argv, struct Layout* layout) {
  layout->spread = GLOBE;
  if (argc == 3) return 0;
  if (argc != 7) return -1;
  if (strcmp(argv[3], "box") == 0) {
    layout->spread = BOX;
  } else if (strcmp(argv[3], "track") == 0) {
    layout->spread = TRACK;
  } else {
    return -1;
  }
  if (parse_degrees(argv[4], &layout->lon) != 0 ||
      parse_degrees(argv[5], &layout->lat) != 0 ||
      parse_degrees(argv[6], &layout->size) != 0 || layout->size <= 0 ||
      layout->lon < -kLongitudeLimit || layout->lat < -kLatitudeLimit)
    return -1;
  if (layout->spread == BOX)
    return layout->lon + layout->size > kLongitudeLimit ||
                   layout->lat + layout->size > kLatitudeLimit
               ? -1
               : 0;
  return layout->lon > kLongitudeLimit || layout->lat > kLatitudeLimit ? -1 : 0;
}

/* Prints the next position of `layout`, the track's first being its start.
 * Returns printf's result. */
static int print_next(struct Layout* layout, uint64_t* state, int first) {
  long x = 0;
  long y = 0;
  if (layout->spread == BOX) {
    /* uniform() gives [-limit, limit]: half the side about the centre. */
    x = layout->lon + layout->size / 2 + uniform(state, layout->size / 2);
    y = layout->lat + layout->size / 2 + uniform(state, layout->size / 2);
  } else if (layout->spread == TRACK) {
    if (!first) {
      layout->lon = turn_back(layout->lon + uniform(state, layout->size),
                              kLongitudeLimit);
      layout->lat =
          turn_back(layout->lat + uniform(state, layout->size), kLatitudeLimit);
    }
    x = layout->lon;
    y = layout->lat;
  } else {
    x = uniform(state, kLongitudeLimit);
    y = uniform(state, kLatitudeLimit);
  }
  return print_degrees(x, ' ') < 0 ? -1 : print_degrees(y, '\n');
}

int main(int argc, char** argv) {
  char* end = NULL;
  struct Layout layout;
  long count = 0;
  uint64_t state = 0;
  long i = 0;
  if (parse_layout(argc, argv, &layout) != 0) {
    (void)fputs(kUsage, stderr);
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
    if (print_next(&layout, &state, i == 0) < 0) return EXIT_FAILED;
  }
  return fflush(stdout) == 0 ? 0 : EXIT_FAILED;
}
