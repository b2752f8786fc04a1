// Two searches on the same seeds compared pair by pair: the per-seed
// comparison, the probability of superiority, paired means, Holm's
// adjustment, McNemar's and the stratified log-rank tests, and the seeds a
// ratio needs.
#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "lab/statistics/internal/resampling.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// Twice the average ranks, 1-based, ties sharing the mean of their ranks:
// whole numbers, in 32 bits where the ranks would take 64.
std::vector<std::uint32_t> twice_ranks(const std::vector<double>& values) {
  assert(values.size() < (std::uint64_t{1} << 31));
  std::vector<std::uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t i, std::uint32_t j) { return values[i] < values[j]; });
  std::vector<std::uint32_t> rank(values.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    const auto shared = static_cast<std::uint32_t>(i + j + 2);
    for (std::size_t k = i; k <= j; ++k) rank[order[k]] = shared;
    i = j + 1;
  }
  return rank;
}

// Twice the ranks of n values, value(i) the i-th.
template <class Value>
std::vector<std::uint32_t> twice_ranks(std::size_t n, Value value) {
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = value(i);
  return twice_ranks(values);
}

// Pearson's correlation of x and y given as twice their values.
double pearson(const std::vector<std::uint32_t>& twice_x,
               const std::vector<std::uint32_t>& twice_y) {
  const double n = static_cast<double>(twice_x.size());
  const auto x = [&](std::size_t i) { return static_cast<double>(twice_x[i]) / 2; };
  const auto y = [&](std::size_t i) { return static_cast<double>(twice_y[i]) / 2; };
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < twice_x.size(); ++i) sx += x(i);
  for (std::size_t i = 0; i < twice_y.size(); ++i) sy += y(i);
  const double mx = sx / n, my = sy / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < twice_x.size(); ++i) {
    sxy += (x(i) - mx) * (y(i) - my);
    sxx += (x(i) - mx) * (x(i) - mx);
    syy += (y(i) - my) * (y(i) - my);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

// The two-sided p-value of the Wilcoxon signed-rank statistic of the
// differences, by the normal approximation with the tie correction.
// The ranks are halves of whole numbers and their sums stay below 2^53:
// summed in order of magnitude, they sum to what they would in any other.
double wilcoxon(std::vector<double> nonzero) {
  if (nonzero.empty()) return 1.0;
  std::sort(nonzero.begin(), nonzero.end(),
            [](double a, double b) { return std::abs(a) < std::abs(b); });
  double plus = 0.0, ties = 0.0;
  for (std::size_t i = 0; i < nonzero.size();) {
    std::size_t j = i;
    while (j < nonzero.size() && std::abs(nonzero[j]) == std::abs(nonzero[i])) ++j;
    const double shared = (static_cast<double>(i) + static_cast<double>(j - 1)) / 2 + 1;
    for (std::size_t k = i; k < j; ++k)
      if (nonzero[k] > 0) plus += shared;
    const double t = static_cast<double>(j - i);
    ties += t * t * t - t;
    i = j;
  }
  const double n = static_cast<double>(nonzero.size());
  const double mean = n * (n + 1) / 4;
  const double variance = n * (n + 1) * (2 * n + 1) / 24 - ties / 48;
  if (variance <= 0) return 1.0;
  const double z = (plus - mean) / std::sqrt(variance);
  return 2 * boost::math::cdf(boost::math::complement(boost::math::normal(), std::abs(z)));
}

// mean_difference of n values, value(i) the i-th.
template <class Value>
MeanDifference mean_difference_of(std::size_t n, Value value) {
  if (n == 0) return {};
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += value(i);
  const double mean = sum / static_cast<double>(n);
  if (n < 2) return {mean, mean, mean};
  double squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) squares += (value(i) - mean) * (value(i) - mean);
  const double spread = std::sqrt(squares / static_cast<double>(n - 1));
  const double t =
      boost::math::quantile(boost::math::students_t(static_cast<double>(n - 1)), 0.975);
  const double half = t * spread / std::sqrt(static_cast<double>(n));
  return {mean, mean - half, mean + half, spread};
}

// Which of two runs cut at one budget took longer, y against x: -1 when y
// is shorter, 1 when it is longer, 0 when neither is. At equal values a
// solved run is the shorter: the other was still unsolved there.
int order_of(const Observation& x, const Observation& y) {
  if (y.value != x.value) return y.value < x.value ? -1 : 1;
  if (x.censored == y.censored) return 0;
  return y.censored ? 1 : -1;
}

// The middle of sorted values, the mean of the two middle ones for an even
// count; infinite where one of those is. REQUIRES: values is not empty.
double middle_of(const std::vector<double>& values) {
  const std::size_t n = values.size(), m = n / 2;
  if (n % 2 == 1) return values[m];
  return std::isinf(values[m]) ? values[m] : (values[m - 1] + values[m]) / 2;
}

