/* Reference for landcover_lookup's batch form: the least a batch of lookups
 * can do. It opens the raster once, then for every line of standard input
 * ("lon lat") reads the line with fgets, the two numbers with strtod and the
 * cell's byte with pread, and prints
 *
 *   <lon text>\t<lat text>\t<code>\t<legend name>
 *
 * with printf, buffered by the C library as usual for a file or pipe. Same
 * cell rule as the tool (ref_cell.h).
 *
 *   ref_batch_lookup <filename> < positions
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "ref_cell.h"

enum { LINE_BYTES = 256 };

/* Returns `text` past its leading blanks and tabs. */
static char* skip_blanks(char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

int main(int argc, char** argv) {
  static char line[LINE_BYTES];
  long number = 0;
  int status = 0;
  int fd;
  if (argc != 2) {
    (void)fprintf(stderr, "Usage: %s <filename> < positions\n", argv[0]);
    return REF_EXIT_FAILURE;
  }
  fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ref_check_output(printf("Failed to open %s\n", argv[1]));
    return REF_EXIT_FAILURE;
  }
  while (fgets(line, sizeof line, stdin) != NULL) {
    char* const lon_text = skip_blanks(line);
    char* lon_end = NULL;
    const double lon = strtod(lon_text, &lon_end);
    char* const lat_text = skip_blanks(lon_end);
    char* lat_end = NULL;
    const double lat = strtod(lat_text, &lat_end);
    int code;
    ++number;
    if (lon_end == lon_text || lat_end == lat_text) {
      (void)fprintf(stderr, "line %ld: not a position\n", number);
      status = REF_EXIT_FAILURE;
      continue;
    }
    code = ref_read_cell(fd, ref_cell_offset(lon, lat));
    ref_check_output(printf("%.*s\t%.*s\t%d\t%s\n", (int)(lon_end - lon_text),
                            lon_text, (int)(lat_end - lat_text), lat_text, code,
                            ref_describe(code)));
  }
  /* Opened for reading only: closing it cannot lose anything. */
  (void)close(fd);
  if (ferror(stdin)) return REF_EXIT_FAILURE;
  ref_check_output(fflush(stdout));
  return status;
}
