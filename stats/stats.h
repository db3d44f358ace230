// The numerical routines of the analysis: plain functions of their
// arguments, no I/O, no state. Arrays are passed as pointers to their first
// element (element 1 of the analysis at index 0); reals are single precision,
// counts 16-bit.
#pragma once

#include <cstdint>

namespace stats {

// Sorts values[0..n) ascending in place; tags move with their values.
// The order of equal values follows the routine's fixed step sequence.
void SORTAG(float* values, float* tags, std::int16_t n);

// statistics = average, standard deviation, skewness, kurtosis,
// contamination index of values[0..n).
void XSTAT(const float* values, float* statistics, std::int16_t n);

// Distinct values of sorted[0..n) ascending, with the empirical distribution
// at each; count = number of distinct values.
void CDF(float* distinct, float* edf, std::int16_t& count, const float* sorted, std::int16_t n);

// Gap j between distinct values j and j+1 (j = 0..count-2): EDF step,
// its significance level and the midpoint of the two values.
void CDFGAP(float* gap, float* significance, float* midpoint, const float* distinct,
            const float* edf, std::int16_t count, std::int16_t n);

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
