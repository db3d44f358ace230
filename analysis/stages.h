// The stages of one analysis run, called by the driver in this order. Each
// works on the run's storage and returns, or ends the program itself when
// the data are too few for what follows.
#pragma once

#include "analysis/storage.h"

namespace analysis {

// Reads the rows of the data table open on the file unit into obs_values and
// station_ids, echoing each, then closes the file. Ends the program with a
// message when fewer than 2 rows were read; at most 500 rows are kept.
void read_data_table(Storage& storage);

// Summary statistics and mixture estimates of the values in file order, then
// the sort, the empirical distribution and the gaps. Ends the program with a
// message when fewer than 2 distinct values exist.
void statistics_stage(Storage& storage);

// Asks for the two results files and for a printout; writes the files, the
// printed report or the console summary. Changes no computed result.
void results_stage(Storage& storage);

}  // namespace analysis
