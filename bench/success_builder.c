/* The tile builder of the populated-tree case: it builds nothing and only
 * reports success, so that what is timed is the driver's cost per tile. */
#include <stdio.h>

int main(void) {
  puts("[Finished successfully]");
  return 0;
}
