#ifndef TERRAIN_LANDCOVER_CSV_RECORDS_HPP_
#define TERRAIN_LANDCOVER_CSV_RECORDS_HPP_

#include "landcover/command_line.hpp"
#include "landcover/stream_answers.hpp"

namespace terrain {

// `landcover_lookup --csv <filename> [<points.csv>]`: writes every CSV record
// read from `fd` back as it came, with the class under two columns:
// landcover_code and landcover_name, filled in place where the header has
// them and added at the end where it does not. The separator is the one of
// , ; TAB | that splits the header into the most fields, or the command
// line's. The position is the longitude and latitude columns (by their
// exact names, then x and y, then Darwin Core's, then a name with one
// coordinate word) or, without the first two kinds, a wkt or geometry column
// of POINTs. Returns false when there is no header, it lacks the columns or
// has two of one word-named coordinate (said on standard error) or a record was
// rejected; a record without a position gets empty class fields and changes
// nothing. Sets `readError` to the error number of a failed read of `fd`.
// Throws what LandCover::valueAt throws.
bool lookUpCsvRecords(StreamAnswers& answers, const LookupCommandLine& command,
                      int fd, int& readError);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_RECORDS_HPP_
