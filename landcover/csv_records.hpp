#ifndef TERRAIN_LANDCOVER_CSV_RECORDS_HPP_
#define TERRAIN_LANDCOVER_CSV_RECORDS_HPP_

#include "landcover/command_line.hpp"
#include "landcover/stream_answers.hpp"

namespace terrain {

// `landcover_lookup --csv <filename>`: writes every CSV record of standard
// input back as it came, with two fields added, landcover_code and
// landcover_name on the header and each record's class under them. Returns
// false when the header lacks a coordinate column (said on standard error,
// nothing written) or a record was rejected; sets `readError` to the error
// number of a failed read of standard input. Throws what
// LandCover::valueAt throws.
bool lookUpCsvRecords(StreamAnswers& answers, const LookupCommandLine& command,
                      int& readError);

}  // namespace terrain

#endif  // TERRAIN_LANDCOVER_CSV_RECORDS_HPP_
