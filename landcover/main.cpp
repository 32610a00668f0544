#include "landcover/lookup.hpp"

// landcover_lookup <filename> <lon> <lat>
// landcover_lookup <filename>   (positions on standard input)
int main(int argc, char** argv) { return terrain::runLookup(argc, argv); }
