// Regression on order statistics against statsmodels' impute_ros (Debian's
// python3-statsmodels 0.13.5, every default), and the rule that decides
// whether it applies. A case is written as a line of fields, a censored
// sample as "<" and its limit: the syntax of ros_statsmodels.py beside this
// file, which computed every expected value below (its output pasted, 17
// significant digits) and which the live cross-check runs when statsmodels
// is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stats/normal.h"
#include "stats/ros.h"
#include "tests/support/run_program.h"

namespace {

using stats::CensoredValue;
using stats::RosUse;

std::vector<CensoredValue> parse(const std::string& line) {
  std::vector<CensoredValue> values;
  std::istringstream fields(line);
  for (std::string field; fields >> field;) {
    const bool censored = field.front() == '<';
    values.push_back({std::stod(censored ? field.substr(1) : field), censored});
  }
  return values;
}

void expect_same_values(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::fabs(expected[i])) << "imputed value " << i;
}

struct ImputationCase {
  const char* name;
  const char* fields;
  std::vector<double> imputed;  // statsmodels' values for the censored samples, ascending
  std::size_t above_every_detected;
};

const ImputationCase imputation_cases[] = {
    {"one limit below every detected value", "<1 1.2 <1 1.5 2.0 2.2 <1 3.1 4.5 6.0 9.0 12.0",
     {0.29296310455825075, 0.48055054706381206, 0.67474932671831456}, 0},
    // The row below the limit starts at the smallest detected value.
    {"one limit above some detected values, with ties", "0.4 <1 0.7 0.7 <1 1.3 1.3 2.5 3.0 5.5 8.0",
     {0.41440524997824607, 0.75111559459559452}, 0},
    // statsmodels' own test data (load_basic_data): five limits between
    // the detected values, three detected values of 7.50 and two of 11.25.
    {"five limits among the detected values",
     "2.00 4.20 4.62 <5.00 <5.00 <5.50 5.57 5.66 <5.75 5.86 6.65 6.78 6.79 7.50 7.50 7.50 8.63 8.71 8.99 "
     "<9.50 <9.50 9.85 10.82 <11.00 11.25 11.25 12.20 14.92 16.77 17.81 19.16 19.19 19.64 20.18 22.97",
     {3.1127972852631336, 3.6063433774106821, 4.0460278750280008, 4.0460278750280025, 4.7100811583082685,
      6.1401090569655761, 6.978414565406843},
     0},
    // A detected value equal to a limit counts as detected at that limit.
    {"a detected value equal to a limit", "<0.5 0.5 1.0 <1.5 5.0 10 100",
     {0.032898640134012044, 0.29551269008016706}, 0},
    {"limits above every detected value get no value", "2 3 5 8 <4 <20 <20", {2.4596199174012052}, 2},
    {"a limit equal to the largest detected value keeps its value", "1 <2 2 4 <4 3",
     {1.0743280701596143, 1.5858661560605194}, 0},
    {"exactly 80 % censored at three limits", "<1 <1 <1 <2 <2 <2 <2 <5 <5 <5 <5 <5 3 6 10",
     {0.16851417846861086, 0.17649189405655638, 0.22032731013189186, 0.35527688458582646, 0.37794970432356512,
      0.51357423901833155, 0.63161549785324855, 0.68503763953360608, 1.0464218275304136, 1.0826889224748097,
      1.2087820518835719, 1.9376932421078104},
     0},
    // Drawn once with numpy (default_rng(16): lognormal(0.3, 1), two
    // significant digits, each sample below its own limit of 0.5, 1 or 2
    // censored at it).
    {"forty lognormal samples at three limits",
     "<2 2.5 3.8 3.8 8.3 <1 2.3 0.94 <0.5 <2 <2 <1 1.1 4.1 2.4 2.4 1.9 <2 <0.5 3.6 <2 <2 1.2 <2 1.7 <1 3.3 "
     "<1 3 <0.5 4.4 <2 2 6.1 <1 0.99 2.4 3.3 5.3 2.5",
     {0.42779039393416668, 0.43447520238701587, 0.44759843271392052, 0.5891275789178535, 0.6001082288286147,
      0.62185200996623036, 0.73296275832629454, 0.74860619706660481, 0.77983747266164405, 0.89473042037313355,
      0.93704586497511677, 1.0451543854420524, 1.1008449285545177, 1.2046532616921899, 1.3778004719490691,
      1.5698693236964991},
     0},
};

TEST(Ros, ImputedValuesAreStatsmodels) {
  for (const ImputationCase& c : imputation_cases) {
    SCOPED_TRACE(c.name);
    const auto result = stats::ros_impute(parse(c.fields));
    ASSERT_TRUE(result.has_value());
    expect_same_values(result->imputed, c.imputed);
    EXPECT_EQ(result->above_every_detected, c.above_every_detected);
  }
}

// The order of the samples in the column does not matter.
TEST(Ros, SampleOrderDoesNotMatter) {
  std::vector<CensoredValue> values = parse(imputation_cases[2].fields);
  std::reverse(values.begin(), values.end());
  const auto result = stats::ros_impute(values);
  ASSERT_TRUE(result.has_value());
  expect_same_values(result->imputed, imputation_cases[2].imputed);
}

struct UseCase {
  const char* name;
  const char* fields;
  RosUse use;
};

