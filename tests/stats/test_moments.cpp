// The double-precision moments and the mixture fit against values worked
// out in exact arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "stats/moments.h"

namespace {

// Knuth's 64-bit linear congruential generator; a draw is the top 24 bits
// of the state. Every value made from the draws below is an integer times a
// power of two plus an integer offset, exact in double, so the same
// generator in Python gives the same values to the last bit.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::int64_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::int64_t>(state_ >> 40);
  }

 private:
  std::uint64_t state_;
};

enum class Shape {
  bell,    // the sum of three draws less its mean: sd 2^23, excess kurtosis -0.4
  skewed,  // the product of two draws over 2^24: right-skewed, from 0 to 2^24
};

struct Generated {
  Shape shape;
  double offset;
  std::int64_t multiplier;
  int exponent;
  std::size_t n;
  std::uint64_t seed;
};

// offset + multiplier x shape x 2^exponent
std::vector<double> generate(const Generated& g) {
  Draws draws(g.seed);
  std::vector<double> values(g.n);
  for (double& x : values) {
    std::int64_t k;
    if (g.shape == Shape::bell) {
      const std::int64_t a = draws.next(), b = draws.next(), c = draws.next();
      k = a + b + c - 3 * (std::int64_t{1} << 23);
    } else {
      const std::int64_t a = draws.next(), b = draws.next();
      k = (a * b) >> 24;
    }
    x = g.offset + std::ldexp(static_cast<double>(g.multiplier * k), g.exponent);
  }
  return values;
}

struct Expected {
  double mean, sd_population, sd_sample, skewness, kurtosis, contamination;
};

// Mean and deviations within 1e-12 of their size, skewness and kurtosis
// within 1e-9; the index, a ratio that can be large, within 1e-9 of its size.
void expect_moments(const std::vector<double>& values, const Expected& e) {
  const stats::Moments m = stats::moments(values);
  EXPECT_NEAR(m.mean, e.mean, 1e-12 * std::fabs(e.mean));
  EXPECT_NEAR(m.sd_population, e.sd_population, 1e-12 * e.sd_population);
  EXPECT_NEAR(m.sd_sample, e.sd_sample, 1e-12 * e.sd_sample);
  EXPECT_NEAR(m.skewness, e.skewness, 1e-9);
  EXPECT_NEAR(m.kurtosis, e.kurtosis, 1e-9);
  EXPECT_NEAR(m.contamination, e.contamination, 1e-9 * std::max(1.0, std::fabs(e.contamination)));
}

