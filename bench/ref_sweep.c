/* Reference for the tile_batch sweep over an empty work tree: the same
 * 67,994 flushed trace lines and the same 135,988 file status queries (the
 * .arr name, then the .arr.gz name, of every bucket), in plain C.
 *
 *   ref_sweep <work_base>          the timed sweep
 *   ref_sweep --list <work_base>   prints the .arr path of every bucket in
 *                                  sweep order, probing nothing; run.sh makes
 *                                  its populated work tree from this list
 */
#include "ref_sweep.h"

#include <stdio.h>
#include <string.h>

enum { EXIT_USAGE = 2, EXIT_PRESENT = 3 };

struct sweep_context {
  const char* work_base;
  char path[REF_PATH_MAX];
};

static int probe(const struct ref_bucket* b, void* context) {
  struct sweep_context* c = context;
  ref_print_trace(b);
  /* This reference only stands for the empty tree: a present tile would be
   * built by tile_batch, which ref_driver measures instead. */
  if (ref_dem_exists(c->work_base, b, c->path, sizeof c->path)) {
    (void)fprintf(stderr, "ref_sweep: %s is present; the tree must be empty\n",
                  c->path);
    return EXIT_PRESENT;
  }
  return 0;
}

static int list(const struct ref_bucket* b, void* context) {
  struct sweep_context* c = context;
  (void)ref_dem_path(c->work_base, b, c->path, sizeof c->path);
  ref_check_output(puts(c->path));
  return 0;
}

int main(int argc, char** argv) {
  static struct sweep_context context;
  if (argc == 2) {
    context.work_base = argv[1];
    return ref_sweep(probe, &context);
  }
  if (argc == 3 && strcmp(argv[1], "--list") == 0) {
    context.work_base = argv[2];
    return ref_sweep(list, &context);
  }
  (void)fprintf(stderr, "Usage: %s [--list] <work_base>\n", argv[0]);
  return EXIT_USAGE;
}
