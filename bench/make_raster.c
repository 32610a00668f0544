/* Makes the benchmark's land cover raster: full size (43200 columns by 21600
 * rows, one byte a cell, 933,120,000 bytes), written in full so that every
 * lookup reads real data, in about a second.
 *
 * The cell of column c and row r holds (c + 7 * r) mod 29. Neighbours differ
 * in every direction (steps of 1, 6, 7 and 8 are never multiples of 29), so a
 * lookup one cell off reads another code, and the codes 0 to 28 cover the 24
 * named classes and five unnamed codes.
 *
 * run.sh computes the code every position should read from the same rule.
 *
 *   make_raster <path>    creates the raster; the path must not exist yet
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum {
  EXIT_USAGE = 2,
  EXIT_FAILED = 1,
  COLUMNS = 43200,
  ROWS = 21600,
  CODES = 29,
  ROW_STEP = 7,
  FILE_MODE = 0644
};

static int code_at(long column, long row) {
  return (int)((column + ROW_STEP * row) % CODES);
}

/* Writes all of `size` bytes at `data`; returns 0, or -1 with errno set. */
static int write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return -1;
    data += written;
    size -= (size_t)written;
  }
  return 0;
}

static int make_raster(const char* path) {
  /* Row r starts at code (7 * r) mod 29: one pattern of codes in column
   * order, long enough to start a row at any of the 29 codes. */
  static unsigned char pattern[COLUMNS + CODES];
  long row;
  size_t i;
  int fd;
  for (i = 0; i < sizeof pattern; ++i) pattern[i] = (unsigned char)(i % CODES);
  fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            FILE_MODE);
  if (fd < 0) {
    (void)fprintf(stderr, "make_raster: cannot create %s: %s\n", path,
                  strerror(errno));
    return EXIT_FAILED;
  }
  for (row = 0; row < ROWS; ++row) {
    if (write_all(fd, pattern + code_at(0, row), COLUMNS) != 0) {
      (void)fprintf(stderr, "make_raster: cannot write %s: %s\n", path,
                    strerror(errno));
      (void)close(fd);
      return EXIT_FAILED;
    }
  }
  if (close(fd) != 0) {
    (void)fprintf(stderr, "make_raster: cannot write %s: %s\n", path,
                  strerror(errno));
    return EXIT_FAILED;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2) return make_raster(argv[1]);
  (void)fputs("Usage: make_raster <path>\n", stderr);
  return EXIT_USAGE;
}
