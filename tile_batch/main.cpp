#include "tile_batch/sweep.hpp"

// tile_batch <work_base> <output_base>
int main(int argc, char** argv) {
  constexpr int kRequiredArguments = 3;
  if (argc < kRequiredArguments) {
    terrain::printUsage(argc > 0 ? argv[0] : "tile_batch");
  }
  return terrain::runSweep(argv[1], argv[2]);
}
