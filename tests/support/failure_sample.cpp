/*
 * Reports the first five failures added and counts every one.
 */
#include "tests/support/failure_sample.hpp"

namespace terrain::testing_support {

void FailureSample::add(const testing::Message& what) {
  if (++count_ <= kShown) ADD_FAILURE() << what;
}

}  // namespace terrain::testing_support
