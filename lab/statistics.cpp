/*
 * Turns a sample of run lengths into order statistics, a mean and 95% intervals for the median and
 * the mean. Values are first sorted with their censored flags, and every later figure is read from
 * that ranking. The median's interval takes two ranks from a binomial tail. The mean's interval
 * comes from resampling through std::rand, which is reseeded each time, so a caller's own
 * std::rand sequence is disturbed.
 */
#include "lab/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>

namespace ga_ik::lab {

namespace {

// Resamples of the bootstrap, and the seed that makes it repeatable.
constexpr int kResamples = 1000;
constexpr unsigned kBootstrapSeed = 20261222;

// A uniform index below n from std::rand, without the bias of a plain
// remainder.
std::size_t draw_index(std::size_t n) {
  const unsigned long range = static_cast<unsigned long>(RAND_MAX) + 1;
  // Draws at or above the largest multiple of n are rejected: with RAND_MAX 32767 and n = 10,
  // limit is 32760 and the top eight values are redrawn. n must be from 1 to range.
  const unsigned long limit = range - range % n;
  unsigned long r = 0;
  do r = static_cast<unsigned long>(std::rand());
  while (r >= limit);
  return r % n;
}

// The interval between the 2.5% and 97.5% points of the bootstrap means.
std::pair<double, double> bootstrap_mean(const std::vector<double>& sorted) {
  std::srand(kBootstrapSeed);
  const std::size_t n = sorted.size();
  std::vector<double> means(kResamples);
  for (double& mean : means) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += sorted[draw_index(n)];
    mean = sum / static_cast<double>(n);
  }
  std::sort(means.begin(), means.end());
  // Cuts 25 means off each end of the 1000, giving indices 25 and 974.
  return {means[kResamples / 40], means[kResamples - 1 - kResamples / 40]};
}

}  // namespace

std::size_t median_interval_rank(std::size_t n) {
  // P(B <= k) summed from k = 0 in logs, which stay finite for any n.
  const double log_half = std::log(0.5) * static_cast<double>(n);
  double below = 0.0;  // P(B < l)
  std::size_t l = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double log_term = std::lgamma(static_cast<double>(n) + 1) -
                            std::lgamma(static_cast<double>(k) + 1) -
                            std::lgamma(static_cast<double>(n - k) + 1) + log_half;
    // For n = 6, P(B = 0) is 1/64, about 0.016, and adding 6/64 passes 0.025, so l is 1; for n = 5
    // the first term, 1/32, already passes it and l stays 0.
    if (below + std::exp(log_term) > 0.025) break;
    below += std::exp(log_term);
    l = k + 1;
  }
  return l;
}

Summary summarize(const std::vector<double>& values) {
  return summarize(values, std::vector<bool>(values.size(), false));
}

Summary summarize(const std::vector<double>& values, const std::vector<bool>& censored) {
  Summary s{};
  const std::size_t n = values.size();
  s.count = n;
  if (n == 0) return s;
  std::vector<std::pair<bool, double>> ranked(n);
  for (std::size_t i = 0; i < n; ++i) ranked[i] = {censored[i], values[i]};
  // Pairs compare the flag first and false sorts before true, so censored values land last
  // whatever their size.
  std::sort(ranked.begin(), ranked.end());
  s.censored = static_cast<std::size_t>(std::count(censored.begin(), censored.end(), true));
  auto at = [&](std::size_t rank) {  // 1-based
    return Statistic{ranked[rank - 1].second, ranked[rank - 1].first};
  };
  s.min = at(1);
  s.max = at(n);
  if (n % 2) {
    s.median = at(n / 2 + 1);
  } else {
    const Statistic a = at(n / 2), b = at(n / 2 + 1);
    s.median = {(a.value + b.value) / 2.0, a.censored || b.censored};
  }
  auto nearest_rank = [&](double q) {
    const std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(n)));
    return at(std::max<std::size_t>(rank, 1));
  };
  s.q1 = nearest_rank(0.25);
  s.q3 = nearest_rank(0.75);
  s.p90 = nearest_rank(0.9);
  double sum = 0.0;
  for (const auto& value : ranked) sum += value.second;
  // One censored value makes the sum a lower bound, hence the mean too.
  s.mean = {sum / static_cast<double>(n), s.censored > 0};

  const std::size_t l = median_interval_rank(n);
  s.has_median_interval = l > 0;
  if (l > 0) {
    s.median_low = at(l);
    s.median_high = at(n + 1 - l);
  }
  s.has_mean_interval = s.censored == 0;
  if (s.has_mean_interval) {
    // Resampling from ranked order makes the interval independent of the order the values came in.
    std::vector<double> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = ranked[i].second;
    std::tie(s.mean_low, s.mean_high) = bootstrap_mean(sorted);
  }
  return s;
}

}  // namespace ga_ik::lab
