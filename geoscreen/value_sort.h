// Sorting a column's values with their rows.
#pragma once

#include <cstdint>
#include <vector>

namespace geoscreen {

// Sorts values ascending, the rows moving with them; equal values keep
// their order (+0 and -0 are equal). No value may be NaN. Linear in the
// number of values: a radix sort on the values' bits, four passes of 16
// bits, for a long column; a stable comparison sort for a short one.
void sort_with_rows(std::vector<double>& values, std::vector<std::int32_t>& rows);

// The same for values whose first `front` are in that order already:
// when the rest are ascending too, the two are merged (the front's first
// among equals), which is what the sort would give, in one pass.
void sort_with_rows(std::vector<double>& values, std::vector<std::int32_t>& rows, std::size_t front);

}  // namespace geoscreen
