#include "lab/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

TEST(Summarize, OrderStatistics) {
  struct Row {
    std::vector<double> values;
    std::vector<bool> censored;
    double min, q1, median, q3, mean, p90, max;
    bool median_censored, mean_censored, q3_censored;
  };
  // clang-format off
  const Row rows[] = {
      // values                         censored          min q1 median q3 mean p90 max
      {{4},                             {0},                4, 4,   4,   4,   4,  4,  4, false, false, false},
      {{4, 1, 3, 2},                    {0, 0, 0, 0},       1, 1, 2.5,   3, 2.5,  4,  4, false, false, false},
      {{5, 1, 3},                       {0, 0, 0},          1, 1,   3,   5,   3,  5,  5, false, false, false},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, std::vector<bool>(10), 1, 3, 5.5, 8, 5.5, 9, 10, false, false, false},
      // An unsolved run at the budget ranks last and makes the mean a bound.
      {{7, 7, 1, 2},                    {1, 0, 0, 0},       1, 1, 4.5,   7, 4.25, 7,  7, false, true, false},
      {{9, 9, 9, 1},                    {1, 1, 1, 0},       1, 1,   9,   9,   7,  9,  9, true,  true, true},
      // A censored value ranks above every solved one, even a larger one:
      // the quartiles and the 90th percentile count it last.
      {{2, 9, 1, 3},                    {1, 0, 0, 0},       1, 1,   6,   9, 3.75, 2, 2, false, true, false},
  };
  // clang-format on
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& e = rows[r];
    const Summary s = summarize(e.values, e.censored);
    EXPECT_EQ(s.min.value, e.min) << "row " << r;
    EXPECT_EQ(s.q1.value, e.q1) << "row " << r;
    EXPECT_EQ(s.q3.value, e.q3) << "row " << r;
    EXPECT_EQ(s.q3.censored, e.q3_censored) << "row " << r;
    EXPECT_EQ(s.median.value, e.median) << "row " << r;
    EXPECT_EQ(s.mean.value, e.mean) << "row " << r;
    EXPECT_EQ(s.p90.value, e.p90) << "row " << r;
    EXPECT_EQ(s.max.value, e.max) << "row " << r;
    EXPECT_EQ(s.median.censored, e.median_censored) << "row " << r;
    EXPECT_EQ(s.mean.censored, e.mean_censored) << "row " << r;
    EXPECT_EQ(s.has_mean_interval, !e.mean_censored) << "row " << r;
  }
  EXPECT_EQ(summarize({}).count, 0u);
}

TEST(Summarize, MedianIntervalFromBinomialOrderStatistics) {
  // Ranks l and n + 1 - l from the binomial law with p = 1/2 (tables of the
  // sign test): coverage at least 95%.
  struct Row {
    std::size_t n, l;
  };
  const Row rows[] = {{5, 0}, {6, 1}, {10, 2}, {20, 6}, {100, 40}, {1000, 469}};
  for (const Row& row : rows) EXPECT_EQ(median_interval_rank(row.n), row.l) << "n " << row.n;

  std::vector<double> values;
  for (int i = 100; i >= 1; --i) values.push_back(i);
  const Summary s = summarize(values);
  ASSERT_TRUE(s.has_median_interval);
  EXPECT_EQ(s.median_low.value, 40);
  EXPECT_EQ(s.median_high.value, 61);
}

TEST(Summarize, HandWorkedSamples) {
  struct Row {
    const char* name;
    std::vector<double> values;
    double median;
    bool has_interval;
    double low, high;  // the median's interval, when there is one
  };
  std::vector<double> hundred_and_one;
  for (int i = 0; i <= 100; ++i) hundred_and_one.push_back(100 - i);
  // clang-format off
  const Row rows[] = {
      // name         values                         median  interval  low high
      {"one",         {7},                             7,    false,    0,  0},
      {"two",         {9, 2},                          5.5,  false,    0,  0},
      {"ties",        {3, 3, 3, 1, 3, 3, 8},           3,    true,     1,  8},
      // n = 101: P(B <= 40) = 0.0176 and P(B <= 41) = 0.0284, so ranks 41 and 61.
      {"hundred_one", hundred_and_one,                 50,   true,     40, 60},
  };
  // clang-format on
  for (const Row& row : rows) {
    const Summary s = summarize(row.values);
    EXPECT_EQ(s.median.value, row.median) << row.name;
    EXPECT_EQ(s.has_median_interval, row.has_interval) << row.name;
    if (row.has_interval) {
      EXPECT_EQ(s.median_low.value, row.low) << row.name;
      EXPECT_EQ(s.median_high.value, row.high) << row.name;
    }
    EXPECT_TRUE(s.has_mean_interval) << row.name;
    EXPECT_LE(s.mean_low, s.mean.value) << row.name;
    EXPECT_GE(s.mean_high, s.mean.value) << row.name;
  }
  // A sample of one value has no spread to resample.
  const Summary one = summarize({7});
  EXPECT_EQ(one.mean_low, 7);
  EXPECT_EQ(one.mean_high, 7);
}

TEST(Summarize, BootstrapIntervalIsRepeatableAndHoldsTheMean) {
  std::vector<double> values;
  std::srand(5);
  for (int i = 0; i < 300; ++i) values.push_back(std::rand() % 1000);
  const Summary a = summarize(values);
  const Summary b = summarize(values);
  EXPECT_EQ(a.mean_low, b.mean_low);
  EXPECT_EQ(a.mean_high, b.mean_high);
  EXPECT_LT(a.mean_low, a.mean.value);
  EXPECT_GT(a.mean_high, a.mean.value);
  // A 95% interval spans about 2 * 1.96 standard errors of the mean (a 90%
  // one only 2 * 1.645, 16% less); the bootstrap's 1000 resamples put it
  // within 8% of that.
  double sum = 0.0, squares = 0.0;
  for (const double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  for (const double v : values) squares += (v - mean) * (v - mean);
  const double error = std::sqrt(squares / static_cast<double>(values.size())) /
                       std::sqrt(static_cast<double>(values.size()));
  EXPECT_NEAR(a.mean_high - a.mean_low, 2 * 1.96 * error, 0.08 * 2 * 1.96 * error);
}

}  // namespace