// Where the shares solved by each of two samples of n pairs last change
// order, walked up together: a crossing counts where each side led by at
// least a twentieth of the runs (two at least), so that the noise of a few
// runs at the start is not one. NaN where they never cross so.
struct Crossing {
  double at = std::numeric_limits<double>::quiet_NaN();
  bool b_ahead_first = false;
};

Crossing crossing_of(const SampleView& a, const SampleView& b, std::size_t n) {
  // Each side's solved values in order, walked up together.
  const auto solved_values = [n](const SampleView& side) {
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i)
      if (const Observation o = side.at(i); !o.censored) values.push_back(o.value);
    std::sort(values.begin(), values.end());
    return values;
  };
  const std::vector<double> by_a = solved_values(a), by_b = solved_values(b);
  const long lead = std::max<long>(2, static_cast<long>(std::ceil(0.05 * static_cast<double>(n))));
  long ahead = 0, largest = 0, smallest = 0;  // b's solved less a's
  Crossing crossing;
  double changed = crossing.at;
  int last_sign = 0, first_lead = 0;
  for (std::size_t i = 0, j = 0; i < by_a.size() || j < by_b.size();) {
    const double at =
        j == by_b.size() || (i < by_a.size() && by_a[i] < by_b[j]) ? by_a[i] : by_b[j];
    for (; i < by_a.size() && by_a[i] == at; ++i) --ahead;
    for (; j < by_b.size() && by_b[j] == at; ++j) ++ahead;
    const int sign = ahead > 0 ? 1 : ahead < 0 ? -1 : 0;
    if (sign != 0 && sign != last_sign) {
      changed = at;
      last_sign = sign;
    }
    if (ahead >= lead && ahead > largest) {
      largest = ahead;
      if (first_lead == 0) first_lead = 1;
      if (first_lead == -1 && std::isnan(crossing.at)) crossing.at = changed;
    }
    if (-ahead >= lead && ahead < smallest) {
      smallest = ahead;
      if (first_lead == 0) first_lead = -1;
      if (first_lead == 1 && std::isnan(crossing.at)) crossing.at = changed;
    }
  }
  crossing.b_ahead_first = first_lead == 1;
  return crossing;
}

}  // namespace

SampleView view_of(const std::vector<Observation>& sample) {
  return {sample.size(), [&sample](std::size_t i) { return sample[i]; }};
}

Paired compare_paired(const SampleView& a, const SampleView& b) {
  Paired p;
  const std::size_t n = std::min(a.size, b.size);
  if (n == 0) return p;
  // Each statistic in a walk of its own over the pairs, so that no more
  // than two of its values a pair are held at once.
  double sum_a = 0, sum_b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Observation x = a.at(i), y = b.at(i);
    const int order = order_of(x, y);
    (order > 0 ? p.longer : order < 0 ? p.shorter : p.tied) += 1;
    p.censored_ties += x.censored && y.censored ? 1 : 0;
    sum_a += x.value;
    sum_b += y.value;
  }
  const auto ratio = [&](std::size_t i) { return b.at(i).value / a.at(i).value; };
  const auto sorted = [n](auto value) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = value(i);
    std::sort(values.begin(), values.end());
    return values;
  };
  p.median_ratio = middle_of(sorted(ratio));
  // A censored run's length lies anywhere above its value: a's makes the
  // ratio smaller, b's greater.
  const std::size_t l = median_interval_rank(n);
  p.has_median_interval = l > 0;
  {
    const std::vector<double> least =
        sorted([&](std::size_t i) { return a.at(i).censored ? 0.0 : ratio(i); });
    p.median_least = middle_of(least);
    if (l > 0) p.median_low = least[l - 1];
  }
  {
    const std::vector<double> most =
        sorted([&](std::size_t i) { return b.at(i).censored ? HUGE_VAL : ratio(i); });
    p.median_most = middle_of(most);
    if (l > 0) p.median_high = most[n - l];
  }
  const auto log_ratio_at = [&](std::size_t i) { return std::log(ratio(i)); };
  const MeanDifference log_ratio = mean_difference_of(n, log_ratio_at);
  p.geometric_ratio = std::exp(log_ratio.mean);
  p.geometric_low = std::exp(log_ratio.low);
  p.geometric_high = std::exp(log_ratio.high);
  {
    std::vector<double> solved_logs;
    for (std::size_t i = 0; i < n; ++i)
      if (!a.at(i).censored && !b.at(i).censored) solved_logs.push_back(log_ratio_at(i));
    p.solved_pairs = solved_logs.size();
    p.log_spread = mean_difference(solved_logs).spread;
  }
  {
    std::vector<double> nonzero;
    for (std::size_t i = 0; i < n; ++i)
      if (const double d = log_ratio_at(i); d != 0) nonzero.push_back(d);
    p.wilcoxon_p = wilcoxon(std::move(nonzero));
  }
  {
    const std::vector<std::uint32_t> x =
        twice_ranks(n, [&](std::size_t i) { return a.at(i).value; });
    p.spearman = pearson(x, twice_ranks(n, [&](std::size_t i) { return b.at(i).value; }));
  }
  // Every run cut at B: its value is min(T, B), so the restricted mean is
  // the values' mean.
  const MeanDifference difference =
      mean_difference_of(n, [&](std::size_t i) { return b.at(i).value - a.at(i).value; });
  p.restricted_a = sum_a / static_cast<double>(n);
  p.restricted_b = sum_b / static_cast<double>(n);
  p.restricted_difference = difference.mean;
  p.restricted_low = difference.low;
  p.restricted_high = difference.high;
  const Crossing crossing = crossing_of(a, b, n);
  p.crossing = crossing.at;
  p.b_ahead_first = crossing.b_ahead_first;
  return p;
}

