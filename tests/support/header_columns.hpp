#ifndef TERRAIN_TESTS_SUPPORT_HEADER_COLUMNS_HPP_
#define TERRAIN_TESTS_SUPPORT_HEADER_COLUMNS_HPP_

#include <cstddef>
#include <string>
#include <vector>

#include "landcover/command_line.hpp"
#include "landcover/csv_header.hpp"

namespace terrain::testing_support {

// Returns what a CSV header of the fields `names` holds, each matched as the
// CSV form matches it, with `command`'s column names. Leaves the count of
// fields 0, as the reader of a header sets it.
inline HeaderColumns headerColumnsOf(const std::vector<std::string>& names,
                                     const LookupCommandLine& command) {
  HeaderColumns columns;
  for (std::size_t index = 0; index < names.size(); ++index) {
    FieldCapture field;
    field.add(names[index]);
    matchHeaderField(field, index, command, columns);
  }
  return columns;
}

}  // namespace terrain::testing_support

#endif  // TERRAIN_TESTS_SUPPORT_HEADER_COLUMNS_HPP_
