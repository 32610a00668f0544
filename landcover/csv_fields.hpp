#ifndef TERRAIN_LANDCOVER_CSV_FIELDS_HPP_
#define TERRAIN_LANDCOVER_CSV_FIELDS_HPP_

#include <string>
#include <string_view>
#include <vector>

namespace terrain {

// Puts the fields of the CSV record `record` (without its line end) into
// `fields`, as views into `record` with their quotes, in order. A record
// always has at least one field, an empty record one empty field; a field
// that starts with a quote runs to its closing quote and on to the next
// comma.
void splitCsvFields(std::string_view record,
                    std::vector<std::string_view>& fields);

// Returns the value of one field as splitCsvFields gives it: without the
// quotes around it and with each "" inside them read as one quote; a field
// that does not start with a quote is its own value.
std::string csvFieldValue(std::string_view field);

// Returns `value` as one CSV field: as it is, or in double quotes with each
// quote doubled when it holds a comma, a quote, a CR or an LF.
std::string csvField(std::string_view value);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_FIELDS_HPP_
