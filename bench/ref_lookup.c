/* Reference for landcover_lookup: the least a lookup process can do. It
 * opens the raster, reads the one byte of the cell with pread and prints the
 * same four lines, each flushed, with the same cell rule (ref_cell.h).
 *
 *   ref_lookup <filename> <lon> <lat>
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "ref_cell.h"

/* Prints one line and flushes it, as landcover_lookup does every line. */
static void print_line_flushed(int printed) {
  ref_check_output(printed);
  ref_check_output(fflush(stdout));
}

int main(int argc, char** argv) {
  double lon;
  double lat;
  int fd;
  int value;
  if (argc != 4) {
    (void)fprintf(stderr, "Usage: %s <filename> <lon> <lat>\n", argv[0]);
    return REF_EXIT_FAILURE;
  }
  lon = strtod(argv[2], NULL);
  lat = strtod(argv[3], NULL);
  print_line_flushed(printf("File: %s\n", argv[1]));
  print_line_flushed(printf("Longitude: %g\n", lon));
  print_line_flushed(printf("Latitude: %g\n", lat));

  fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    print_line_flushed(printf("Failed to open %s\n", argv[1]));
    return REF_EXIT_FAILURE;
  }
  value = ref_read_cell(fd, ref_cell_offset(lon, lat));
  /* Opened for reading only: closing it cannot lose anything. */
  (void)close(fd);
  print_line_flushed(
      printf("Value is %d \"%s\"\n", value, ref_describe(value)));
  return 0;
}
