#ifndef TERRAIN_TESTS_SUPPORT_FAILURE_SAMPLE_HPP_
#define TERRAIN_TESTS_SUPPORT_FAILURE_SAMPLE_HPP_

#include <gtest/gtest.h>

namespace terrain::testing_support {

// The failures of a sweep over many cases: the first few are reported as
// test failures, the rest only counted, so that a broken property shows a
// handful of cases rather than millions.
class FailureSample {
 public:
  // How many failures are reported before the rest are only counted.
  static constexpr long kShown = 5;

  // Counts one failure, and reports `what` as a failure of the current test
  // while fewer than kShown have been.
  void add(const testing::Message& what);

  // Returns how many failures were added.
  long count() const { return count_; }

 private:
  long count_ = 0;
};

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_FAILURE_SAMPLE_HPP_
