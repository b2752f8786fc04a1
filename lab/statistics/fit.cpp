// Tests of a sample against a law: Kolmogorov-Smirnov's p-value, the
// chi-square of equally likely counts, and the DKW band's half-width.
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/kolmogorov_smirnov.hpp>
#include <cmath>
#include <numeric>

#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

// Each result pairs a statistic with the chance, under its law, of one at least as large; samples
// too small to test give p = 1, and an empty one the widest band, 1.
Fit kolmogorov_smirnov_p(double distance, std::size_t n) {
  if (n == 0) return {distance, 1.0};
  const boost::math::kolmogorov_smirnov_distribution<double> law(static_cast<double>(n));
  return {distance, boost::math::cdf(boost::math::complement(law, distance))};
}

Fit chi_square_uniform(const std::vector<std::size_t>& counts) {
  const double total =
      static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::size_t{0}));
  // Past here expected is above zero and the law has at least one degree of freedom.
  if (counts.size() < 2 || total == 0) return {0.0, 1.0};
  const double expected = total / static_cast<double>(counts.size());
  double statistic = 0.0;
  for (const std::size_t c : counts)
    statistic +=
        (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
  // The counts must add up to total, which takes one degree: {10, 20} expects 15 each, giving
  // 50/15 = 3.33 on 1 degree, p about 0.068.
  const boost::math::chi_squared law(static_cast<double>(counts.size() - 1));
  return {statistic, boost::math::cdf(boost::math::complement(law, statistic))};
}

double dkw_half_width(std::size_t n) {
  // For a 95% band: n = 100 gives sqrt(3.689 / 200), about 0.136, and four times the runs halve
  // it.
  return n > 0 ? std::sqrt(std::log(2 / 0.05) / (2 * static_cast<double>(n))) : 1.0;
}

}  // namespace ga_ik::lab
