// Summaries of samples of run lengths, some of which may be censored: a run
// that ended unsolved says only that the search needs more than it had.
#pragma once

#include <cstddef>
#include <vector>

namespace ga_ik::lab {

// A value of a summary; when censored the true value is above it.
struct Statistic {
  double value;
  bool censored;
};

struct Summary {
  std::size_t count, censored;  // values, and how many of them are censored
  Statistic min, median, mean, p90, max;
  Statistic q1, q3;  // the lower and upper quartiles, nearest rank
  // A distribution-free 95% interval for the median, from two order
  // statistics; absent (has_median_interval false) below six values.
  bool has_median_interval;
  Statistic median_low, median_high;
  // A 95% interval for the mean from a seeded bootstrap (the same sample
  // gives the same interval); absent when a value is censored.
  bool has_mean_interval;
  double mean_low, mean_high;
};

// Summarizes values; censored[i] marks value i as a lower bound. Censored
// values rank above every uncensored one (they are the budget every run
// had). The quartiles and the 90th percentile are nearest ranks, the median the middle or
// the mean of the two middle values. The bootstrap draws from std::rand,
// after seeding it.
Summary summarize(const std::vector<double>& values, const std::vector<bool>& censored);
Summary summarize(const std::vector<double>& values);

// The ranks (1-based) of the order statistics that bound a 95% interval of
// the median of n values: the largest l with P(B < l) <= 0.025 for B
// binomial(n, 1/2), and n + 1 - l. l is 0 when n is too small (below six).
std::size_t median_interval_rank(std::size_t n);

}  // namespace ga_ik::lab