Paired compare_paired(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  return compare_paired(view_of(a), view_of(b));
}

Superiority shorter_share(const SampleView& a, const SampleView& b) {
  const std::size_t n = std::min(a.size, b.size);
  if (n == 0) return {0.5, 0.0, 1.0};
  // Twice the score of a pair: 2 shorter, 1 tied, 0 longer.
  std::vector<unsigned> score(n);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    score[i] = static_cast<unsigned>(1 - order_of(a.at(i), b.at(i)));
    total += score[i];
  }
  const double pairs = static_cast<double>(n);
  const MeanInterval band = percentile_interval_of_sums(score, 2 * pairs);
  return {static_cast<double>(total) / (2 * pairs), band.low, band.high};
}

Superiority shorter_share(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  return shorter_share(view_of(a), view_of(b));
}

MeanDifference mean_difference(const std::vector<double>& differences) {
  return mean_difference_of(differences.size(), [&](std::size_t i) { return differences[i]; });
}

std::vector<double> holm(const std::vector<double>& p) {
  const std::size_t m = p.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return p[i] < p[j]; });
  std::vector<double> adjusted(m);
  double running = 0;
  for (std::size_t k = 0; k < m; ++k) {
    running = std::max(running, std::min(1.0, static_cast<double>(m - k) * p[order[k]]));
    adjusted[order[k]] = running;
  }
  return adjusted;
}

std::size_t median_interval_rank(std::size_t n) {
  if (n < 6) return 0;
  // The largest l with P(B <= l - 1) <= 0.025.
  const boost::math::binomial_distribution<double> law(static_cast<double>(n), 0.5);
  std::size_t l = 0;
  while (l + 1 <= n && boost::math::cdf(law, static_cast<double>(l)) <= 0.025) ++l;
  return l;
}

Fit mcnemar(std::size_t only_first, std::size_t only_second) {
  const double b = static_cast<double>(only_first), c = static_cast<double>(only_second);
  // The correction only where the two counts differ, as R makes it.
  if (b == c) return {0.0, 1.0};
  const double statistic = (std::abs(b - c) - 1) * (std::abs(b - c) - 1) / (b + c);
  return {statistic,
          boost::math::cdf(boost::math::complement(boost::math::chi_squared(1), statistic))};
}

Fit logrank_by_seed(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  return logrank_by_seed(view_of(a), view_of(b));
}

Fit logrank_by_seed(const SampleView& a, const SampleView& b) {
  // Seeds where b solved first, and where a did.
  double b_first = 0, a_first = 0;
  // A run that can never solve is at risk for ever.
  const auto length = [](const Observation& o) { return o.never ? HUGE_VAL : o.value; };
  for (std::size_t i = 0; i < a.size && i < b.size; ++i) {
    const Observation x = a.at(i), y = b.at(i);
    const double u = length(x), v = length(y);
    const bool y_first = !y.censored && (v < u || (v == u && x.censored));
    const bool x_first = !x.censored && (u < v || (u == v && y.censored));
    b_first += y_first ? 1 : 0;
    a_first += x_first ? 1 : 0;
  }
  if (a_first + b_first == 0) return {0.0, 1.0};
  const double statistic = (b_first - a_first) * (b_first - a_first) / (a_first + b_first);
  return {statistic,
          boost::math::cdf(boost::math::complement(boost::math::chi_squared(1), statistic))};
}

double seeds_for_ratio(double spread, double ratio, double power) {
  if (!(spread > 0) || !std::isfinite(spread)) return HUGE_VAL;
  const double delta = std::abs(std::log(ratio));
  // The power of the paired test with n seeds: the chance the noncentral t
  // passes the two-sided 5% point (the far tail, as R's strict = FALSE).
  const auto power_at = [&](double n) {
    const boost::math::students_t central(n - 1);
    const double point = boost::math::quantile(boost::math::complement(central, 0.025));
    const boost::math::non_central_t shifted(n - 1, std::sqrt(n) * delta / spread);
    return boost::math::cdf(boost::math::complement(shifted, point));
  };
  double low = 2, high = 4;
  while (power_at(high) < power) {
    low = high;
    high *= 2;
    if (high > 1e12) return HUGE_VAL;
  }
  for (int i = 0; i < 200 && high - low > 1e-7; ++i) {
    const double middle = (low + high) / 2;
    (power_at(middle) < power ? low : high) = middle;
  }
  return std::ceil(high);
}

}  // namespace ga_ik::lab
