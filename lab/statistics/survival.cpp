// The product-limit estimate of run lengths and what is read from it: its
// quantiles, the median's interval, and the quantiles a run-dependent
// budget leaves; and the sorted sample they are read from.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "lab/statistics/internal/resampling.h"
#include "lab/statistics/internal/survival_walk.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// Values of S closer than this are equal: a product of ratios of counts
// rounds where the ratio itself would not.
constexpr double kTolerance = 1e-9;

// Whether a length is a whole number that 32 bits hold.
bool fits_whole(double v) {
  return v == std::floor(v) && v >= INT32_MIN && v <= INT32_MAX && !(v == 0 && std::signbit(v));
}

// Lays a sample's lengths and ends out in ascending order, and its places.
void sort_in_place(SortedSample& sample) {
  const std::size_t n = sample.size();
  assert(n < (std::uint64_t{1} << 32));
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::vector<bool> done(n);
  const auto lay_out = [&](auto& lengths) {
    // At equal values the solved runs first: a run unsolved at t was still
    // at risk when the others were solved at t.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return lengths[a] < lengths[b] ||
             (lengths[a] == lengths[b] && !sample.censored(a) && sample.censored(b));
    });
    // Each run to its place, one cycle of the order at a time.
    for (std::size_t start = 0; start < n; ++start) {
      if (done[start]) continue;
      const auto length = lengths[start];
      const std::uint8_t end = sample.ends[start];
      for (std::size_t k = start;;) {
        done[k] = true;
        const std::size_t from = order[k];
        if (from == start) {
          lengths[k] = length;
          sample.ends[k] = end;
          break;
        }
        lengths[k] = lengths[from];
        sample.ends[k] = sample.ends[from];
        k = from;
      }
    }
  };
  if (sample.whole.empty())
    lay_out(sample.lengths);
  else
    lay_out(sample.whole);
  // The order inverted where it lies: where each run went.
  std::fill(done.begin(), done.end(), false);
  for (std::size_t start = 0; start < n; ++start) {
    if (done[start]) continue;
    std::uint32_t k = static_cast<std::uint32_t>(start), next = order[start];
    while (next != start) {
      const std::uint32_t after = order[next];
      order[next] = k;
      done[next] = true;
      k = next;
      next = after;
    }
    order[start] = k;
    done[start] = true;
  }
  sample.place = std::move(order);
}

}  // namespace

SortedSample sorted_sample(std::size_t n, const std::function<Observation(std::size_t)>& observe) {
  SortedSample sample;
  bool whole = true;
  for (std::size_t i = 0; i < n && whole; ++i) whole = fits_whole(observe(i).value);
  if (whole)
    sample.whole.reserve(n);
  else
    sample.lengths.reserve(n);
  sample.ends.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Observation o = observe(i);
    if (whole)
      sample.whole.push_back(static_cast<std::int32_t>(o.value));
    else
      sample.lengths.push_back(o.value);
    sample.ends.push_back(static_cast<std::uint8_t>((o.censored ? SortedSample::kCensored : 0) |
                                                    (o.never ? SortedSample::kNever : 0)));
  }
  sort_in_place(sample);
  return sample;
}

namespace internal {

void QuantileCrossing::add(double curve, double t) {
  if (found) return;
  if (flat) {
    // Flat at exactly p: the midpoint to the next solved value, as R's
    // survival takes it.
    time = (time + t) / 2;
    found = true;
  } else if (!(curve > p + kTolerance)) {
    time = t;
    flat = std::abs(curve - p) <= kTolerance;
    found = !flat;
  }
}

Statistic QuantileCrossing::result(double largest) const {
  if (found) return {time, false};
  // Flat at p past the last solved value: the next one lies beyond every
  // value observed, and the midpoint is only bounded, by the one to the
  // largest.
  if (flat) return {(time + std::max(time, largest)) / 2, true};
  return {largest, true};
}

// The log-log interval's curve at a step, S^exp(+-z se): the lower one
// with sign +1.
double median_bound(const SurvivalStep& step, double sign) {
  // Where S is 0 the log-log interval is undefined and reaches nothing.
  if (step.survival <= 0) return HUGE_VAL;
  if (step.survival >= 1) return step.survival;
  const double se = std::sqrt(step.greenwood) / std::abs(std::log(step.survival));
  return std::pow(step.survival, std::exp(sign * z95() * se));
}

void MedianEnds::add(const SurvivalStep& step) {
  // The lower curve (exponent above 1) falls to 1/2 first.
  low.add(median_bound(step, 1), step.time);
  high.add(median_bound(step, -1), step.time);
}

Interval MedianEnds::result(double largest) const {
  return {low.result(largest), high.result(largest)};
}

}  // namespace internal

SortedSample sorted_sample(const std::vector<Observation>& sample) {
  return sorted_sample(sample.size(), [&](std::size_t i) { return sample[i]; });
}

Survival product_limit(const std::vector<Observation>& sample) {
  Survival survival;
  survival.count = sample.size();
  survival.largest =
      walk_product_limit(sorted_sample(sample), Ends::observed,
                         [&](const SurvivalStep& step) { survival.steps.push_back(step); });
  return survival;
}

Statistic survival_quantile(const Survival& survival, double q) {
  QuantileCrossing crossing{1 - q};
  for (const SurvivalStep& step : survival.steps) crossing.add(step.survival, step.time);
  return crossing.result(survival.largest);
}

std::vector<Statistic> quantiles_under_dependent_censoring(const SortedSample& sample,
                                                           std::initializer_list<double> qs) {
  // The quantiles of both curves from one walk of each; both walks end at
  // the largest value.
  double largest = 0;
  const auto crossings = [&](Ends ends) {
    std::vector<QuantileCrossing> at;
    for (const double q : qs) at.push_back({1 - q});
    largest = walk_product_limit(sample, ends, [&](const SurvivalStep& step) {
      for (QuantileCrossing& c : at) c.add(step.survival, step.time);
    });
    return at;
  };
  const std::vector<QuantileCrossing> least = crossings(Ends::all_solved),
                                      most = crossings(Ends::censored_never);
  std::vector<Statistic> quantiles;
  for (std::size_t i = 0; i < least.size(); ++i) {
    const Statistic low = least[i].result(largest), high = most[i].result(largest);
    if (high.censored)
      quantiles.push_back({low.value, true});
    else if (high.value == low.value)
      quantiles.push_back(low);
    else
      quantiles.push_back({low.value, false, true, high.value});
  }
  return quantiles;
}

std::vector<Statistic> quantiles_under_dependent_censoring(const std::vector<Observation>& sample,
                                                           std::initializer_list<double> qs) {
  return quantiles_under_dependent_censoring(sorted_sample(sample), qs);
}

Interval median_interval(const Survival& survival) {
  MedianEnds ends;
  for (const SurvivalStep& step : survival.steps) ends.add(step);
  return ends.result(survival.largest);
}

}  // namespace ga_ik::lab
