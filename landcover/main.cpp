#include "landcover/lookup.hpp"

// landcover_lookup <filename> <lon> <lat>
int main(int argc, char** argv) { return terrain::runLookup(argc, argv); }
