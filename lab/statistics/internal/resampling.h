// What the estimators outside the bootstrap's own file take from it: the
// normal law's 95% point, and the percentile interval of resampled sums.
#pragma once

#include <vector>

#include "lab/statistics/statistics.h"

namespace ga_ik::lab::internal {

// 1.959964...: the two-sided 95% point of the normal law.
double z95();

// The 95% percentile interval, over the bootstrap's resamples of the
// values (on its own seeded generator), of a resample's sum over divisor.
MeanInterval percentile_interval_of_sums(const std::vector<unsigned>& values, double divisor);

}  // namespace ga_ik::lab::internal
