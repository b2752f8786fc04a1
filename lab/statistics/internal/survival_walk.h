// The product-limit estimate walked step by step over a sorted sample,
// without keeping its steps, and its quantiles read as the steps come: a
// summary of a large sample holds no more than the sample.
#pragma once

#include <cstddef>

#include "lab/statistics/statistics.h"

namespace ga_ik::lab::internal {

// f(lengths) on the sample's lengths as they are held, for the loops that
// read them most.
template <class F>
void with_lengths(const SortedSample& sample, F f) {
  if (sample.whole.empty())
    f(sample.lengths);
  else
    f(sample.whole);
}

// How a walk reads the runs' ends: as they are; every run solved (the
// least a censored run's length can be); or every censored run never
// solving (the most).
enum class Ends { observed, all_solved, censored_never };

// Calls step(const SurvivalStep&) at each distinct solved value, in
// ascending order, and returns the largest value of the sample (0: none).
template <class Step>
double walk_product_limit(const SortedSample& sample, Ends ends, Step step) {
  const std::size_t n = sample.size();
  double s = 1.0, greenwood = 0.0, largest = 0.0;
  std::size_t at_risk = n;
  for (std::size_t i = 0; i < n;) {
    const double t = sample.length(i);
    std::size_t events = 0, leaving = 0;
    for (; i < n && sample.length(i) == t; ++i) {
      const bool censored = ends != Ends::all_solved && sample.censored(i);
      // A run that can never solve is still at risk after its last value.
      const bool never =
          ends == Ends::censored_never ? censored : ends == Ends::observed && sample.never(i);
      events += censored ? 0 : 1;
      leaving += never ? 0 : 1;
    }
    largest = t;
    if (events > 0) {
      const double r = static_cast<double>(at_risk), d = static_cast<double>(events);
      s *= 1 - d / r;
      greenwood += r > d ? d / (r * (r - d)) : 0.0;
      step(SurvivalStep{t, s, greenwood});
    }
    at_risk -= leaving;
  }
  return largest;
}

// Where a curve over the steps first falls to p, fed the steps in order
// (the curve's value at each and its time); see survival_quantile.
struct QuantileCrossing {
  double p;
  bool found = false, flat = false;
  double time = 0;

  void add(double curve, double t);
  Statistic result(double largest) const;
};

// The median's 95% interval fed the steps in order: where the upper and
// the lower curve of the log-log interval fall to 1/2 (median_interval).
struct MedianEnds {
  QuantileCrossing low{0.5}, high{0.5};

  void add(const SurvivalStep& step);
  Interval result(double largest) const;
};

}  // namespace ga_ik::lab::internal
