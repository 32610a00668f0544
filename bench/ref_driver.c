/* Reference for tile_batch over a populated work tree: the same sweep, trace
 * and probes as ref_sweep, and for every present tile the build step done the
 * plain way: the command text handed to the shell with system() and
 * "> result 2>&1", then the report read back with fgets and echoed up to the
 * success line.
 * Its output is the one tile_batch prints for work bases that need no
 * quoting, which run.sh checks before timing.
 *
 *   ref_driver <work_base> <output_base>
 */
#include <stdio.h>
#include <string.h>

#include "ref_sweep.h"

enum {
  EXIT_USAGE = 2,
  EXIT_BUILD_FAILED = 255,
  COMMAND_MAX = REF_PATH_MAX * 2,
  REPORT_LINE_MAX = 4096
};

static const char kSuccessLine[] = "[Finished successfully]";

struct driver_context {
  const char* work_base;
  const char* output_base;
  char path[REF_PATH_MAX];
  char command[COMMAND_MAX];
  char line[REPORT_LINE_MAX];
};

/* Echoes the report up to the success line; returns 1 when it was seen. */
static int read_report(struct driver_context* c) {
  int succeeded = 0;
  FILE* report = fopen("result", "r");
  if (report == NULL) return 0;
  while (!succeeded && fgets(c->line, sizeof c->line, report) != NULL) {
    size_t length = strlen(c->line);
    if (length > 0 && c->line[length - 1] == '\n') {
      c->line[--length] = '\0';
      if (length > 0 && c->line[length - 1] == '\r') c->line[--length] = '\0';
    }
    ref_check_output(printf("%s\n", c->line));
    ref_check_output(fflush(stdout));
    succeeded = strcmp(c->line, kSuccessLine) == 0;
  }
  /* Opened for reading only: closing it cannot lose anything. */
  (void)fclose(report);
  return succeeded;
}

static int visit(const struct ref_bucket* b, void* context) {
  struct driver_context* c = context;
  ref_print_trace(b);
  if (!ref_dem_exists(c->work_base, b, c->path, sizeof c->path)) return 0;
  ref_check_fits(snprintf(c->command, sizeof c->command,
                          "./construct %s %s %ld > result 2>&1", c->work_base,
                          c->output_base, ref_index(b)),
                 sizeof c->command);
  ref_check_output(printf("%s\n", c->command));
  ref_check_output(fflush(stdout));
  /* As in tile_batch, success is judged from the report alone. */
  (void)system(c->command);
  if (read_report(c)) return 0;
  ref_check_output(printf("error building last tile\n"));
  ref_check_output(fflush(stdout));
  return EXIT_BUILD_FAILED;
}

int main(int argc, char** argv) {
  static struct driver_context context;
  if (argc != 3) {
    (void)fprintf(stderr, "Usage: %s <work_base> <output_base>\n", argv[0]);
    return EXIT_USAGE;
  }
  context.work_base = argv[1];
  context.output_base = argv[2];
  return ref_sweep(visit, &context);
}
