#include "lab/statistics/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lab/text/text.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

std::vector<Observation> sample_of(const std::vector<double>& values,
                                   const std::vector<int>& solved) {
  std::vector<Observation> sample;
  for (std::size_t i = 0; i < values.size(); ++i) sample.push_back({values[i], solved[i] == 0});
  return sample;
}

// A quantile as R prints it: NA when the curve never gets there.
constexpr double NA = -1;

void expect_statistic(const Statistic& s, double expected, const std::string& what) {
  if (expected == NA) {
    EXPECT_TRUE(s.censored) << what << ": " << s.value;
  } else {
    EXPECT_FALSE(s.censored) << what;
    EXPECT_DOUBLE_EQ(s.value, expected) << what;
  }
}

TEST(ProductLimit, QuantilesAndMedianIntervalAsRsSurvivalGivesThem) {
  // R 4.2.2, survival 3.5-3:
  //   fit <- survfit(Surv(t, s) ~ 1, conf.type = "log-log")
  //   quantile(fit, c(0.25, 0.5, 0.75, 0.9)); the median's lower and upper.
  struct Row {
    const char* name;
    std::vector<double> values;
    std::vector<int> solved;
    double q1, median, q3, p90, low, high;
  };
  // clang-format off
  const Row rows[] = {
      // name              values, solved                               q1    median  q3    p90   low  high
      {"uncensored",       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                                         3,    5.5,    8,    9.5,  1,   8},
      // Unsolved runs below solved ones: censoring at different values.
      {"censored_below",   {3, 5, 5, 6, 8, 9, 10, 12, 15, 20}, {1, 0, 1, 1, 0, 1, 1, 0, 1, 1},
                                                                         6,    10,     15,   20,   3,   NA},
      {"ties",             {3, 3, 3, 1, 3, 3, 8}, {1, 1, 1, 1, 1, 1, 1}, 3,    3,      3,    8,    1,   3},
      // A run cut off at 2 beside one solved there, as at a budget: it was
      // still at risk at 2, so S(2) = 3/4 x 2/3 = 1/2 and the median 2.5
      // (counted as gone first, S(2) would be 3/8 and the median 2).
      {"censored_tied",    {1, 2, 2, 3}, {1, 1, 0, 1},                   1.5,  2.5,    3,    3,    1,   NA},
      {"one",              {7}, {1},                                     7,    7,      7,    7,    NA,  NA},
      // Flat at 1/2 up to a censored value, then a solved one: the
      // midpoint to the solved one, as R takes it (not to the censored one).
      {"flat_to_solved",   {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 0, 1, 0, 0},
                                                                         2.5,  5,      NA,   NA,   1,   NA},
      // R's p90 is 55, the midpoint from the last solved value, 50, to the
      // largest, 60, unsolved: the next solved value lies past it, and 55
      // only bounds the quantile.
      {"twenty",           {12, 3, 7, 25, 7, 40, 2, 18, 9, 30, 5, 5, 14, 60, 22, 8, 11, 4, 35, 50},
                           {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1},
                                                                         6,    11.5,   27.5, NA,   5,   25},
  };
  // clang-format on
  // Every unsolved run at one budget, above every solved one: S stays at
  // 1/2 from the last solved value, 6, past the budget, 9. R prints the
  // midpoint to the budget, 7.5, as the median, but the next solved value
  // lies past the budget: the median is only known to be above 7.5.
  const Survival budget =
      product_limit(sample_of({2, 4, 4, 6, 9, 9, 9, 9}, {1, 1, 1, 1, 0, 0, 0, 0}));
  const Statistic median = survival_quantile(budget, 0.5);
  EXPECT_TRUE(median.censored);
  EXPECT_EQ(median.value, 7.5);
  for (const Row& row : rows) {
    const Survival survival = product_limit(sample_of(row.values, row.solved));
    expect_statistic(survival_quantile(survival, 0.25), row.q1, std::string(row.name) + " q1");
    expect_statistic(survival_quantile(survival, 0.5), row.median,
                     std::string(row.name) + " median");
    expect_statistic(survival_quantile(survival, 0.75), row.q3, std::string(row.name) + " q3");
    expect_statistic(survival_quantile(survival, 0.9), row.p90, std::string(row.name) + " p90");
    if (row.low != NA || row.high != NA) {
      const Interval ci = median_interval(survival);
      expect_statistic(ci.low, row.low, std::string(row.name) + " low");
      expect_statistic(ci.high, row.high, std::string(row.name) + " high");
    }
  }
}

TEST(ProductLimit, StuckRunsAreFailuresAsRsSurvfitTakesThemAtInfinity) {
  // R 4.2.2, survival 3.5-3, the stuck runs at Inf:
  //   t <- c(3, 5, 5, 6, 8, Inf, 10, Inf, 15, 20)
  //   s <- c(1, 1, 1, 1, 0, 0, 1, 0, 1, 1)
  //   fit <- survfit(Surv(t, s) ~ 1, conf.type = "log-log")
  //   summary(fit): S = 0.9, 0.7, 0.6, 0.48, 0.36, 0.24 at 3, 5, 6, 10, 15, 20
  //   quantile(fit, c(0.25, 0.5, 0.75, 0.9)): 5, 10, 20, NA; median's 3 to NA
  // Here the stuck runs ended at 4 and 7, at risk for ever after.
  std::vector<Observation> sample =
      sample_of({3, 5, 5, 6, 8, 4, 10, 7, 15, 20}, {1, 1, 1, 1, 0, 0, 1, 0, 1, 1});
  sample[5].never = sample[7].never = true;
  const Survival survival = product_limit(sample);
  const double times[] = {3, 5, 6, 10, 15, 20}, s[] = {0.9, 0.7, 0.6, 0.48, 0.36, 0.24};
  ASSERT_EQ(survival.steps.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(survival.steps[i].time, times[i]) << "step " << i;
    EXPECT_NEAR(survival.steps[i].survival, s[i], 1e-12) << "step " << i;
  }
  expect_statistic(survival_quantile(survival, 0.25), 5, "q1");
  expect_statistic(survival_quantile(survival, 0.5), 10, "median");
  expect_statistic(survival_quantile(survival, 0.75), 20, "q3");
  expect_statistic(survival_quantile(survival, 0.9), NA, "p90");
  const Interval ci = median_interval(survival);
  expect_statistic(ci.low, 3, "median low");
  expect_statistic(ci.high, NA, "median high");
  // Most runs stuck: t <- c(2, 4, Inf, Inf, Inf, 6, 9, 9),
  // s <- c(1, 1, 0, 0, 0, 1, 0, 0): quantiles 5, NA, NA, NA.
  std::vector<Observation> most = sample_of({2, 4, 1, 1, 3, 6, 9, 9}, {1, 1, 0, 0, 0, 1, 0, 0});
  most[2].never = most[3].never = most[4].never = true;
  const Summary summary = summarize(most);
  expect_statistic(summary.q1, 5, "most stuck: q1");
  EXPECT_TRUE(summary.median.censored);
  EXPECT_EQ(summary.median.value, 9.0) << "bounded by the largest value observed";
}