// Every expected value below is of the very doubles the test feeds in,
// computed with Python's fractions (the exact mean and central moments with
// divisor n, from integer power sums on a common denominator) and then
// mpmath at 60 digits (the roots, the 3/2 and 4/3 powers), rounded to
// double. scipy.stats.skew and kurtosis (defaults) agree with them to 2e-12.
TEST(Moments, AgreeWithExactArithmetic) {
  struct Case {
    const char* name;
    std::vector<double> values;
    Expected expected;
  };
  const Case cases[] = {
      {"n = 2: two symmetric values",
       {431000.1, 431000.7},
       {431000.4, 0.3000000000174623, 0.4242640687366239, 0, -2, 0}},
      {"n = 3: northings", {6212000.5, 6212480.25, 6213500.0},
       {6212660.25, 625.25997926196, 765.7839528874969, 0.40796228995521666, -1.5, -0.48030085338727324}},
      // 0 0 0 1: m2 = 3/16, m3 = 3/32, m4 = 21/256: skewness 2/sqrt(3),
      // kurtosis -2/3, index -3^(4/3).
      {"0 0 0 1",
       {0, 0, 0, 1},
       {0.25, 0.4330127018922193, 0.5, 1.1547005383792515, -0.6666666666666666, -4.326748710922225}},
      {"n = 30: log10 Fe",
       {4.4679, 4.4460, 4.4721, 4.4481, 4.7608, 4.0612, 4.4247, 4.3560, 4.6033, 4.2595,
        4.5779, 4.3847, 4.4074, 4.4735, 4.1992, 4.3327, 4.7065, 4.1537, 4.5155, 4.4578,
        4.3801, 4.2720, 4.5063, 4.4141, 4.5322, 4.3213, 4.5756, 4.7135, 4.3659, 4.6576},
       {4.44157, 0.1605240878082372, 0.1632682880921819, -0.1339020794568252, -0.08496666521205293,
        1.9197548710495884}},
      {"eastings near 431,000, sd 400", generate({Shape::bell, 431000, 25, -19, 1000, 1}),
       {431010.32680835726, 400.3540081895024, 400.55433545157047, 0.05093075324856057, -0.29468775788218604,
        -0.1525419500875283}},
      {"northings near 6.2 million, sd 400", generate({Shape::bell, 6200000, 25, -19, 1000, 2}),
       {6200005.637300444, 396.915388855024, 397.113995516867, -0.10856886202525017, -0.4183434548616179,
        0.29479401255498383}},
      {"SiO2 near 60, sd 2", generate({Shape::bell, 60, 1, -22, 1000, 3}),
       {60.07673897409439, 1.9572896148410526, 1.9582689942442673, -0.013779675528719856, -0.5139688380826647,
        0.015304757618392348}},
      {"skewed trace element", generate({Shape::skewed, 0.5, 1, -20, 1000, 4}),
       {4.535132822990417, 3.553294715906829, 3.555072696861678, 0.9863847423963189, 0.21189801908785402,
        11.033487836683062}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_moments(c.values, c.expected);
  }
}

// A million skewed values near 6.2 million: the sums of a million powers of
// the deviations hold their digits.
TEST(Moments, AMillionValuesWithALargeOffset) {
  expect_moments(generate({Shape::skewed, 6200000, 25, -18, 1000000, 5}),
                 {6200400.190245344, 352.69149163660563, 352.69166798248375, 0.9688787133709187,
                  0.14376573043743532, 15.8787057246105});
}

// The shape does not depend on the unit or the origin: the same column in
// another unit gives the same skewness, kurtosis and index to rounding.
TEST(Moments, ShapeIsTheSameInAnyUnit) {
  const std::vector<double> values = generate({Shape::skewed, 0.5, 1, -20, 1000, 4});
  std::vector<double> converted;
  for (double x : values) converted.push_back(1000 * x - 5e6);
  const stats::Moments m = stats::moments(values), c = stats::moments(converted);
  EXPECT_NEAR(c.skewness, m.skewness, 1e-12);
  EXPECT_NEAR(c.kurtosis, m.kurtosis, 1e-12);
  EXPECT_NEAR(c.contamination, m.contamination, 1e-11);
  EXPECT_NEAR(c.sd_sample, 1000 * m.sd_sample, 1e-12 * c.sd_sample);
}

TEST(Moments, DegenerateColumns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> values;
    Expected expected;  // NaN: must be NaN
  };
  const Case cases[] = {
      {"no values", {}, {nan, nan, nan, nan, nan, nan}},
      {"one value", {2.5}, {2.5, 0, nan, nan, nan, nan}},
      {"equal values", {1.07, 1.07, 1.07}, {1.07, 0, 0, nan, nan, nan}},
      // 0 0 1 1 1 3: deviations -1 -1 0 0 0 2, m2 = 1, m3 = 1, m4 = 3, so
      // the kurtosis is exactly 0 and the index the stand-in, signed like
      // the skewness.
      {"zero kurtosis", {0, 0, 1, 1, 1, 3}, {1, 1, std::sqrt(1.2), 1, 0, 1.0E38}},
      {"zero kurtosis, mirrored", {0, 0, -1, -1, -1, -3}, {-1, 1, std::sqrt(1.2), -1, 0, -1.0E38}},
      // Deviations 1.5e200 either side: their fourth powers would overflow.
      {"huge values", {-1.5e200, 1.5e200}, {0, 1.5e200, std::sqrt(2.0) * 1.5e200, 0, -2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stats::Moments m = stats::moments(c.values);
    const double got[] = {m.mean, m.sd_population, m.sd_sample, m.skewness, m.kurtosis, m.contamination};
    const double want[] = {c.expected.mean,     c.expected.sd_population, c.expected.sd_sample,
                           c.expected.skewness, c.expected.kurtosis,      c.expected.contamination};
    for (int k = 0; k < 6; ++k) {
      if (std::isnan(want[k]))
        EXPECT_TRUE(std::isnan(got[k])) << "statistic " << k << " is " << got[k];
      else
        EXPECT_NEAR(got[k], want[k], 1e-15 * std::fabs(want[k])) << "statistic " << k;
    }
  }
}

// The mixture fit. The statistics of a model with known p, a, s, b were
// worked out in mpmath at 50 digits from its cumulants (mean b + p a,
// variance s^2 + p (2 - p) a^2, third 2 a^3 (1 - (1 - p)^3), fourth
// 6 a^4 (1 - (1 - p)^4)) and rounded to double; the fit gives the model back.
TEST(Mixture, TheMomentsOfAModelGiveItsParametersBack) {
  struct Case {
    stats::Moments moments;  // mean, sd (n), sd (n - 1, unused), skewness, kurtosis, index
    double p, a, s, b;
  };
  const Case cases[] = {
      {{10.2, 1.3266499161421599, 0, 1.8570357813766805, 10.65805785123967, 0.5099491575766965}, 0.1, 2, 1, 10},
      {{100.25, 2.537222891273055, 0, 2.183030497835842, 16.785182392308418, 0.4017275308268989}, 0.05, 5, 2, 100},
      // A small fraction: the index goes as the cube root of p.
      {{5.01, 1.0953994705129266, 0, 4.560361846036704, 166.44457289795125, 0.10818673686342459}, 0.001, 10, 1, 5},
      // Nearly all values anomalous: the index is within 0.0013 of 1.
      {{2.9, 1.0392304845413263, 0, 1.7801633300013462, 5.143518518518518, 0.9987667656148537}, 0.9, 1, 0.3, 2},
      {{431045.0, 114.34596626029271, 0, 2.9662421103302865, 13.501727421955259, 0.7516183623778984}, 0.3, 150, 40,
       431000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p = " << c.p << ", a = " << c.a);
    const stats::Mixture fit = stats::fit_mixture(c.moments);
    EXPECT_EQ(fit.flag, 0);
    EXPECT_NEAR(fit.proportion, c.p, 1e-10 * c.p);
    EXPECT_NEAR(fit.anomalous_average, c.a, 1e-10 * c.a);
    EXPECT_NEAR(fit.measurement_error, c.s, 1e-10 * c.s);
    EXPECT_NEAR(fit.background, c.b, 1e-10 * c.b);
  }
}

TEST(Mixture, FlagsSayWhyTheEstimatesAreNotValid) {
  struct Case {
    const char* name;
    stats::Moments moments;
    int flag;
    double p, a, s, b;
  };
  // Worked out in mpmath: p from g(p) = index by its root finder, then
  // a = sd (|skewness| / 2 / h)^(1/3), s = sqrt|sd^2 - p (2 - p) a^2|, b = mean - a p.
  const Case cases[] = {
      // Negative skewness with positive kurtosis: no fraction fits.
      {"index below 0", {5, 2, 0, -1, 3, -0.42}, 1, 0, -1.0E38, 2, 5},
      // p = 1, h = 1: a = 2 (0.25)^(1/3) = 2^(1/3), s = sqrt(4 - 2^(2/3)).
      {"index above 1", {1, 2, 0, 0.5, 1, 1.5}, 1, 1, 1.2599210498948732, 1.5532543088727617, -0.2599210498948732},
      // Skewness 10 at index 0.5 asks more of the variance than there is.
      {"no error variance left", {0, 1, 0, 10, 1, 0.5}, 2, 0.09448516220815097, 2.6877460011600762,
       0.548293621758115, -0.2539521168939189},
      {"both", {0, 1, 0, 4, 1, 2}, 3, 1, 1.2599210498948732, 0.76642093654088, -1.2599210498948732},
      // No skewness: no anomalous part, the background is the mean.
      {"index 0", {7, 3, 0, 0, -1.2, 0}, 0, 0, 0, 3, 7},
      // g(1) = 1: every value anomalous, and still valid.
      {"index 1", {1, 2, 0, 0.5, 1, 1}, 0, 1, 1.2599210498948732, 1.5532543088727617, -0.2599210498948732},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stats::Mixture fit = stats::fit_mixture(c.moments);
    EXPECT_EQ(fit.flag, c.flag);
    EXPECT_NEAR(fit.proportion, c.p, 1e-12 * c.p);
    EXPECT_NEAR(fit.anomalous_average, c.a, 1e-12 * std::fabs(c.a));
    EXPECT_NEAR(fit.measurement_error, c.s, 1e-12 * c.s);
    EXPECT_NEAR(fit.background, c.b, 1e-12 * std::fabs(c.b));
  }
}

TEST(Mixture, NoShapeFitsNothing) {
  // A column without spread has no index: not a valid fit, whatever else.
  const stats::Mixture fit = stats::fit_mixture(stats::moments(std::vector<double>{2, 2, 2}));
  EXPECT_EQ(fit.flag & 1, 1);
  EXPECT_EQ(fit.proportion, 0);
  EXPECT_EQ(fit.background, 2);
}

}  // namespace
