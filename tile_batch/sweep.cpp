#include "tile_batch/sweep.hpp"

#include <cstdlib>
#include <string>

#include "tile_batch/console.hpp"
#include "tile_batch/tile_build.hpp"

namespace terrain {
namespace {

// The stretch of the globe the batch covers: the rows from this latitude to
// the pole, the first of them entered at kFirstRowLongitude.
constexpr double kSouthEdge = 68.75;
constexpr double kFirstRowLongitude = -152.9;
constexpr double kNorthLimit = 90.0;
constexpr double kWestLimit = -180.0;
constexpr double kEastLimit = 180.0;

constexpr std::string_view kBuildFailed = "error building last tile";

void printTrace(const Bucket& b) {
  printLine("Bucket = " + std::to_string(b.lon()) + ':' +
            std::to_string(b.x()) + ", " + std::to_string(b.lat()) + ':' +
            std::to_string(b.y()));
}

}  // namespace

void printUsage(std::string_view programName) {
  printLine("Usage: " + std::string(programName) +
            " <work_base> <output_base>");
  std::exit(kExitBatchFailure);
}

int runSweep(const std::string& workBase, const std::string& outputBase) {
  const double step = Bucket(0, 0).height();
  bool firstRow = true;
  // Both coordinates advance by repeated addition, and the bounds are
  // inclusive: the rows and columns visited depend on exactly this rounding.
  for (double lat = kSouthEdge + step / 2; lat <= kNorthLimit; lat += step) {
    const double width = Bucket(0, lat).width();
    double lon = firstRow ? kFirstRowLongitude : kWestLimit + width / 2;
    firstRow = false;
    for (; lon <= kEastLimit; lon += width) {
      const Bucket bucket(lon, lat);
      printTrace(bucket);
      if (demExists(workBase, bucket) &&
          !buildTile(workBase, outputBase, bucket)) {
        printLine(kBuildFailed);
        return kExitBatchFailure;
      }
    }
  }
  return EXIT_SUCCESS;
}

}  // namespace terrain
