// A sample of run lengths summed up, and the quantiles and areas the tables
// and the views read from samples.
#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "lab/statistics/internal/survival_walk.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

using namespace internal;

Summary summarize(const std::vector<double>& values) {
  return summarize(sorted_sample(values.size(), [&](std::size_t i) {
    return Observation{values[i], false};
  }));
}

Summary summarize(const std::vector<Observation>& sample) {
  return summarize(sorted_sample(sample));
}

Summary summarize(const SortedSample& sample) {
  Summary s;
  const std::size_t n = sample.size();
  s.count = n;
  if (n == 0) return s;
  // The mean sums in the sample's own order, as a sum of its observations
  // would.
  double sum = 0.0;
  for (const std::uint32_t k : sample.place) sum += sample.length(k);
  double smallest_solved = HUGE_VAL;
  for (std::size_t k = 0; k < n; ++k) {
    if (!sample.censored(k)) {
      smallest_solved = std::min(smallest_solved, sample.length(k));
    } else {
      ++s.censored;
    }
  }
  // The quantiles q where S falls to 1 - q, and the median's interval.
  QuantileCrossing q1{1 - 0.25}, median{1 - 0.5}, q3{1 - 0.75}, p90{1 - 0.9};
  MedianEnds median_ends;
  const double largest = walk_product_limit(sample, Ends::observed, [&](const SurvivalStep& step) {
    for (QuantileCrossing* c : {&q1, &median, &q3, &p90}) c->add(step.survival, step.time);
    median_ends.add(step);
  });
  s.min = std::isfinite(smallest_solved) ? Statistic{smallest_solved, false}
                                         : Statistic{sample.length(0), true};
  s.max = {sample.length(n - 1), s.censored > 0};
  s.q1 = q1.result(largest);
  s.median = median.result(largest);
  s.q3 = q3.result(largest);
  s.p90 = p90.result(largest);
  s.mean = {sum / static_cast<double>(n), s.censored > 0};
  s.has_median_interval = n - s.censored >= 2;
  if (s.has_median_interval) s.median_ci = median_ends.result(largest);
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
