#include "geoscreen/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "stats/stats.h"

namespace geoscreen {

namespace {

// Room for rounding in the comparisons of steps and tick positions.
constexpr double slack = 1e-9;

// v with `decimals` digits after the point, never "-0".
std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string text = buffer;
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

// Decimals a round step of m x 10^k needs: none from 1 on, -k below.
int decimals_of(double step) {
  const int k = static_cast<int>(std::floor(std::log10(step) + slack));
  return std::max(0, -k);
}

// True when neighbouring labels, at the given inches, keep `gap` apart.
bool labels_fit(const std::vector<Tick>& ticks, const std::vector<double>& at,
                const LabelMeasure& measure, double gap) {
  double last_end = 0;
  bool any = false;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (ticks[i].label.empty()) continue;
    const double half = measure(ticks[i]) / 2;
    if (any && at[i] - half < last_end + gap) return false;
    last_end = at[i] + half;
    any = true;
  }
  return true;
}

std::vector<Tick> linear_at_step(double low, double high, double step) {
  std::vector<Tick> ticks;
  const int decimals = decimals_of(step);
  const double first = std::ceil(low / step - slack), last = std::floor(high / step + slack);
  for (double k = first; k <= last; ++k) ticks.push_back({k * step, fixed(k * step, decimals), {}});
  return ticks;
}

}  // namespace

double round_step(double at_least) {
  const double power = std::pow(10.0, std::floor(std::log10(at_least)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= at_least * (1 - slack)) return m * power;
  }
  return 10 * power;
}

std::vector<Tick> linear_ticks(double low, double high, double length, const LabelMeasure& measure,
                               double gap) {
  // Step 1: the finest round step giving at most 15 ticks; then coarser
  // ones (1, 2, 5, 10 ...) until the labels no longer touch.
  const double span = high - low;
  const double inches_per_unit = length / span;
  std::vector<Tick> ticks;
  for (double step = round_step(span / 15);; step = round_step(step * 1.01)) {
    std::vector<Tick> candidate = linear_at_step(low, high, step);
    // Coarser than this leaves fewer than two ticks: keep what we have.
    if (candidate.size() < 2 && !ticks.empty()) return ticks;
    ticks = std::move(candidate);
    std::vector<double> at;
    for (const Tick& t : ticks) at.push_back((t.value - low) * inches_per_unit);
    if (labels_fit(ticks, at, measure, gap) || step > span * 10) return ticks;
  }
}

std::vector<Tick> log_ticks(double low, double high, double length, const LabelMeasure& measure,
                            double gap) {
  const double lo = std::log10(low), hi = std::log10(high);
  const double inches_per_decade = length / (hi - lo);
  const auto inches = [&](double v) { return (std::log10(v) - lo) * inches_per_decade; };
  const int first_decade = static_cast<int>(std::floor(lo - slack));
  const int last_decade = static_cast<int>(std::ceil(hi + slack));
  const auto inside = [&](double v) {
    const double t = std::log10(v);
    return t >= lo - slack && t <= hi + slack;
  };
  // Written out from 0.001 to 10000, else as a power of ten.
  const auto label_of = [](int mantissa, int e) -> Tick {
    const double v = mantissa * std::pow(10.0, e);
    if (e >= -3 && e <= 4) return {v, fixed(v, std::max(0, -e)), {}};
    if (mantissa == 1) return {v, "10", std::to_string(e)};
    return {v, {}, {}};
  };
  const auto build = [&](const std::vector<int>& mantissas, int decade_every) {
    std::vector<Tick> ticks;
    for (int e = first_decade; e <= last_decade; ++e) {
      for (const int m : mantissas) {
        if (m == 1 && e % decade_every != 0) continue;
        Tick t = label_of(m, e);
        if (inside(t.value)) ticks.push_back(t);
      }
    }
    return ticks;
  };
  const auto fit = [&](const std::vector<Tick>& ticks) {
    std::vector<double> at;
    for (const Tick& t : ticks) at.push_back(inches(t.value));
    return labels_fit(ticks, at, measure, gap);
  };
  // Step 1: decades, every one or thinned to every 2nd, 5th, 10th ...
  int every = 1;
  while (!fit(build({1}, every)) && every < 1000) every = static_cast<int>(round_step(every + 1));
  std::vector<Tick> labelled = build({1}, every);
  // Step 2: between whole decades, 2 and 5, or every multiple on a short axis.
  if (every == 1) {
    for (const std::vector<int>& mantissas :
         {std::vector<int>{1, 2, 5}, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
      if (mantissas.size() > 3 && labelled.size() >= 3) break;
      std::vector<Tick> richer = build(mantissas, 1);
      if (!fit(richer)) break;
      labelled = std::move(richer);
    }
  }
  // Step 3: the other multiples as plain ticks where a decade has room.
  std::vector<Tick> ticks = labelled;
  if (inches_per_decade >= 0.5) {
    for (int e = first_decade; e <= last_decade; ++e) {
      for (int m = 2; m <= 9; ++m) {
        const double v = m * std::pow(10.0, e);
        const bool taken = std::any_of(labelled.begin(), labelled.end(), [&](const Tick& t) {
          return std::fabs(t.value - v) <= v * slack;
        });
        if (!taken && inside(v)) ticks.push_back({v, {}, {}});
      }
    }
  }
  // Decades all in one form: once one needs a power of ten, all are.
  const bool powers =
      std::any_of(ticks.begin(), ticks.end(), [](const Tick& t) { return !t.exponent.empty(); });
  for (Tick& t : ticks) {
    if (t.label.empty()) {
      t.exponent.clear();
    } else if (powers && t.exponent.empty()) {
      t = {t.value, "10", std::to_string(static_cast<int>(std::lround(std::log10(t.value))))};
    }
  }
  std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.value < b.value; });
  return ticks;
}

std::vector<Tick> probability_ticks(double z_low, double z_high, double length,
                                    double label_height, double gap) {
  struct Candidate {
    double p;
    const char* text;
  };
  // The middle first, then outwards, so a short axis keeps the telling ones.
  static constexpr std::array<Candidate, 19> candidates{{
      {0.5, "50"},        {0.1, "10"},         {0.9, "90"},      {0.01, "1"},
      {0.99, "99"},       {0.25, "25"},        {0.75, "75"},     {0.05, "5"},
      {0.95, "95"},       {0.001, "0.1"},      {0.999, "99.9"},  {0.0001, "0.01"},
      {0.9999, "99.99"},  {0.00001, "0.001"},  {0.99999, "99.999"}, {0.000001, "0.0001"},
      {0.999999, "99.9999"}, {0.02, "2"},      {0.98, "98"},
  }};
  const double inches_per_score = length / (z_high - z_low);
  std::vector<Tick> ticks;
  std::vector<double> placed;
  for (const Candidate& c : candidates) {
    const double z = stats::STDINV(static_cast<float>(c.p));
    if (z < z_low || z > z_high) continue;
    const double y = (z - z_low) * inches_per_score;
    const bool fits = std::all_of(placed.begin(), placed.end(), [&](double other) {
      return std::fabs(other - y) >= label_height + gap;
    });
    ticks.push_back({c.p, fits ? c.text : "", {}});
    if (fits) placed.push_back(y);
  }
  std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.value < b.value; });
  return ticks;
}

}  // namespace geoscreen
