#ifndef TERRAIN_TESTS_SUPPORT_INSTANCE_NAME_HPP_
#define TERRAIN_TESTS_SUPPORT_INSTANCE_NAME_HPP_

#include <string>

namespace terrain::testing_support {

// Returns `text` as the name of one instance of a parameterized test, in
// the letters, digits and underscores GoogleTest allows: each run of other
// characters becomes one underscore, and none stands at either end
// ("SIGRTMIN+1" gives "SIGRTMIN_1"). Two rows whose names differ only there
// give one name, which GoogleTest refuses when the test program starts.
inline std::string instanceName(const std::string& text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9');
    if (!kept) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_INSTANCE_NAME_HPP_
