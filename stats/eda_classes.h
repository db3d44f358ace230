// The seven classes of the exploratory-data-analysis boxplot, as symbol
// maps draw them: cut at Q1 - 3 HW, Q1 - 1.5 HW, Q1, Q3, Q3 + 1.5 HW and
// Q3 + 3 HW, with Q1 and Q3 Tukey's hinges and HW = Q3 - Q1, on the values
// or on their base-10 logarithms.
#pragma once

#include <array>

#include "stats/robust.h"

namespace stats {

inline constexpr int eda_classes = 7;

struct EdaCuts {
  bool log10 = false;        // the cuts are on the base-10 logarithms
  std::array<double, 6> at{};  // ascending, on the scale they cut (logarithms when log10)
  // The fifth cut in the values' own units: the boxplot's upper fence,
  // exactly as tukey_upper_fence (or tukey_upper_fence_log) gives it.
  double fence = 0;
  // HW = 0: every cut is Q1.
  bool flat() const { return at[2] == at[3]; }
  // Cut k (0 to 5) in the values' own units.
  double value(int k) const;
};

// The cuts from the hinges (of the logarithms when log10).
EdaCuts eda_cuts(const Hinges& hinges, bool log10);

// The class of a value, 1 to 7: one more than the number of cuts strictly
// below it, so a value on a cut belongs to the lower class; the fifth cut
// is compared as the fence is (value > fence), so class 6 and 7 hold
// exactly the values above the fence. With HW = 0: 1 below Q1, 4 on it, 7
// above. 0 for NaN.
int eda_class(const EdaCuts& cuts, double value);

}  // namespace stats