TEST(SortedSample, LaysTheRunsOutByLengthAndKnowsWhereEachStood) {
  // Solved runs come first among equal lengths; lengths stay 32-bit only
  // while every one is a whole number that 32 bits hold, and each run's
  // own value, bit for bit, is found at its place.
  std::vector<Observation> ties = sample_of({9, 4, 4, 7, 4, 9, 1}, {0, 0, 1, 1, 0, 1, 1});
  ties[4].never = true;
  const struct {
    const char* name;
    std::vector<Observation> sample;
    bool whole;
  } cases[] = {
      {"ties", ties, true},
      {"beyond 32 bits", sample_of({3e9, 12, 5}, {1, 0, 1}), false},
      {"the least 32 bits hold", sample_of({2147483647, -2147483648.0, 0}, {1, 1, 0}), true},
      {"a fraction", sample_of({2, 0.5, 2}, {0, 1, 1}), false},
      {"negative zero", sample_of({-0.0, 1}, {1, 1}), false},
      {"none", {}, true},
  };
  for (const auto& c : cases) {
    const SortedSample sorted = sorted_sample(c.sample);
    ASSERT_EQ(sorted.size(), c.sample.size()) << c.name;
    EXPECT_EQ(sorted.lengths.empty(), c.whole) << c.name;
    for (std::size_t k = 1; k < sorted.size(); ++k) {
      EXPECT_LE(sorted.length(k - 1), sorted.length(k)) << c.name << " at " << k;
      if (sorted.length(k - 1) == sorted.length(k)) {
        EXPECT_FALSE(sorted.censored(k - 1) && !sorted.censored(k)) << c.name << " at " << k;
      }
    }
    std::vector<bool> taken(sorted.size());
    for (std::size_t i = 0; i < c.sample.size(); ++i) {
      const std::size_t k = sorted.place[i];
      ASSERT_LT(k, sorted.size()) << c.name;
      EXPECT_FALSE(taken[k]) << c.name << ": two runs at " << k;
      taken[k] = true;
      const double length = sorted.length(k), value = c.sample[i].value;
      EXPECT_EQ(std::memcmp(&length, &value, sizeof value), 0) << c.name << " run " << i;
      EXPECT_EQ(sorted.censored(k), c.sample[i].censored) << c.name << " run " << i;
      EXPECT_EQ(sorted.never(k), c.sample[i].never) << c.name << " run " << i;
    }
  }
  // A mean sums the runs in their own order, not by length: 10^16 + 1
  // rounds back to 10^16 (the nearest even), where 1 + 1 + 10^16 does not.
  const std::vector<double> values = {1e16, 1, 1};
  double sum = 0;
  for (const double v : values) sum += v;
  EXPECT_EQ(summarize(values).mean.value, sum / 3);
  EXPECT_NE(sum, 1 + 1 + 1e16);
}

TEST(Summarize, CensoredValuesBoundTheMeanAndTheMax) {
  const Summary s = summarize(sample_of({2, 9, 1, 3}, {0, 1, 1, 1}));
  EXPECT_EQ(s.count, 4u);
  EXPECT_EQ(s.censored, 1u);
  EXPECT_EQ(s.min.value, 1);  // the smallest solved value
  EXPECT_FALSE(s.min.censored);
  EXPECT_EQ(s.max.value, 9);
  EXPECT_TRUE(s.max.censored);
  EXPECT_EQ(s.mean.value, 3.75);
  EXPECT_TRUE(s.mean.censored);
  EXPECT_FALSE(mean_interval(sample_of({2, 9, 1, 3}, {0, 1, 1, 1})));
  // An unsolved 2 below the solved 3 and 9 leaves two runs at risk at 3:
  // S(1) = 3/4, S(3) = 3/4 * 1/2 = 3/8.
  EXPECT_EQ(s.median.value, 3);
  EXPECT_EQ(summarize(std::vector<double>{}).count, 0u);
  const Summary none = summarize(sample_of({4, 5}, {0, 0}));
  EXPECT_TRUE(none.min.censored);
  EXPECT_TRUE(none.median.censored);
  EXPECT_FALSE(none.has_median_interval);
}

TEST(Summarize, BcaOfASkewedSampleReachesTowardsItsLongTailAsRDoes) {
  // Twenty run lengths skewed to the right. R 4.2 with boot 1.3:
  //   b <- boot(x, function(d, i) mean(d[i]), R = 2000)
  //   L <- empinf(b, type = "jack"); sum(L^3) / (6 * sum(L^2)^1.5)
  // gives the acceleration; boot.ci(b, type = "bca") repeated for seeds 1
  // to 300 gives these ranges of the two ends (the percentile interval's
  // are 437.4 to 518.8 and 2208.4 to 2426.5: BCa sits well above it).
  const std::vector<double> x = {120,  150,  170, 200, 260, 310, 400,  520, 800, 1500,
                                 3100, 9000, 140, 230, 610, 95,  2200, 330, 180, 4700};
  constexpr double kRAcceleration = 0.096744335609871585;
  constexpr double kRLowMin = 548.4, kRLowMax = 659.5, kRHighMin = 2564.7, kRHighMax = 3207.4;
  EXPECT_NEAR(mean_acceleration(x), kRAcceleration, 1e-12);
  EXPECT_EQ(summarize(x).mean.value, 1250.75);
  std::vector<Observation> sample;
  for (const double v : x) sample.push_back({v, false});
  const std::optional<MeanInterval> mean = mean_interval(sample);
  ASSERT_TRUE(mean);
  EXPECT_GE(mean->low, kRLowMin);
  EXPECT_LE(mean->low, kRLowMax);
  EXPECT_GE(mean->high, kRHighMin);
  EXPECT_LE(mean->high, kRHighMax);
  // A sample without spread, or of one value, has no acceleration.
  EXPECT_EQ(mean_acceleration({5, 5, 5}), 0.0);
  EXPECT_EQ(mean_acceleration({5}), 0.0);
}

