// The product-limit estimate of run lengths and what is read from it: its
// quantiles, the median's interval, and the quantiles a run-dependent
// budget leaves.
#include <algorithm>
#include <cmath>
#include <utility>

#include "lab/statistics/internal/resampling.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// Values of S closer than this are equal: a product of ratios of counts
// rounds where the ratio itself would not.
constexpr double kTolerance = 1e-9;

// The index of the first step whose S has fallen to p, from curve(step).
template <class Curve>
Statistic curve_quantile(const Survival& survival, double p, Curve curve) {
  for (std::size_t i = 0; i < survival.steps.size(); ++i) {
    const double s = curve(survival.steps[i]);
    if (s > p + kTolerance) continue;
    const double t = survival.steps[i].time;
    if (std::abs(s - p) <= kTolerance) {
      // Flat at exactly p: the midpoint to the next solved value, as R's
      // survival takes it. Where none was seen the curve is flat past every
      // value observed, and the next one lies beyond: the midpoint is only
      // bounded, by the one to the largest value observed.
      if (i + 1 < survival.steps.size()) return {(t + survival.steps[i + 1].time) / 2, false};
      return {(t + std::max(t, survival.largest)) / 2, true};
    }
    return {t, false};
  }
  return {survival.largest, true};
}

}  // namespace

Survival product_limit(std::vector<Observation> sorted) {
  // At equal values the solved runs come first: a run unsolved at t was
  // still at risk when the others were solved at t.
  std::sort(sorted.begin(), sorted.end(), [](const Observation& a, const Observation& b) {
    return a.value < b.value || (a.value == b.value && !a.censored && b.censored);
  });
  Survival survival;
  survival.count = sorted.size();
  std::size_t solved_values = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    solved_values += !sorted[i].censored && (i == 0 || sorted[i - 1].value != sorted[i].value);
  survival.steps.reserve(solved_values);
  double s = 1.0, greenwood = 0.0;
  std::size_t at_risk = sorted.size();
  for (std::size_t i = 0; i < sorted.size();) {
    const double t = sorted[i].value;
    std::size_t events = 0, leaving = 0;
    while (i < sorted.size() && sorted[i].value == t) {
      if (!sorted[i].censored) ++events;
      // A run that can never solve is still at risk after its last value.
      if (!sorted[i].never) ++leaving;
      ++i;
    }
    survival.largest = t;
    if (events > 0) {
      const double n = static_cast<double>(at_risk), d = static_cast<double>(events);
      s *= 1 - d / n;
      greenwood += n > d ? d / (n * (n - d)) : 0.0;
      survival.steps.push_back({t, s, greenwood});
    }
    at_risk -= leaving;
  }
  return survival;
}

Statistic survival_quantile(const Survival& survival, double q) {
  return curve_quantile(survival, 1 - q, [](const SurvivalStep& step) { return step.survival; });
}

std::vector<Statistic> quantiles_under_dependent_censoring(const std::vector<Observation>& sample,
                                                           std::initializer_list<double> qs) {
  // The two curves one after the other, each sorting its own copy: a
  // sample may be large.
  std::vector<Statistic> lows;
  {
    std::vector<Observation> bound(sample.size());
    for (std::size_t i = 0; i < bound.size(); ++i) bound[i] = {sample[i].value, false};
    const Survival least = product_limit(std::move(bound));
    for (const double q : qs) lows.push_back(survival_quantile(least, q));
  }
  std::vector<Observation> bound(sample.size());
  for (std::size_t i = 0; i < bound.size(); ++i)
    bound[i] = {sample[i].value, sample[i].censored, sample[i].censored};
  const Survival most = product_limit(std::move(bound));
  std::vector<Statistic> quantiles;
  for (std::size_t i = 0; const double q : qs) {
    const Statistic low = lows[i++], high = survival_quantile(most, q);
    if (high.censored)
      quantiles.push_back({low.value, true});
    else if (high.value == low.value)
      quantiles.push_back(low);
    else
      quantiles.push_back({low.value, false, true, high.value});
  }
  return quantiles;
}

Interval median_interval(const Survival& survival) {
  // The log-log interval of S: S^exp(+-z se), se = sqrt(greenwood) / |ln S|.
  auto bound = [](const SurvivalStep& step, double sign) {
    // Where S is 0 the log-log interval is undefined and reaches nothing.
    if (step.survival <= 0) return HUGE_VAL;
    if (step.survival >= 1) return step.survival;
    const double se = std::sqrt(step.greenwood) / std::abs(std::log(step.survival));
    return std::pow(step.survival, std::exp(sign * z95() * se));
  };
  // The lower curve (exponent above 1) falls to 1/2 first.
  return {curve_quantile(survival, 0.5, [&](const SurvivalStep& s) { return bound(s, 1); }),
          curve_quantile(survival, 0.5, [&](const SurvivalStep& s) { return bound(s, -1); })};
}

}  // namespace ga_ik::lab
