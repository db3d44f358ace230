// The numerical routines of the analysis: plain functions of their
// arguments, no I/O, no state. Arrays are passed as pointers to their first
// element (element 1 of the analysis at index 0); reals are single precision,
// counts 32-bit (the interactive analysis passes its 16-bit ones, and for
// those sizes every result is the one the 16-bit routines gave).
#pragma once

#include <cstdint>

namespace stats {

// Sorts values[0..n) ascending in place; tags move with their values, bit
// for bit, and are never compared. The order of equal values follows the
// routine's fixed step sequence, whatever the tags' type.
void SORTAG(float* values, float* tags, std::int32_t n);
void SORTAG(float* values, std::int32_t* tags, std::int32_t n);

// statistics = average, standard deviation, skewness, kurtosis,
// contamination index of values[0..n).
void XSTAT(const float* values, float* statistics, std::int32_t n);

// Distinct values of sorted[0..n) ascending, with the empirical distribution
// at each; count = number of distinct values.
void CDF(float* distinct, float* edf, std::int32_t& count, const float* sorted, std::int32_t n);
// The same for a 16-bit count, at most 32,767 values.
inline void CDF(float* distinct, float* edf, std::int16_t& count, const float* sorted, std::int32_t n) {
  std::int32_t count32 = 0;
  CDF(distinct, edf, count32, sorted, n);
  count = static_cast<std::int16_t>(count32);
}

// Gap j between distinct values j and j+1 (j = 0..count-2): EDF step,
// its significance level and the midpoint of the two values.
void CDFGAP(float* gap, float* significance, float* midpoint, const float* distinct,
            const float* edf, std::int32_t count, std::int32_t n);

// The significance level CDFGAP gives an EDF step of the given size among
// n values; also the level of the lowest value's step, from 0 to its EDF.
float step_significance(float step, std::int32_t n);

// Mixture estimates (proportion, average anomalous contribution, standard
// error, background) from the five summary statistics; flag 0 when valid.
void GASP(float* estimates, const float* statistics, std::int16_t& flag);

// Inverse standard normal; -3.0E38 / +3.0E38 outside (0, 1).
float STDINV(float p);

// The fitted mixture distribution function at x, between 0 and 1.
float GASPCDF(float x, const float* estimates);

// lower = Phi(z), upper = 1 - Phi(z).
void NRRM(float z, float& lower, float& upper);

}  // namespace stats