// statsmodels substitutes when fewer than 2 are detected or more than 80 %
// are censored; here 3 must be detected.
const UseCase use_cases[] = {
    {"nothing censored", "1 2 3 4", RosUse::nothing_censored},
    {"no samples", "", RosUse::nothing_censored},
    {"one censored, three detected", "<1 2 3 4", RosUse::applies},
    {"two detected are too few", "<1 2 3", RosUse::too_few_detected},
    {"all censored", "<1 <1 <2", RosUse::too_few_detected},
    {"80 % censored", "<1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 2 3 4", RosUse::applies},
    {"81.25 % censored", "<1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 2 3 4", RosUse::too_many_censored},
    {"80 % of twenty censored", "<1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 <1 2 3 4 5", RosUse::applies},
    {"a detected zero has no logarithm", "<1 0 2 3", RosUse::not_positive},
    {"a negative detected value", "<1 -2 2 3", RosUse::not_positive},
    {"a limit of zero", "<0 1 2 3", RosUse::not_positive},
    {"a detected value that is not a number", "<1 nan 2 3", RosUse::not_positive},
    {"an infinite detected value", "<1 inf 2 3", RosUse::not_positive},
};

TEST(Ros, WhenItApplies) {
  for (const UseCase& c : use_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CensoredValue> values = parse(c.fields);
    EXPECT_EQ(stats::ros_use(values), c.use);
    EXPECT_EQ(stats::ros_applies(values), c.use == RosUse::applies);
    EXPECT_EQ(stats::ros_impute(values).has_value(), c.use == RosUse::applies);
  }
}

// Random columns: lognormal values with two significant digits (so equal
// values occur), each sample censored at its own limit (one of up to four,
// now and then one above every value) when it falls below it.
std::vector<std::string> random_cases(int count) {
  std::mt19937_64 random(16);
  std::normal_distribution<double> normal(0.5, 1.2);
  const double limits[] = {0.5, 1, 2, 5, 100};
  std::vector<std::string> cases;
  for (int c = 0; c < count; ++c) {
    const auto n = 4 + random() % 60, kinds = 1 + random() % 4;
    std::string line;
    for (std::uint64_t i = 0; i < n; ++i) {
      char field[32];
      std::snprintf(field, sizeof field, "%.2g", std::exp(normal(random)));
      const double limit = random() % 200 == 0 ? limits[4] : limits[random() % kinds];
      line += std::stod(field) < limit ? "<" + std::to_string(limit) : std::string(field);
      line += ' ';
    }
    cases.push_back(line);
  }
  return cases;
}

// The same comparison as above on random columns, with statsmodels run now;
// skipped when Debian's python3-statsmodels is not installed.
TEST(Ros, RandomColumnsAgreeWithStatsmodelsRunNow) {
  const std::string python = "/usr/bin/python3";
  const test_support::ScratchFolder folder;
  if (test_support::run_program({python, "-c", "import statsmodels.imputation.ros"}, "", folder.path()).status != 0)
    GTEST_SKIP() << "python3-statsmodels is not installed";
  const std::vector<std::string> cases = random_cases(200);
  std::string input;
  for (const std::string& line : cases) input += line + "\n";
  const test_support::ProgramRun run = test_support::run_program(
      {python, std::string(GEO_SOURCE_DIR) + "/tests/stats/ros_statsmodels.py"}, input, folder.path());
  ASSERT_EQ(run.status, 0) << run.err;

  std::istringstream lines(run.out);
  int compared = 0;
  for (const std::string& fields : cases) {
    SCOPED_TRACE(fields);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<CensoredValue> values = parse(fields);
    const auto result = stats::ros_impute(values);
    if (line == "-") {
      EXPECT_FALSE(result.has_value());
      continue;
    }
    if (!result) {  // statsmodels fits 2 detected values, ROS here needs 3
      EXPECT_EQ(stats::ros_use(values), RosUse::too_few_detected);
      continue;
    }
    std::vector<double> expected;
    std::istringstream numbers(line);
    for (double v; numbers >> v;) expected.push_back(v);
    expect_same_values(result->imputed, expected);
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

// scipy.stats.norm.ppf (scipy 1.10.1) at each p, printed with repr.
TEST(NormalQuantile, AgreesWithScipy) {
  const struct {
    double p, z;
  } rows[] = {
      {1e-300, -37.0470962993612},
      {1e-20, -9.262340089798409},
      {1e-10, -6.361340902404056},
      {0.001, -3.090232306167813},
      {0.02425, -1.972961051311885},
      {0.1, -1.2815515655446004},
      {0.3, -0.5244005127080409},
      {0.49, -0.02506890825871106},
      {0.5000001, 2.506628273311648e-07},
      {0.75, 0.6744897501960817},
      {0.97575, 1.972961051311885},
      {0.999, 3.090232306167813},
      {1 - 1e-10, 6.361340889697422},
      {1 - 0x1p-53, 8.209536151601387},
  };
  for (const auto& row : rows) EXPECT_NEAR(stats::normal_quantile(row.p), row.z, 1e-14 * std::fabs(row.z)) << row.p;
}

TEST(NormalQuantile, EndsAndOutside) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(stats::normal_quantile(0.5), 0);
  EXPECT_EQ(stats::normal_quantile(0), -infinity);
  EXPECT_EQ(stats::normal_quantile(1), infinity);
  EXPECT_TRUE(std::isnan(stats::normal_quantile(-0.1)));
  EXPECT_TRUE(std::isnan(stats::normal_quantile(1.5)));
  EXPECT_TRUE(std::isnan(stats::normal_quantile(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
