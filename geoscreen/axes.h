// Ticks and labels for the screening pages: round values on linear axes,
// decades (with 2 and 5 between them where they fit) on logarithmic ones,
// and percent labels on a normal-probability axis. Labels are measured with
// the caller's measure and never chosen so that two of them overlap.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace geoscreen {

struct Tick {
  double value = 0;
  std::string label;     // empty: a tick without a label
  std::string exponent;  // raised after label ("10" then "-6"), else empty
};

// Inches a label takes along its axis (its width on a horizontal axis, its
// height on a vertical one).
using LabelMeasure = std::function<double(const Tick&)>;

// The smallest of 1, 2 or 5 times a power of ten that is at least `at_least` (> 0).
double round_step(double at_least);

// Ticks at every multiple of the smallest round step inside [low, high] on
// an axis `length` inches long whose labels keep `gap` inches apart; every
// tick is labelled, with as many decimals as the step needs.
std::vector<Tick> linear_ticks(double low, double high, double length, const LabelMeasure& measure,
                               double gap);

// Ticks of a logarithmic axis over [low, high] (both > 0): every decade
// labelled (every second, fifth ... when they would touch), 2 and 5 (or
// every multiple) labelled between them where all fit, the other multiples
// as unlabelled ticks when a decade is wide enough to show them. Decades
// are written out from 0.001 to 10000, all as powers of ten ("10" raised
// "-6") when any lies beyond.
std::vector<Tick> log_ticks(double low, double high, double length, const LabelMeasure& measure,
                            double gap);

// Percent labels of a normal-probability axis showing normal scores
// [z_low, z_high] over `length` inches: from the run 0.1 1 5 10 25 50 75
// 90 95 99 99.9 (and the further decades the scale reaches), as many as fit
// `label_height` tall with `gap` between them, the middle ones first. The
// value of each is its probability (0.5 for "50").
std::vector<Tick> probability_ticks(double z_low, double z_high, double length,
                                    double label_height, double gap);

}  // namespace geoscreen
