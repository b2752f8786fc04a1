// A sample of run lengths summed up, and the quantiles and areas the tables
// and the views read from samples.
#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

Summary summarize(const std::vector<double>& values) {
  std::vector<Observation> sample;
  for (const double v : values) sample.push_back({v, false});
  return summarize(std::move(sample));
}

Summary summarize(std::vector<Observation> sample) {
  Summary s;
  s.count = sample.size();
  if (sample.empty()) return s;
  double sum = 0.0, smallest_solved = HUGE_VAL, smallest = HUGE_VAL, largest = -HUGE_VAL;
  for (const Observation& o : sample) {
    s.censored += o.censored ? 1 : 0;
    sum += o.value;
    smallest = std::min(smallest, o.value);
    largest = std::max(largest, o.value);
    if (!o.censored) smallest_solved = std::min(smallest_solved, o.value);
  }
  const Survival survival = product_limit(std::move(sample));
  s.min = std::isfinite(smallest_solved) ? Statistic{smallest_solved, false}
                                         : Statistic{smallest, true};
  s.max = {largest, s.censored > 0};
  s.q1 = survival_quantile(survival, 0.25);
  s.median = survival_quantile(survival, 0.5);
  s.q3 = survival_quantile(survival, 0.75);
  s.p90 = survival_quantile(survival, 0.9);
  s.mean = {sum / static_cast<double>(s.count), s.censored > 0};
  s.has_median_interval = s.count - s.censored >= 2;
  if (s.has_median_interval) s.median_ci = median_interval(survival);
  return s;
}

std::vector<double> sample_quantiles(std::vector<double> values, std::span<const double> qs) {
  // The two order statistics each quantile joins, each found in linear
  // time: the lower by a selection, the upper as the least of those after it.
  std::vector<double> quantiles;
  const std::size_t n = values.size();
  for (const double q : qs) {
    const double h = static_cast<double>(n - 1) * q;
    const auto below = static_cast<std::size_t>(std::floor(h));
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(below);
    std::nth_element(values.begin(), at, values.end());
    const double low = *at, high = below + 1 < n ? *std::min_element(at + 1, values.end()) : low;
    quantiles.push_back(low + (h - std::floor(h)) * (high - low));
  }
  return quantiles;
}

double sample_quantile(std::vector<double> values, double q) {
  return sample_quantiles(std::move(values), std::span<const double>(&q, 1)).front();
}

double climb_area(std::span<const double> reached, double budget) {
  if (reached.empty()) return 0.0;
  double sum = 0.0;
  for (const double t : reached)
    if (t > 0 && t <= budget) sum += std::log(budget / t);
  return sum / std::log(budget) / static_cast<double>(reached.size());
}

double order_statistic_quantile(std::size_t k, std::size_t n, double p) {
  return boost::math::quantile(
      boost::math::beta_distribution<>(static_cast<double>(k), static_cast<double>(n + 1 - k)), p);
}

}  // namespace ga_ik::lab