TEST(Summarize, BcaEndsComeWithTheirResamplingErrorAsRSeesIt) {
  // The evaluations of runs --count 60 --seed 7001. R 4.2 with boot 1.3,
  // boot.ci(boot(x, function(d, i) mean(d[i]), R = 20000), type = "bca")
  // for seeds 1 to 60: the low end 9216.8 on average with a standard
  // deviation of 53.5, the high end 23584.5 with 148.9.
  const std::vector<double> x = {
      1100,  6190,  3060,  340,   2310,  6460,   4470, 51430, 360,   1560,   17450, 45930,
      11220, 320,   11850, 560,   2340,  32660,  400,  1170,  700,   390,    260,   42720,
      3030,  26180, 25760, 2900,  7880,  190,    1630, 44900, 6870,  10320,  2060,  430,
      1970,  37300, 770,   10680, 14230, 146810, 160,  520,   11140, 12890,  9820,  24810,
      11190, 2440,  18480, 910,   570,   500,    140,  930,   48110, 117640, 490,   340};
  std::vector<Observation> sample;
  for (const double v : x) sample.push_back({v, false});
  const std::optional<MeanInterval> mean = mean_interval(sample);
  ASSERT_TRUE(mean);
  EXPECT_NEAR(mean->low, 9216.8, 3 * 53.5);
  EXPECT_NEAR(mean->high, 23584.5, 3 * 148.9);
  // The error read from our own resamples, within a factor of two of R's.
  EXPECT_GT(mean->low_error, 53.5 / 2);
  EXPECT_LT(mean->low_error, 53.5 * 2);
  EXPECT_GT(mean->high_error, 148.9 / 2);
  EXPECT_LT(mean->high_error, 148.9 * 2);
  // Printed with the digits the error leaves, rounded no further than it:
  // 23,456 with an error of 149 is 23,500 (R's end is 23,584), not 23,000.
  struct Row {
    double value, error;
    const char* text;
  };
  const Row rows[] = {{9222.8, 55, "9220"},      {3440.2, 6, "3440"}, {23456, 149, "23500"},
                      {0.35217, 0, "0.352"},     {123, 1e9, "100"},   {5, 0.001, "5.00"},
                      {9222.8, HUGE_VAL, "9000"}};
  for (const Row& row : rows) EXPECT_EQ(stable(row.value, row.error), row.text) << row.value;
}

TEST(ExpectedRunningTime, EndsAndTheirResamplingErrorsOnTiesAndCensoredRunsAsRSeesThem) {
  // 50 solved runs, ten of them tied with others (10 to 19 twice), and two
  // cut off at 2,000. R 4.2 with boot 1.3: boot(d, function(d, i)
  // sum(t[i]) / sum(s[i]), R = 20000) and its quantiles (type 1) over 60
  // seeds: the low end 329.43 on average with a standard deviation of
  // 0.750, the high end 686.13 with 1.961; the ERT itself is 494.5.
  std::vector<Observation> sample;
  for (int i = 10; i < 30; ++i) sample.push_back({static_cast<double>(i), false});
  for (int i = 10; i < 20; ++i) sample.push_back({static_cast<double>(i), false});
  for (int i = 1000; i < 1020; ++i) sample.push_back({static_cast<double>(i), false});
  sample.push_back({2000.0, true});
  sample.push_back({2000.0, true});
  const ExpectedTime ert = expected_running_time(sample);
  EXPECT_EQ(ert.value, 494.5);
  EXPECT_NEAR(ert.low, 329.43, 4 * 0.750);
  EXPECT_NEAR(ert.high, 686.13, 4 * 1.961);
  // The errors read from our own resamples, within a factor of two of R's.
  EXPECT_GT(ert.low_error, 0.750 / 2);
  EXPECT_LT(ert.low_error, 0.750 * 2);
  EXPECT_GT(ert.high_error, 1.961 / 2);
  EXPECT_LT(ert.high_error, 1.961 * 2);
  // One run has nothing to resample: no interval, and no error to print by.
  const ExpectedTime one = expected_running_time({{7.0, false}});
  EXPECT_EQ(one.value, 7.0);
  EXPECT_TRUE(std::isinf(one.low) && std::isinf(one.high));
  EXPECT_EQ(one.low_error, 0.0);
}

TEST(Summarize, BootstrapIntervalIsRepeatableAndAsWideAs196StandardErrors) {
  std::vector<Observation> sample;
  for (int i = 0; i < 300; ++i) sample.push_back({static_cast<double>((i * 7919) % 1000), false});
  const double mean = summarize(sample).mean.value;
  const std::optional<MeanInterval> a = mean_interval(sample), b = mean_interval(sample);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->low, b->low);
  EXPECT_EQ(a->high, b->high);
  EXPECT_LT(a->low, mean);
  EXPECT_GT(a->high, mean);
  // A 95% interval spans about 2 * 1.96 standard errors of the mean (a 90%
  // one only 2 * 1.645, 16% less); the bootstrap's 2,000 resamples put it
  // within 8% of that.
  double squares = 0.0;
  for (const Observation& o : sample) squares += (o.value - mean) * (o.value - mean);
  const double error = std::sqrt(squares / static_cast<double>(sample.size())) /
                       std::sqrt(static_cast<double>(sample.size()));
  EXPECT_NEAR(a->high - a->low, 2 * 1.96 * error, 0.08 * 2 * 1.96 * error);
  // One value has no spread to resample; no value, no interval.
  const std::optional<MeanInterval> one = mean_interval({{7, false}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->low, 7);
  EXPECT_EQ(one->high, 7);
  EXPECT_FALSE(mean_interval({}));
}

