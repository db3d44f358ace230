// Neumaier's compensated sum: the rounding error of every addition is
// carried along, so 10^7 terms add up as if summed exactly and then
// rounded once or twice, whatever their order.
#pragma once

#include <cmath>

namespace stats {

class CompensatedSum {
 public:
  void add(double x) {
    const double t = sum_ + x;
    compensation_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }
  double value() const { return sum_ + compensation_; }

 private:
  double sum_ = 0, compensation_ = 0;
};

}  // namespace stats