TEST(DependentCensoring, QuantilesWithCensoredRunsBelowThemAreOnlyBounded) {
  // A censored run's length lies anywhere above its value: the quantile
  // lies from that of the values as observed to that of the sample with
  // the censored at infinity (R: quantile(survfit(Surv(t, s) ~ 1)) on each,
  // t[s == 0] <- Inf for the second).
  struct Row {
    const char* name;
    std::vector<double> values;
    std::vector<int> solved;
    double q;
    double low;
    bool censored, bounded;
    double high;
  };
  // clang-format off
  const Row rows[] = {
      // name            values                             solved                          q     low  ">"    bounded high
      // Three of ten solved; the seven cut off early on this scale, as time
      // is when a budget of generations ends the fast runs first. The
      // product-limit estimate would say 10 and 20: more than the runs show.
      {"q25_early_cuts", {10, 20, 30, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 0.25, 3,   false, true,  30},
      {"median_past",    {10, 20, 30, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 0.5,  5.5, true,  false, 0},
      // Censored runs below the median: 3.5 as observed, 5.5 (the midpoint
      // of 5 and 6) with them at infinity.
      {"cut_below",      {1, 2, 3, 4, 5, 6},                {0, 1, 1, 0, 1, 1},             0.5,  3.5, false, true,  5.5},
      // Two solved tied at 5 and one cut off at 7: known up to 2/3, "> 7"
      // past it.
      {"tied_median",    {5, 5, 7},                         {1, 1, 0},                      0.5,  5,   false, false, 0},
      {"tied_p90",       {5, 5, 7},                         {1, 1, 0},                      0.9,  7,   true,  false, 0},
      // Every censored run above the quantile: it is known.
      {"cut_above",      {1, 2, 3, 4, 9, 9},                {1, 1, 1, 1, 0, 0},             0.5,  3.5, false, false, 0},
      {"one_solved",     {5},                               {1},                            0.5,  5,   false, false, 0},
      {"one_cut",        {5},                               {0},                            0.5,  5,   true,  false, 0},
      {"all_solved",     {1, 2, 3, 4},                      {1, 1, 1, 1},                   0.5,  2.5, false, false, 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    const Statistic s =
        quantiles_under_dependent_censoring(sample_of(row.values, row.solved), {row.q})[0];
    EXPECT_EQ(s.value, row.low) << row.name;
    EXPECT_EQ(s.censored, row.censored) << row.name;
    EXPECT_EQ(s.bounded, row.bounded) << row.name;
    if (row.bounded) {
      EXPECT_EQ(s.high, row.high) << row.name;
    }
  }
}

TEST(SuccessInterval, ClopperPearsonAsRsBinomTestGivesIt) {
  // R: binom.test(x, n)$conf.int
  struct Row {
    std::size_t x, n;
    double low, high;
  };
  const Row rows[] = {{515, 1000, 0.483518814292, 0.546392641165},
                      {0, 10, 0.0, 0.308497107819},
                      {10, 10, 0.691502892181, 1.0},
                      {1, 1, 0.025, 1.0},
                      {17, 300, 0.0333533115167, 0.0891804044342}};
  for (const Row& row : rows) {
    const Proportion p = success_interval(row.x, row.n);
    EXPECT_NEAR(p.low, row.low, 1e-10) << row.x << " of " << row.n;
    EXPECT_NEAR(p.high, row.high, 1e-10) << row.x << " of " << row.n;
  }
}

TEST(ExpectedRunningTime, EveryRunSolvedItIsTheMeanWithTheMeansInterval) {
  const std::vector<Observation> sample =
      sample_of({120, 80, 3000, 450, 95, 610, 2200, 75, 130, 9000}, std::vector<int>(10, 1));
  const ExpectedTime ert = expected_running_time(sample);
  const std::optional<MeanInterval> mean = mean_interval(sample);
  ASSERT_TRUE(mean.has_value());
  EXPECT_DOUBLE_EQ(ert.value, 1576.0);
  EXPECT_EQ(ert.low, mean->low);
  EXPECT_EQ(ert.high, mean->high);
  EXPECT_EQ(run_intervals(sample, HUGE_VAL).mean->high, ert.high);
}

TEST(ExpectedRunningTime, AllEvaluationsOverTheSolved) {
  // 10 + 20 + 300 + 300 evaluations, two of four solved.
  const ExpectedTime ert = expected_running_time(sample_of({10, 20, 300, 300}, {1, 1, 0, 0}));
  EXPECT_EQ(ert.value, 315);
  EXPECT_LE(ert.low, ert.value);
  EXPECT_GE(ert.high, ert.value);
  EXPECT_TRUE(std::isinf(expected_running_time(sample_of({5, 5}, {0, 0})).value));
}

TEST(RestartCurve, ExpectedCostWithACutOff) {
  // T = 1, 2, 10, 10: a restart after c = 2 costs E[min(T, 2)] = 7/4 a try
  // and succeeds with chance 1/2: 3.5; without restarts (c = 10), 23/4.
  const std::vector<RestartPoint> curve = restart_curve(sample_of({1, 2, 10, 10}, {1, 1, 1, 1}));
  ASSERT_EQ(curve.size(), 3u);
  EXPECT_EQ(curve[0].cutoff, 1);
  EXPECT_EQ(curve[0].ert, 4);  // E[min(T, 1)] = 1, P = 1/4
  EXPECT_EQ(curve[1].ert, 3.5);
  EXPECT_EQ(curve[2].ert, 5.75);
  EXPECT_EQ(best_restart(curve, 1).cutoff, 2);
  EXPECT_EQ(curve[1].solved, 2u);
  // Two runs solved within 2 tell nothing: no cut-off is offered from them.
  EXPECT_TRUE(std::isinf(best_restart(curve).ert));
  // No cut-off beyond an unsolved run's budget is known.
  EXPECT_EQ(restart_curve(sample_of({1, 3, 2}, {1, 1, 0})).size(), 1u);
}

TEST(RestartCurve, TheChosenCutOffHasABootstrapInterval) {
  // Forty runs: 20 quick ones (10 to 29 evaluations) and 20 slow (1000 to
  // 1019). A restart at 29 costs E[min(T, 29)] / P(T <= 29) =
  // (390 + 20 * 29) / 20 = 48.5; the interval holds it and is repeatable.
  std::vector<Observation> sample;
  for (int i = 0; i < 20; ++i) sample.push_back({10.0 + i, false});
  for (int i = 0; i < 20; ++i) sample.push_back({1000.0 + i, false});
  const RestartPoint best = best_restart(restart_curve(sample));
  EXPECT_EQ(best.cutoff, 29);
  EXPECT_EQ(best.ert, 48.5);
  EXPECT_EQ(best.solved, 20u);
  const MeanInterval band = restart_interval(sample, best.cutoff);
  EXPECT_LT(band.low, best.ert);
  EXPECT_GT(band.high, best.ert);
  EXPECT_EQ(band.low, restart_interval(sample, best.cutoff).low);
  // A run cut off at 2,000 counts 29 at the cut-off and no solution:
  // (390 + 21 * 29) / 20 = 49.95, inside its interval.
  sample.push_back({2000.0, true});
  const RestartPoint censored = best_restart(restart_curve(sample));
  EXPECT_EQ(censored.cutoff, 29);
  EXPECT_DOUBLE_EQ(censored.ert, 49.95);
  const MeanInterval wider = restart_interval(sample, censored.cutoff);
  EXPECT_LT(wider.low, censored.ert);
  EXPECT_GT(wider.high, censored.ert);
  // One run: nothing to resample.
  EXPECT_TRUE(std::isinf(restart_interval({{10.0, false}}, 10.0).low));
}

TEST(RestartCurve, StuckRunsLimitNothingAndTheChoiceHasItsInterval) {
  // The forty runs above and one stuck after 5 evaluations: it can never
  // solve, so it bounds no cut-off, and costs its 5 within any:
  // (390 + 5 + 20 * 29) / 20 = 48.75 at 29. A run cut off at 15 instead
  // leaves only the cut-offs up to it.
  std::vector<Observation> sample;
  for (int i = 0; i < 20; ++i) sample.push_back({10.0 + i, false});
  for (int i = 0; i < 20; ++i) sample.push_back({1000.0 + i, false});
  std::vector<Observation> stuck = sample;
  stuck.push_back({5.0, true, true});
  const RestartPoint best = best_restart(restart_curve(stuck));
  EXPECT_EQ(best.cutoff, 29);
  EXPECT_DOUBLE_EQ(best.ert, 48.75);
  std::vector<Observation> cut = sample;
  cut.push_back({15.0, true});
  EXPECT_EQ(restart_curve(cut).back().cutoff, 15);
  // The cut-off chosen anew in resamples lies about the one chosen, and
  // the least corrected for its optimism is an estimate too.
  const RestartChoice choice = restart_choice(stuck);
  EXPECT_LE(choice.cutoff_low, best.cutoff);
  EXPECT_GE(choice.cutoff_high, best.cutoff);
  EXPECT_TRUE(std::isfinite(choice.corrected));
  // A cap below every solved run, or one run, leaves nothing to choose.
  EXPECT_TRUE(restart_curve(stuck, 9).empty());
  EXPECT_TRUE(std::isinf(restart_choice(stuck, 9).corrected));
  EXPECT_TRUE(std::isinf(restart_choice({{10.0, false}}).corrected));
}

TEST(MeanDifference, AsRsTTestGivesIt) {
  // R: t.test(x)$conf.int and sd(x) for x = c(3, -1, 4, 1, -5, 9, 2, -6).
  const MeanDifference d = mean_difference({3, -1, 4, 1, -5, 9, 2, -6});
  EXPECT_DOUBLE_EQ(d.mean, 0.875);
  EXPECT_NEAR(d.low, -3.20691319852, 1e-10);
  EXPECT_NEAR(d.high, 4.95691319852, 1e-10);
  EXPECT_NEAR(d.spread, 4.88254910004, 1e-10);
  // One value: its own mean, no spread; none: nothing.
  const MeanDifference one = mean_difference({5});
  EXPECT_EQ(one.low, 5.0);
  EXPECT_EQ(one.high, 5.0);
  EXPECT_EQ(one.spread, 0.0);
  EXPECT_EQ(mean_difference({}).mean, 0.0);
}

TEST(RestartCurve, ItsBandLiesWhereRsBootstrapPutsIt) {
  // The forty runs above and one cut off at 2,000. R 4.2 with boot:
  // boot(d, function(d, i) sum(pmin(t[i], c)) / sum(s[i] & t[i] <= c),
  // R = 2000) and the 2.5% and 97.5% points (quantile type 1), over 100
  // seeds: the range of each end below.
  std::vector<Observation> sample;
  for (int i = 0; i < 20; ++i) sample.push_back({10.0 + i, false});
  for (int i = 0; i < 20; ++i) sample.push_back({1000.0 + i, false});
  sample.push_back({2000.0, true});
  struct Row {
    double cutoff, low_from, low_to, high_from, high_to;
  };
  const Row rows[] = {{15, 53.18, 58.40, 305.0, 306.5},
                      {29, 34.77, 36.23, 74.57, 79.77},
                      {1010, 429.8, 459.5, 1016.9, 1060.6}};
  std::vector<double> cutoffs;
  for (const Row& row : rows) cutoffs.push_back(row.cutoff);
  const std::vector<MeanInterval> band = restart_band(sample, cutoffs);
  ASSERT_EQ(band.size(), std::size(rows));
  for (std::size_t i = 0; i < band.size(); ++i) {
    const Row& row = rows[i];
    // R's spread, widened by a tenth of the interval for our own resampling.
    const double slack = 0.1 * (row.high_to - row.low_from);
    EXPECT_GE(band[i].low, row.low_from - slack) << row.cutoff;
    EXPECT_LE(band[i].low, row.low_to + slack) << row.cutoff;
    EXPECT_GE(band[i].high, row.high_from - slack) << row.cutoff;
    EXPECT_LE(band[i].high, row.high_to + slack) << row.cutoff;
    // At each cut-off, the interval of that cut-off alone.
    EXPECT_EQ(band[i].low, restart_interval(sample, row.cutoff).low) << row.cutoff;
    EXPECT_EQ(band[i].high, restart_interval(sample, row.cutoff).high) << row.cutoff;
  }
}

TEST(RunIntervals, OneSetOfResamplesGivesEachIntervalItsOwnFunctionGives) {
  // Quick and slow runs, with and without one cut off, and a single run.
  std::vector<Observation> solved;
  for (int i = 0; i < 30; ++i) solved.push_back({10.0 + 7 * i, false});
  for (int i = 0; i < 30; ++i) solved.push_back({1000.0 + 13 * i, false});
  std::vector<Observation> censored = solved;
  censored.push_back({5000.0, true});
  // Samples too large for the caches, resampled by counts and read in run
  // order where their whole numbers allow: the same intervals bit for bit.
  std::vector<Observation> large_solved, large_censored;
  for (int i = 0; i < 70000; ++i) {
    large_solved.push_back({10.0 + i % 997 + (i % 13 == 0 ? 4000 : 0), false});
    large_censored.push_back({20.0 + i % 1499, i % 9 == 0});
  }
  const struct {
    const std::vector<Observation>* sample;
    std::vector<double> cutoffs;
  } cases[] = {{&solved, {40.0, 1100.0, HUGE_VAL}},
               {&censored, {40.0, 1100.0, HUGE_VAL}},
               {&large_solved, {600.0}},
               {&large_censored, {1100.0}}};
  for (const auto& [sample, cutoffs] : cases) {
    for (const double cutoff : cutoffs) {
      const RunIntervals together = run_intervals(*sample, cutoff);
      const std::optional<MeanInterval> mean = mean_interval(*sample);
      ASSERT_EQ(together.mean.has_value(), mean.has_value());
      if (mean) {
        EXPECT_EQ(together.mean->low, mean->low);
        EXPECT_EQ(together.mean->high, mean->high);
        EXPECT_EQ(together.mean->high_error, mean->high_error);
        EXPECT_TRUE(std::isinf(together.ert.value));
      } else {
        const ExpectedTime ert = expected_running_time(*sample);
        EXPECT_EQ(together.ert.value, ert.value);
        EXPECT_EQ(together.ert.low, ert.low);
        EXPECT_EQ(together.ert.high, ert.high);
      }
      const MeanInterval restart = restart_interval(*sample, cutoff);
      if (std::isfinite(cutoff)) {
        EXPECT_EQ(together.restart.low, restart.low) << cutoff;
        EXPECT_EQ(together.restart.high, restart.high) << cutoff;
      } else {
        EXPECT_TRUE(std::isinf(together.restart.low));
      }
      // Read from the sorted sample, the expected running time is the same
      // bit for bit.
      const ExpectedTime ert = expected_running_time(*sample),
                         sorted = expected_running_time(sorted_sample(*sample));
      EXPECT_EQ(sorted.value, ert.value);
      EXPECT_EQ(sorted.low, ert.low);
      EXPECT_EQ(sorted.high, ert.high);
      EXPECT_EQ(sorted.high_error, ert.high_error);
      // The cut-off chosen anew in the same resamples leaves every other
      // interval as it was, and is restart_choice's.
      const RunIntervals searched = run_intervals(sorted_sample(*sample), cutoff, RestartSearch{});
      const RestartChoice choice = restart_choice(*sample);
      EXPECT_TRUE(std::isfinite(choice.corrected));
      EXPECT_EQ(searched.choice.cutoff_low, choice.cutoff_low);
      EXPECT_EQ(searched.choice.cutoff_high, choice.cutoff_high);
      EXPECT_EQ(searched.choice.corrected, choice.corrected);
      EXPECT_EQ(searched.mean.has_value(), together.mean.has_value());
      if (together.mean) {
        EXPECT_EQ(searched.mean->low, together.mean->low);
      }
      EXPECT_EQ(searched.ert.high, together.ert.high);
      EXPECT_EQ(searched.restart.low, together.restart.low);
      EXPECT_EQ(searched.restart.high, together.restart.high);
    }
  }
  const RunIntervals one = run_intervals({{7.0, false}}, 7.0);
  ASSERT_TRUE(one.mean);
  EXPECT_EQ(one.mean->low, 7.0);
  EXPECT_TRUE(std::isinf(one.restart.low));
  // One run, or none solved: an expected running time without an interval.
  for (const std::vector<Observation>& few : {sample_of({7}, {1}), sample_of({5, 5}, {0, 0})}) {
    const ExpectedTime sorted = expected_running_time(sorted_sample(few));
    EXPECT_EQ(sorted.value, expected_running_time(few).value);
    EXPECT_TRUE(std::isinf(sorted.low));
    EXPECT_TRUE(std::isinf(sorted.high));
  }
}

TEST(ExpectedRunningTimes, OneSetOfResamplesGivesEachTheIntervalOfItsOwn) {
  // Targets of one search: every run solved (the mean's interval), some
  // censored (the percentile interval), none solved (no interval); then
  // samples of other sizes, and a single run.
  std::vector<Observation> solved, censored, unsolved;
  for (int i = 0; i < 61; ++i) {
    solved.push_back({10.0 + 7 * i + (i % 5 == 0 ? 900 : 0), false});
    censored.push_back({20.0 + 11 * i, i % 4 == 0});
    unsolved.push_back({300.0, true});
  }
  std::vector<Observation> shorter(solved.begin(), solved.begin() + 17);
  // And targets of a search too large for the caches, whose resamples are
  // counted and read in run order.
  std::vector<Observation> large_solved, large_censored;
  for (int i = 0; i < 70000; ++i) {
    large_solved.push_back({10.0 + i % 997 + (i % 13 == 0 ? 4000 : 0), false});
    large_censored.push_back({20.0 + i % 1499, i % 9 == 0});
  }
  const std::vector<std::vector<std::vector<Observation>>> sets = {
      {solved, censored, unsolved, solved}, {censored}, {solved, shorter}, {{{7.0, false}}}, {},
      {large_solved, large_censored}};
  for (const auto& samples : sets) {
    // Kept as doubles, and in 32 bits, which hold these whole numbers.
    std::vector<std::vector<double>> signed_samples;
    std::vector<std::vector<std::int32_t>> narrow_samples;
    for (const std::vector<Observation>& sample : samples) {
      signed_samples.push_back(signed_sample(sample));
      narrow_samples.push_back(narrow_signed_sample(sample).value());
    }
    for (const std::vector<ExpectedTime>& together :
         {expected_running_times(signed_samples), expected_running_times(narrow_samples)}) {
      ASSERT_EQ(together.size(), samples.size());
      for (std::size_t k = 0; k < samples.size(); ++k) {
        const ExpectedTime alone = expected_running_time(samples[k]);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(together[k].value),
                  std::bit_cast<std::uint64_t>(alone.value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(together[k].low),
                  std::bit_cast<std::uint64_t>(alone.low))
            << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(together[k].high),
                  std::bit_cast<std::uint64_t>(alone.high))
            << k;
        EXPECT_EQ(together[k].low_error, alone.low_error) << k;
        EXPECT_EQ(together[k].high_error, alone.high_error) << k;
      }
    }
  }
  // Whole numbers below 2^31, as long as the size times the largest stays
  // within 2^53: a resample of the largest alone sums exactly in a double.
  const double widest = INT32_MAX;
  const struct {
    std::vector<double> values;
    bool narrow;
  } narrow_cases[] = {{{widest}, true},
                      {{widest + 1}, false},
                      {{2.5}, false},
                      {{HUGE_VAL}, false},
                      {std::vector<double>(4194304, widest), true},  // 2^22 of 2^31 - 1
                      {std::vector<double>(4194305, widest), false}};
  for (const auto& c : narrow_cases) {
    std::vector<Observation> sample;
    for (const double v : c.values) sample.push_back({v, true});
    const std::optional<std::vector<std::int32_t>> narrow = narrow_signed_sample(sample);
    ASSERT_EQ(narrow.has_value(), c.narrow) << c.values.front() << " x" << c.values.size();
    if (narrow) {
      EXPECT_EQ(narrow->front(), -c.values.front());
    }
  }
}

TEST(PairedOutcomes, McNemarHolmAndTheShorterShareAsRGivesThem) {
  // R 4.2: mcnemar.test(matrix(c(n11, b, c, n22), 2))$p.value for the
  // discordant counts b (only the first solved) and c (only the second);
  // equal counts leave no correction and p = 1.
  struct Row {
    std::size_t only_first, only_second;
    double p;
  };
  const Row rows[] = {{76, 43, 0.003352336},
                      {73, 49, 0.03731305},
                      {51, 75, 0.04046184},
                      {5, 5, 1.0},
                      {0, 0, 1.0},
                      {0, 7, 0.0233422},
                      // One discordant pair either way: the correction leaves 0.
                      {0, 1, 1.0},
                      {1, 0, 1.0}};
  for (const Row& row : rows)
    EXPECT_NEAR(mcnemar(row.only_first, row.only_second).p, row.p, 1e-8)
        << row.only_first << " " << row.only_second;
  // p.adjust(c(0.00831, 0.224, 0.00203), "holm") and one with a tie.
  const std::vector<double> adjusted = holm({0.00831, 0.224, 0.00203});
  EXPECT_NEAR(adjusted[0], 0.01662, 1e-12);
  EXPECT_NEAR(adjusted[1], 0.224, 1e-12);
  EXPECT_NEAR(adjusted[2], 0.00609, 1e-12);
  EXPECT_EQ(holm({0.3}), std::vector<double>{0.3});  // one test: nothing to adjust
  const std::vector<double> capped = holm({0.6, 0.6, 0.01});
  EXPECT_EQ(capped[0], 1.0);
  EXPECT_EQ(capped[1], 1.0);
  EXPECT_NEAR(capped[2], 0.03, 1e-12);
  // mean((b < a) + 0.5 * (b == a)) on the same seeds: 2 shorter, 1 tied, 1
  // longer of 4 is 0.625, inside its bootstrap interval.
  const Superiority share = shorter_share(sample_of({10, 20, 30, 40}, {1, 1, 1, 1}),
                                          sample_of({5, 15, 30, 50}, {1, 1, 1, 1}));
  EXPECT_EQ(share.share, 0.625);
  EXPECT_LE(share.low, share.share);
  EXPECT_GE(share.high, share.share);
  // One pair, shorter: every resample is that pair.
  const Superiority one = shorter_share(sample_of({5}, {1}), sample_of({3}, {1}));
  EXPECT_EQ(one.share, 1.0);
  EXPECT_EQ(one.low, 1.0);
  EXPECT_EQ(one.high, 1.0);
  // At the budget, a run solved there is shorter than one unsolved there;
  // two unsolved runs tie.
  EXPECT_EQ(shorter_share(sample_of({9, 9}, {0, 0}), sample_of({9, 9}, {1, 0})).share, 0.75);
  EXPECT_EQ(shorter_share(sample_of({9}, {1}), sample_of({9}, {0})).share, 0.0);
}

TEST(LogrankBySeed, AsRsStratifiedSurvdiffGivesIt) {
  // Six seeds: a first; a tie of two solved; b first; b cut off before a
  // solved (no count); b solved where a was cut off at the same value (a
  // still at risk: counts); b first. R:
  //   survdiff(Surv(t, e) ~ g + strata(seed)): chisq 1, p = 0.3173105079
  const std::vector<Observation> a = sample_of({1, 3, 5, 2, 4, 6}, {1, 1, 0, 1, 0, 1});
  const std::vector<Observation> b = sample_of({2, 3, 4, 1, 4, 2}, {1, 1, 1, 0, 1, 1});
  const Fit f = logrank_by_seed(a, b);
  EXPECT_DOUBLE_EQ(f.statistic, 1.0);
  EXPECT_NEAR(f.p, 0.3173105079, 1e-9);
  // One seed, b solved first: chisq 1, p = 0.3173105 (R, as above).
  const Fit single = logrank_by_seed(sample_of({2}, {1}), sample_of({1}, {1}));
  EXPECT_DOUBLE_EQ(single.statistic, 1.0);
  EXPECT_NEAR(single.p, 0.3173105079, 1e-9);
  // No seed where one solved first: nothing to tell.
  EXPECT_EQ(logrank_by_seed(sample_of({3}, {1}), sample_of({3}, {1})).p, 1.0);
}

TEST(SeedsForRatio, AsRsPowerTTestGivesThem) {
  // power.t.test(delta = log(1.1), sd = s, power = 0.8, type = "paired")$n
  const std::pair<double, double> rows[] = {
      {0.3, 79.70481303}, {1.0, 865.95324}, {1.18, 1204.998276}};
  for (const auto& [spread, n] : rows) EXPECT_EQ(seeds_for_ratio(spread), std::ceil(n)) << spread;
  EXPECT_TRUE(std::isinf(seeds_for_ratio(0.0)));
}

TEST(ComparePaired, AsRComputesIt) {
  // R: wilcox.test(log(b / a), exact = FALSE, correct = FALSE) (the scale
  // of the ratios printed beside it), cor(a, b, method = "spearman"),
  // exp(t.test(log(b / a))$conf.int), t.test(b - a)$conf.int.
  const std::vector<double> a = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const std::vector<double> b = {5, 25, 15, 40, 20, 90, 35, 40, 60, 50, 55, 30};
  const std::vector<int> all(a.size(), 1);
  const Paired p = compare_paired(sample_of(a, all), sample_of(b, all));
  EXPECT_EQ(p.longer, 2u);
  EXPECT_EQ(p.shorter, 9u);
  EXPECT_EQ(p.tied, 1u);
  EXPECT_EQ(p.censored_ties, 0u);
  EXPECT_NEAR(p.wilcoxon_p, 0.00663394335087, 1e-10);
  EXPECT_NEAR(p.spearman, 0.602452762771, 1e-10);
  EXPECT_NEAR(p.geometric_ratio, 0.594603557501, 1e-10);
  EXPECT_NEAR(p.geometric_low, 0.432032827276, 1e-10);
  EXPECT_NEAR(p.geometric_high, 0.818348440840, 1e-10);
  EXPECT_DOUBLE_EQ(p.median_ratio, 0.5);
  EXPECT_EQ(p.median_least, p.median_most);
  EXPECT_TRUE(p.has_median_interval);
  EXPECT_DOUBLE_EQ(p.restricted_difference, -26.25);
  EXPECT_NEAR(p.restricted_low, -46.48435045748, 1e-9);
  EXPECT_NEAR(p.restricted_high, -6.01564954252, 1e-9);
  // sd(log(b / a)), every pair solved on both sides.
  EXPECT_EQ(p.solved_pairs, 12u);
  EXPECT_NEAR(p.log_spread, 0.502688947094, 1e-10);
}

TEST(ComparePaired, PairsUnsolvedAtTheBudgetAreCountedForWhatTheyAre) {
  // Budget 100. Seeds: b shorter; a solved at the budget and b not (b
  // longer); b solved at it and a not (b shorter); four unsolved on both
  // sides (tied, their ratios unknown); b longer.
  const std::vector<Observation> a =
      sample_of({40, 100, 100, 100, 100, 100, 100, 30}, {1, 1, 0, 0, 0, 0, 0, 1});
  const std::vector<Observation> b =
      sample_of({20, 100, 100, 100, 100, 100, 100, 60}, {1, 0, 1, 0, 0, 0, 0, 1});
  const Paired p = compare_paired(a, b);
  EXPECT_EQ(p.longer, 2u);
  EXPECT_EQ(p.shorter, 2u);
  EXPECT_EQ(p.tied, 4u);
  EXPECT_EQ(p.censored_ties, 4u);
  // The ratios at the budget are 0.5, 1 (x6), 2: their median 1 is one
  // value of many the pairs allow. Least: 0.5, 1, 0, 0, 0, 0, 0, 2 has
  // the median 0; most: 0.5, inf, 1, inf x4, 2 has inf.
  EXPECT_EQ(p.median_ratio, 1.0);
  EXPECT_EQ(p.median_least, 0.0);
  EXPECT_TRUE(std::isinf(p.median_most));
  // Restricted to the budget: mean(b) - mean(a) = (680 - 670) / 8.
  EXPECT_DOUBLE_EQ(p.restricted_difference, 10.0 / 8);
}

TEST(ComparePaired, CurvesThatCrossAreFoundWhereTheyCross) {
  // b solves ten runs at 1 to 10 where a solves none, then a solves
  // twenty at 21 to 40 where b solves none: b leads by ten, then a by ten,
  // the order changing at 30 (where a's tenth solved run evens them out and
  // its eleventh, at 31, puts it ahead).
  std::vector<double> x, y;
  std::vector<int> xs, ys;
  for (int i = 0; i < 20; ++i) {
    x.push_back(21 + i);
    xs.push_back(1);
    y.push_back(i < 10 ? 1 + i : 50);
    ys.push_back(i < 10 ? 1 : 0);
  }
  const Paired p = compare_paired(sample_of(x, xs), sample_of(y, ys));
  EXPECT_TRUE(p.b_ahead_first);
  EXPECT_EQ(p.crossing, 31.0);
  // A lead of one run either way is noise, not a crossing.
  const Paired close =
      compare_paired(sample_of({1, 3, 5, 7}, {1, 1, 1, 1}), sample_of({2, 2, 6, 6}, {1, 1, 1, 1}));
  EXPECT_TRUE(std::isnan(close.crossing));
}

TEST(MedianIntervalRank, FromTheBinomialLaw) {
  // Ranks l and n + 1 - l from the binomial law with p = 1/2 (tables of the
  // sign test): coverage at least 95%.
  const std::pair<std::size_t, std::size_t> rows[] = {{5, 0},  {6, 1},    {10, 2},
                                                      {20, 6}, {100, 40}, {1000, 469}};
  for (const auto& [n, l] : rows) EXPECT_EQ(median_interval_rank(n), l) << "n " << n;
}

TEST(GoodnessOfFit, AsRComputesIt) {
  // R: chisq.test(c(12, 8, 15, 5, 10)); the Kolmogorov-Smirnov distance of
  // ten whole numbers from 1 - 0.99^n and its asymptotic p-value,
  // 2 * sum((-1)^(k - 1) * exp(-2 k^2 x^2)) at x = sqrt(10) D.
  const Fit chi = chi_square_uniform({12, 8, 15, 5, 10});
  EXPECT_NEAR(chi.statistic, 5.8, 1e-12);
  EXPECT_NEAR(chi.p, 0.21459055822, 1e-10);
  const Fit ks = kolmogorov_smirnov({3, 17, 50, 120, 200, 5, 88, 60, 31, 140},
                                    [](double n) { return 1 - std::pow(0.99, n); });
  EXPECT_NEAR(ks.statistic, 0.1509900499, 1e-9);
  EXPECT_NEAR(ks.p, 0.976558699508, 1e-9);
  EXPECT_NEAR(dkw_half_width(300), 0.0784, 1e-4);
  EXPECT_NEAR(dkw_half_width(1000), 0.0429, 1e-4);
}

}  // namespace

namespace {

TEST(ViewsStatistics, QuantilesAreasAndOrderStatisticsAreRs) {
  // R: quantile(x, c(0.25, 0.5, 0.75, 0.1)) with its default type 7.
  const std::vector<double> x = {0.9, 0.25, 2.5, 0.25, 1.75, 0.031, 4};
  EXPECT_EQ(ga_ik::lab::sample_quantile(x, 0.25), 0.25);
  EXPECT_DOUBLE_EQ(ga_ik::lab::sample_quantile(x, 0.5), 0.9);
  EXPECT_DOUBLE_EQ(ga_ik::lab::sample_quantile(x, 0.75), 2.125);
  EXPECT_DOUBLE_EQ(ga_ik::lab::sample_quantile(x, 0.1), 0.1624);
  EXPECT_EQ(ga_ik::lab::sample_quantile({3}, 0.25), 3);
  // Several quantiles at once, each found by selection, are the sorted
  // sample's type 7 bit for bit: samples with ties and of sizes 1 to 300,
  // at the extremes and between order statistics.
  std::mt19937_64 engine(7);
  const std::vector<double> qs = {0.0, 0.1, 0.25, 0.5, 0.5, 0.75, 0.9, 1.0};
  for (const std::size_t n : std::vector<std::size_t>{1, 2, 3, 10, 299, 300}) {
    std::vector<double> sample(n);
    for (double& v : sample) v = static_cast<double>(engine() % 50) / 8;  // many ties
    std::vector<double> sorted = sample;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<double> got = ga_ik::lab::sample_quantiles(sample, qs);
    for (std::size_t k = 0; k < qs.size(); ++k) {
      const double h = static_cast<double>(n - 1) * qs[k],
                   low = sorted[static_cast<std::size_t>(h)];
      const double high = sorted[std::min(static_cast<std::size_t>(h) + 1, n - 1)];
      EXPECT_EQ(got[k], low + (h - std::floor(h)) * (high - low)) << n << " " << qs[k];
    }
  }
  // R: qbeta(0.025, 150, 151), qbeta(0.975, 151, 150), qbeta(0.025, 1, 7),
  // qbeta(0.5, 3, 2): the 150th and 151st of 300, the least of 7, the 3rd of 4.
  EXPECT_NEAR(ga_ik::lab::order_statistic_quantile(150, 300, 0.025), 0.44199772080801636, 1e-12);
  EXPECT_NEAR(ga_ik::lab::order_statistic_quantile(151, 300, 0.975), 0.55800227919198364, 1e-12);
  EXPECT_NEAR(ga_ik::lab::order_statistic_quantile(1, 7, 0.025), 0.0036102968619005833, 1e-12);
  EXPECT_NEAR(ga_ik::lab::order_statistic_quantile(3, 4, 0.5), 0.61427243186761038, 1e-12);
  // R: mean(sapply(reached, function(t) if (t > 0 && t <= B) log(B / t) /
  // log(B) else 0)) for B = 1010: a target at the first population, one
  // never reached, one at the budget itself and one past it.
  const std::vector<double> reached = {10, 0, 200, 1010, 1500};
  EXPECT_NEAR(ga_ik::lab::climb_area(reached, 1010), 0.18024787730962602, 1e-15);
  EXPECT_EQ(ga_ik::lab::climb_area({}, 1010), 0);
  EXPECT_EQ(ga_ik::lab::climb_area(std::vector<double>{1}, 1010), 1);  // at once
}

}  // namespace
