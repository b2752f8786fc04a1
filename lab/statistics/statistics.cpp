#include "lab/statistics/statistics.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/kolmogorov_smirnov.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>

namespace ga_ik::lab {

namespace {

// 1.959964...: the two-sided 95% point of the normal law.
double z95() {
  static const double z = boost::math::quantile(boost::math::normal(), 0.975);
  return z;
}

// Values of S closer than this are equal: a product of ratios of counts
// rounds where the ratio itself would not.
constexpr double kTolerance = 1e-9;

// The bootstrap's generator and how many resamples it draws: as many as
// keep the whole below some tens of millions of draws, from 200 to 20,000.
// A fixed seed makes the same sample give the same interval.
constexpr std::uint64_t kBootstrapSeed = 20261222;
std::size_t resamples_for(std::size_t n) {
  return std::clamp<std::size_t>(20000000 / std::max<std::size_t>(n, 1), 200, 20000);
}

// A sample's size for Picker: a sample holds fewer than 2^32 values, as a
// command makes at most max_runs() runs.
std::uint32_t pick_range(std::size_t size) {
  assert(size < (std::uint64_t{1} << 32));
  return static_cast<std::uint32_t>(size);
}

// The bootstrap's indices, from 0 to n - 1, each as likely: 32 random bits
// times n, rejecting the few products that would favour some indices
// (Lemire, 2019). Each of the generator's 64-bit values gives two sets of
// 32 bits, high half first. Written out because each standard library's
// uniform_int_distribution draws its own way, and the browser build's
// intervals must be the native build's.
class Picker {
 public:
  explicit Picker(std::size_t n) : engine_(kBootstrapSeed), n_(pick_range(n)) {}
  std::size_t operator()() {
    std::uint64_t product = std::uint64_t{bits()} * n_;
    if (static_cast<std::uint32_t>(product) < n_) {
      const std::uint32_t threshold = (0u - n_) % n_;  // 2^32 mod n
      while (static_cast<std::uint32_t>(product) < threshold) product = std::uint64_t{bits()} * n_;
    }
    return static_cast<std::size_t>(product >> 32);
  }

 private:
  std::uint32_t bits() {
    if (spare_) {
      spare_ = false;
      return static_cast<std::uint32_t>(value_);
    }
    value_ = engine_();
    spare_ = true;
    return static_cast<std::uint32_t>(value_ >> 32);
  }
  std::mt19937_64 engine_;
  std::uint32_t n_;
  std::uint64_t value_ = 0;
  bool spare_ = false;
};

// How far the value at index k of b sorted resampled values would move
// from one set of resamples to another: the standard error of a quantile
// q of b draws, sqrt(q (1 - q) / b) over the density there, the density
// read from the values a hundredth of b either side (Maritz and Jarrett).
double resampling_error(const std::vector<double>& sorted, std::size_t k) {
  const std::size_t b = sorted.size(), m = std::max<std::size_t>(1, b / 100);
  const std::size_t low = k >= m ? k - m : 0, high = std::min(b - 1, k + m);
  if (high == low) return 0.0;
  const double q = (static_cast<double>(k) + 0.5) / static_cast<double>(b);
  const double spread = sorted[high] - sorted[low];
  const double error =
      std::sqrt(q * (1 - q) * static_cast<double>(b)) * spread / static_cast<double>(high - low);
  return std::isfinite(error) ? error : HUGE_VAL;
}

// A sample of signed values (signed_sample's) back as observations.
std::vector<Observation> observations_of(const std::vector<double>& values) {
  std::vector<Observation> sample;
  sample.reserve(values.size());
  for (const double v : values) sample.push_back({std::abs(v), v < 0});
  return sample;
}

}  // namespace

// Half the memory of the observations, for the resamples' random reads.
std::vector<double> signed_sample(const std::vector<Observation>& sample) {
  std::vector<double> values;
  values.reserve(sample.size());
  for (const Observation& o : sample) {
    assert(o.value > 0);
    values.push_back(o.censored ? -o.value : o.value);
  }
  return values;
}

std::optional<std::vector<std::int32_t>> narrow_signed_sample(
    const std::vector<Observation>& sample) {
  std::vector<std::int32_t> values;
  values.reserve(sample.size());
  double largest = 0;
  for (const Observation& o : sample) {
    if (!(o.value <= INT32_MAX) || o.value != std::floor(o.value)) return std::nullopt;
    largest = std::max(largest, o.value);
    const auto v = static_cast<std::int32_t>(o.value);
    values.push_back(o.censored ? -v : v);
  }
  // A resample may draw the largest every time.
  if (largest * static_cast<double>(sample.size()) > kExactSum) return std::nullopt;
  return values;
}

namespace {

// The 2.5% and 97.5% points of a statistic's values over the resamples,
// with their resampling errors.
MeanInterval percentile_ends(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  const double b = static_cast<double>(values.size());
  const auto low = static_cast<std::size_t>(std::floor(0.025 * (b - 1) + 0.5));
  const auto high = static_cast<std::size_t>(std::floor(0.975 * (b - 1) + 0.5));
  return {values[low], values[high], resampling_error(values, low), resampling_error(values, high)};
}

// The 95% percentile interval of a statistic over the bootstrap's
// resamples of n items drawn with replacement: statistic(draw) gives one
// resample's value, taking its n items' indices one by one from draw().
template <class Statistic>
MeanInterval percentile_interval(std::size_t n, Statistic statistic) {
  Picker draw(n);
  std::vector<double> values(resamples_for(n));
  for (double& value : values) value = statistic(draw);
  return percentile_ends(values);
}

// The mean of a resample drawn with replacement.
template <class Value>
double resampled_mean(const std::vector<Value>& values, Picker& draw) {
  double sum = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<double>(values[draw()]);
  return sum / static_cast<double>(values.size());
}

}  // namespace

double mean_acceleration(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return 0.0;
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
  // Efron's sums run over the mean of the jackknife estimates less each
  // one: the means (sum - x_i) / (n - 1) leave that mean by
  // (x_i - mean) / (n - 1), so a value above the mean counts positive.
  double squares = 0.0, cubes = 0.0;
  for (const double x : values) {
    const double d = (x - mean) / static_cast<double>(n - 1);
    squares += d * d;
    cubes += d * d * d;
  }
  return squares > 0 ? cubes / (6 * std::pow(squares, 1.5)) : 0.0;
}

namespace {

// The BCa interval of the mean (Efron, 1987): the percentile interval moved
// by the bias z0 of the resamples and stretched by the acceleration a, from
// the jackknife.
// means: the means of the resamples, in the order drawn.
MeanInterval bca_of(const std::vector<double>& values, std::vector<double> means) {
  const std::size_t n = values.size();
  const double sum = std::accumulate(values.begin(), values.end(), 0.0);
  const double mean = sum / static_cast<double>(n);
  if (n < 2) return {mean, mean};
  std::size_t below = 0;
  for (const double m : means) below += m < mean ? 1 : 0;
  std::sort(means.begin(), means.end());
  if (means.front() == means.back()) return {mean, mean};
  const double b = static_cast<double>(means.size());
  const double share = std::clamp(static_cast<double>(below) / b, 0.5 / b, 1 - 0.5 / b);
  const boost::math::normal normal;
  const double z0 = boost::math::quantile(normal, share);
  const double a = mean_acceleration(values);
  auto at = [&](double z) {
    const double shifted = z0 + (z0 + z) / (1 - a * (z0 + z));
    const double p = boost::math::cdf(normal, shifted);
    return std::min(means.size() - 1, static_cast<std::size_t>(std::floor(p * (b - 1) + 0.5)));
  };
  const std::size_t low = at(-z95()), high = at(z95());
  return {means[low], means[high], resampling_error(means, low), resampling_error(means, high)};
}

MeanInterval bca_mean(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return bca_of(values, {});
  Picker draw(n);
  std::vector<double> means(resamples_for(n));
  for (double& m : means) m = resampled_mean(values, draw);
  return bca_of(values, std::move(means));
}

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

// Average ranks, 1-based, ties sharing the mean of their ranks.
std::vector<double> ranks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return values[i] < values[j]; });
  std::vector<double> rank(values.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    const double shared = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
    for (std::size_t k = i; k <= j; ++k) rank[order[k]] = shared;
    i = j + 1;
  }
  return rank;
}

double pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

// The two-sided p-value of the Wilcoxon signed-rank statistic of the
// differences, by the normal approximation with the tie correction.
double wilcoxon(const std::vector<double>& differences) {
  std::vector<double> nonzero, magnitude;
  for (const double d : differences)
    if (d != 0) nonzero.push_back(d);
  if (nonzero.empty()) return 1.0;
  for (const double d : nonzero) magnitude.push_back(std::abs(d));
  const std::vector<double> rank = ranks(magnitude);
  double plus = 0.0;
  for (std::size_t i = 0; i < nonzero.size(); ++i)
    if (nonzero[i] > 0) plus += rank[i];
  const double n = static_cast<double>(nonzero.size());
  double ties = 0.0;
  std::vector<double> sorted = magnitude;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    const double t = static_cast<double>(j - i);
    ties += t * t * t - t;
    i = j;
  }
  const double mean = n * (n + 1) / 4;
  const double variance = n * (n + 1) * (2 * n + 1) / 24 - ties / 48;
  if (variance <= 0) return 1.0;
  const double z = (plus - mean) / std::sqrt(variance);
  return 2 * boost::math::cdf(boost::math::complement(boost::math::normal(), std::abs(z)));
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

std::size_t median_interval_rank(std::size_t n) {
  if (n < 6) return 0;
  // The largest l with P(B <= l - 1) <= 0.025.
  const boost::math::binomial_distribution<double> law(static_cast<double>(n), 0.5);
  std::size_t l = 0;
  while (l + 1 <= n && boost::math::cdf(law, static_cast<double>(l)) <= 0.025) ++l;
  return l;
}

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

std::optional<MeanInterval> mean_interval(const std::vector<Observation>& sample) {
  std::vector<double> values;
  for (const Observation& o : sample) {
    if (o.censored) return std::nullopt;
    values.push_back(o.value);
  }
  if (values.empty()) return std::nullopt;
  return bca_mean(values);
}

Proportion success_interval(std::size_t successes, std::size_t trials) {
  const double x = static_cast<double>(successes), n = static_cast<double>(trials);
  if (trials == 0) return {0.0, 1.0};
  const double low = successes == 0 ? 0.0 : boost::math::ibeta_inv(x, n - x + 1, 0.025);
  const double high = successes == trials ? 1.0 : boost::math::ibeta_inv(x + 1, n - x, 0.975);
  return {low, high};
}

double expected_evaluations(const std::vector<Observation>& sample) {
  double total = 0.0;
  std::size_t solved = 0;
  for (const Observation& o : sample) {
    total += o.value;
    solved += o.censored ? 0 : 1;
  }
  return solved > 0 ? total / static_cast<double>(solved) : HUGE_VAL;
}

ExpectedTime expected_running_time(const std::vector<Observation>& sample) {
  auto ert = [](double total, std::size_t solved) {
    return solved > 0 ? total / static_cast<double>(solved) : HUGE_VAL;
  };
  ExpectedTime result{expected_evaluations(sample), HUGE_VAL, HUGE_VAL};
  if (sample.size() < 2 || !std::isfinite(result.value)) return result;
  // Every run solved: the expected running time is the mean, and gets the
  // mean's own interval, so that one number has one interval everywhere.
  if (const std::optional<MeanInterval> mean = mean_interval(sample))
    return {result.value, mean->low, mean->high, mean->low_error, mean->high_error};
  const std::vector<double> signed_values = signed_sample(sample);
  const MeanInterval band = percentile_interval(sample.size(), [&](auto& draw) {
    double t = 0.0;
    std::size_t s = 0;
    for (std::size_t i = 0; i < signed_values.size(); ++i) {
      const double v = signed_values[draw()];
      t += std::abs(v);
      s += v > 0 ? 1 : 0;
    }
    return ert(t, s);
  });
  result.low = band.low;
  result.high = band.high;
  result.low_error = band.low_error;
  result.high_error = band.high_error;
  return result;
}

namespace {

// expected_running_times of samples of doubles, or of whole numbers summed
// exactly in 64 bits: the same sums, as a double's stay below 2^53.
template <class Value>
std::vector<ExpectedTime> expected_running_times_of(
    const std::vector<std::vector<Value>>& samples) {
  using Sum = std::conditional_t<std::is_integral_v<Value>, std::int64_t, double>;
  std::vector<ExpectedTime> results;
  const std::size_t n = samples.empty() ? 0 : samples.front().size();
  // Which samples resample, and how: every run solved, the mean's BCa
  // interval; else the percentile interval of the expected running time.
  // Each resample's runs are drawn once, then summed for each sample in
  // turn, so that one sample's values at a time are read at random.
  std::vector<std::size_t> resampled;
  std::vector<char> all_solved;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const std::vector<Value>& v = samples[k];
    Sum total = 0;
    std::size_t solved = 0;
    for (const Value x : v) {
      total += std::abs(x);
      solved += x > 0 ? 1u : 0u;
    }
    results.push_back(
        {solved > 0 ? static_cast<double>(total) / static_cast<double>(solved) : HUGE_VAL, HUGE_VAL,
         HUGE_VAL});
    if (v.size() != n) {  // of another size: resampled alone
      results.back() =
          expected_running_time(observations_of(std::vector<double>(v.begin(), v.end())));
      continue;
    }
    if (n < 2 || solved == 0) continue;
    resampled.push_back(k);
    all_solved.push_back(solved == n);
  }
  const std::size_t width = resampled.size();
  if (width == 0) return results;
  Picker draw(n);
  const std::size_t b = resamples_for(n);
  std::vector<std::vector<double>> statistics(width, std::vector<double>(b));
  std::vector<std::uint32_t> drawn(n);
  for (std::size_t r = 0; r < b; ++r) {
    for (std::uint32_t& i : drawn) i = static_cast<std::uint32_t>(draw());
    for (std::size_t j = 0; j < width; ++j) {
      const std::vector<Value>& v = samples[resampled[j]];
      Sum total = 0;
      std::size_t solved = 0;
      if (all_solved[j]) {
        for (const std::uint32_t i : drawn) total += v[i];
        statistics[j][r] = static_cast<double>(total) / static_cast<double>(n);
      } else {
        for (const std::uint32_t i : drawn) {
          total += std::abs(v[i]);
          solved += v[i] > 0 ? 1u : 0u;
        }
        statistics[j][r] =
            solved > 0 ? static_cast<double>(total) / static_cast<double>(solved) : HUGE_VAL;
      }
    }
  }
  for (std::size_t j = 0; j < width; ++j) {
    ExpectedTime& result = results[resampled[j]];
    const std::vector<Value>& v = samples[resampled[j]];
    const MeanInterval interval =
        all_solved[j] ? bca_of(std::vector<double>(v.begin(), v.end()), std::move(statistics[j]))
                      : percentile_ends(statistics[j]);
    result = {result.value, interval.low, interval.high, interval.low_error, interval.high_error};
  }
  return results;
}

}  // namespace

std::vector<ExpectedTime> expected_running_times(const std::vector<std::vector<double>>& samples) {
  return expected_running_times_of(samples);
}
std::vector<ExpectedTime> expected_running_times(
    const std::vector<std::vector<std::int32_t>>& samples) {
  return expected_running_times_of(samples);
}

RunIntervals run_intervals(const std::vector<Observation>& sample, double cutoff) {
  const std::size_t n = sample.size();
  std::vector<double> values;
  bool all_solved = n > 0;
  for (const Observation& o : sample) {
    all_solved = all_solved && !o.censored;
    values.push_back(o.value);
  }
  RunIntervals intervals{std::nullopt, {HUGE_VAL, HUGE_VAL, HUGE_VAL}, {HUGE_VAL, HUGE_VAL}};
  if (!all_solved) intervals.ert.value = expected_evaluations(sample);
  if (n < 2) {
    if (all_solved) intervals.mean = bca_of(values, {});
    return intervals;
  }
  // Each resample's mean or expected running time, and its expected running
  // time with restarts, from the draws the functions of each take alone.
  const std::vector<double> signed_values = signed_sample(sample);
  Picker draw(n);
  std::vector<double> first(resamples_for(n)), restarted(first.size());
  for (std::size_t b = 0; b < first.size(); ++b) {
    double total = 0.0, spent = 0.0;
    std::size_t solved = 0, within = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = signed_values[draw()], value = std::abs(v);
      total += value;
      solved += v > 0 ? 1 : 0;
      spent += std::min(value, cutoff);
      within += v > 0 && v <= cutoff ? 1 : 0;
    }
    first[b] = all_solved   ? total / static_cast<double>(n)
               : solved > 0 ? total / static_cast<double>(solved)
                            : HUGE_VAL;
    restarted[b] = within > 0 ? spent / static_cast<double>(within) : HUGE_VAL;
  }
  if (all_solved) {
    intervals.mean = bca_of(values, std::move(first));
  } else if (std::isfinite(intervals.ert.value)) {
    const MeanInterval band = percentile_ends(first);
    intervals.ert = {intervals.ert.value, band.low, band.high, band.low_error, band.high_error};
  }
  if (std::isfinite(cutoff)) intervals.restart = percentile_ends(restarted);
  return intervals;
}

std::vector<RestartPoint> restart_curve(const std::vector<Observation>& sample, double cap) {
  // Every value, and the solved ones with repeats, so that P(T <= c)
  // counts every run.
  std::vector<double> all, hits;
  all.reserve(sample.size());
  hits.reserve(sample.size());
  // A cut-off past an unsolved run's length is not known, but one that can
  // never solve is known unsolved within any: an attempt that ends so costs
  // what it made.
  double limit = HUGE_VAL;
  for (const Observation& o : sample) {
    all.push_back(o.value);
    if (!o.censored)
      hits.push_back(o.value);
    else if (!o.never)
      limit = std::min(limit, o.value);
  }
  std::sort(hits.begin(), hits.end());
  std::sort(all.begin(), all.end());
  std::vector<RestartPoint> curve;
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) distinct += i == 0 || hits[i] != hits[i - 1];
  curve.reserve(distinct);
  // E[min(T, c)] sums the values below c and c for the rest, walking up
  // the solved values.
  double below = 0.0;
  std::size_t at = 0, hit = 0;
  while (hit < hits.size()) {
    const double c = hits[hit];
    if (c > limit || c > cap) break;
    while (at < all.size() && all[at] <= c) below += all[at++];
    while (hit < hits.size() && hits[hit] <= c) ++hit;
    const double spent = below + c * static_cast<double>(all.size() - at);
    curve.push_back({c, spent / static_cast<double>(hit), hit});
  }
  return curve;
}

RestartPoint best_restart(const std::vector<RestartPoint>& curve, std::size_t min_solved) {
  RestartPoint best{0, HUGE_VAL, 0};
  for (const RestartPoint& point : curve)
    if (point.solved >= min_solved && point.ert < best.ert) best = point;
  return best;
}

RestartChoice restart_choice(const std::vector<Observation>& sample, double cap,
                             std::size_t min_solved) {
  RestartChoice choice;
  const std::size_t n = sample.size();
  const RestartPoint best = best_restart(restart_curve(sample, cap), min_solved);
  if (n < 2 || !std::isfinite(best.ert)) return choice;
  // The runs in order of length, so that a resample, as how often each run
  // is drawn, gives its whole curve in one walk up.
  std::vector<std::size_t> runs(n);
  std::iota(runs.begin(), runs.end(), std::size_t{0});
  std::sort(runs.begin(), runs.end(),
            [&](std::size_t i, std::size_t j) { return sample[i].value < sample[j].value; });
  // The cost a cut-off c chosen by a resample has on the runs themselves.
  const auto cost = [&](double c) {
    double spent = 0.0;
    std::size_t within = 0;
    for (const Observation& o : sample) {
      spent += std::min(o.value, c);
      within += !o.censored && o.value <= c ? 1 : 0;
    }
    return within > 0 ? spent / static_cast<double>(within) : HUGE_VAL;
  };
  Picker draw(n);
  const std::size_t resamples = resamples_for(n);
  std::vector<std::uint32_t> times(n);
  std::vector<double> cutoffs;
  double optimism = 0.0;
  for (std::size_t b = 0; b < resamples; ++b) {
    std::fill(times.begin(), times.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++times[draw()];
    double below = 0.0, least = HUGE_VAL, at = 0;
    std::size_t drawn_below = 0, solved = 0;
    for (std::size_t i = 0; i < n;) {
      const double c = sample[runs[i]].value;
      bool solves = false, cut_off = false;
      for (; i < n && sample[runs[i]].value == c; ++i) {
        const Observation& o = sample[runs[i]];
        const std::uint32_t m = times[runs[i]];
        if (m == 0) continue;
        below += static_cast<double>(m) * o.value;
        drawn_below += m;
        solved += o.censored ? 0 : m;
        solves = solves || !o.censored;
        cut_off = cut_off || (o.censored && !o.never);
      }
      if (c > cap) break;
      if (solves && solved >= min_solved) {
        const double ert =
            (below + c * static_cast<double>(n - drawn_below)) / static_cast<double>(solved);
        if (ert < least) least = ert, at = c;
      }
      if (cut_off) break;  // past an unsolved run's length nothing is known
    }
    if (!std::isfinite(least)) continue;
    cutoffs.push_back(at);
    optimism += cost(at) - least;
  }
  if (cutoffs.empty()) return choice;
  const MeanInterval ends = percentile_ends(cutoffs);
  choice.cutoff_low = ends.low;
  choice.cutoff_high = ends.high;
  choice.corrected = best.ert + optimism / static_cast<double>(cutoffs.size());
  return choice;
}

std::vector<MeanInterval> restart_band(const std::vector<Observation>& sample,
                                       const std::vector<double>& cutoffs) {
  const std::size_t n = sample.size(), k = cutoffs.size();
  if (n < 2) return std::vector<MeanInterval>(k, {HUGE_VAL, HUGE_VAL});
  // The runs in order of length and the cut-offs in order, so that one walk
  // up both gives a resample's E[min(T, c)] and P(T <= c) at every c.
  std::vector<std::size_t> runs(n), at(k);
  std::iota(runs.begin(), runs.end(), std::size_t{0});
  std::iota(at.begin(), at.end(), std::size_t{0});
  std::sort(runs.begin(), runs.end(),
            [&](std::size_t i, std::size_t j) { return sample[i].value < sample[j].value; });
  std::sort(at.begin(), at.end(),
            [&](std::size_t i, std::size_t j) { return cutoffs[i] < cutoffs[j]; });
  Picker draw(n);
  const std::size_t resamples = resamples_for(n);
  std::vector<std::vector<double>> values(k, std::vector<double>(resamples));
  std::vector<std::uint32_t> times(n);  // how often each run is drawn
  for (std::size_t b = 0; b < resamples; ++b) {
    std::fill(times.begin(), times.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++times[draw()];
    // Sums of whole evaluations: exact in double, whatever their order.
    double below = 0.0;
    std::size_t drawn_below = 0, solved = 0, next = 0;
    for (const std::size_t c : at) {
      const double cutoff = cutoffs[c];
      for (; next < n && sample[runs[next]].value <= cutoff; ++next) {
        const Observation& o = sample[runs[next]];
        below += static_cast<double>(times[runs[next]]) * o.value;
        drawn_below += times[runs[next]];
        solved += o.censored ? 0 : times[runs[next]];
      }
      const double spent = below + cutoff * static_cast<double>(n - drawn_below);
      values[c][b] = solved > 0 ? spent / static_cast<double>(solved) : HUGE_VAL;
    }
  }
  std::vector<MeanInterval> band;
  for (std::vector<double>& at_cutoff : values) band.push_back(percentile_ends(at_cutoff));
  return band;
}

MeanInterval restart_interval(const std::vector<Observation>& sample, double cutoff) {
  return run_intervals(sample, cutoff).restart;
}

namespace {

// Which of two runs cut at one budget took longer, y against x: -1 when y
// is shorter, 1 when it is longer, 0 when neither is. At equal values a
// solved run is the shorter: the other was still unsolved there.
int order_of(const Observation& x, const Observation& y) {
  if (y.value != x.value) return y.value < x.value ? -1 : 1;
  if (x.censored == y.censored) return 0;
  return y.censored ? 1 : -1;
}

// The middle of values, the mean of the two middle ones for an even count;
// infinite where one of those is. REQUIRES: values is not empty.
double middle_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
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
Crossing crossing_of(const std::vector<Observation>& a, const std::vector<Observation>& b,
                     std::size_t n) {
  std::vector<std::pair<double, int>> solved;  // value, +1 for b, -1 for a
  for (std::size_t i = 0; i < n; ++i) {
    if (!a[i].censored) solved.push_back({a[i].value, -1});
    if (!b[i].censored) solved.push_back({b[i].value, 1});
  }
  std::sort(solved.begin(), solved.end());
  const long lead = std::max<long>(2, static_cast<long>(std::ceil(0.05 * static_cast<double>(n))));
  long ahead = 0, largest = 0, smallest = 0;  // b's solved less a's
  Crossing crossing;
  double changed = crossing.at;
  int last_sign = 0, first_lead = 0;
  for (std::size_t i = 0; i < solved.size();) {
    const double at = solved[i].first;
    for (; i < solved.size() && solved[i].first == at; ++i) ahead += solved[i].second;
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

Superiority shorter_share(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return {0.5, 0.0, 1.0};
  // Twice the score of a pair: 2 shorter, 1 tied, 0 longer.
  std::vector<unsigned> score(n);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    score[i] = static_cast<unsigned>(1 - order_of(a[i], b[i]));
    total += score[i];
  }
  const double pairs = static_cast<double>(n);
  const MeanInterval band = percentile_interval(n, [&](auto& draw) {
    std::uint64_t drawn = 0;
    for (std::size_t i = 0; i < n; ++i) drawn += score[draw()];
    return static_cast<double>(drawn) / (2 * pairs);
  });
  return {static_cast<double>(total) / (2 * pairs), band.low, band.high};
}

MeanDifference mean_difference(const std::vector<double>& differences) {
  const std::size_t n = differences.size();
  if (n == 0) return {};
  const double mean =
      std::accumulate(differences.begin(), differences.end(), 0.0) / static_cast<double>(n);
  if (n < 2) return {mean, mean, mean};
  double squares = 0.0;
  for (const double d : differences) squares += (d - mean) * (d - mean);
  const double spread = std::sqrt(squares / static_cast<double>(n - 1));
  const double t =
      boost::math::quantile(boost::math::students_t(static_cast<double>(n - 1)), 0.975);
  const double half = t * spread / std::sqrt(static_cast<double>(n));
  return {mean, mean - half, mean + half, spread};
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

Fit logrank_by_seed(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  // Seeds where b solved first, and where a did.
  double b_first = 0, a_first = 0;
  // A run that can never solve is at risk for ever.
  const auto length = [](const Observation& o) { return o.never ? HUGE_VAL : o.value; };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const Observation& x = a[i];
    const Observation& y = b[i];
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

Fit mcnemar(std::size_t only_first, std::size_t only_second) {
  const double b = static_cast<double>(only_first), c = static_cast<double>(only_second);
  // The correction only where the two counts differ, as R makes it.
  if (b == c) return {0.0, 1.0};
  const double statistic = (std::abs(b - c) - 1) * (std::abs(b - c) - 1) / (b + c);
  return {statistic,
          boost::math::cdf(boost::math::complement(boost::math::chi_squared(1), statistic))};
}

Paired compare_paired(const std::vector<Observation>& a, const std::vector<Observation>& b) {
  Paired p;
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return p;
  std::vector<double> ratios, least, most, logs, differences, xs, ys;
  for (std::size_t i = 0; i < n; ++i) {
    const Observation &x = a[i], &y = b[i];
    const int order = order_of(x, y);
    (order > 0 ? p.longer : order < 0 ? p.shorter : p.tied) += 1;
    p.censored_ties += x.censored && y.censored ? 1 : 0;
    const double ratio = y.value / x.value;
    ratios.push_back(ratio);
    // A censored run's length lies anywhere above its value: a's makes the
    // ratio smaller, b's greater.
    least.push_back(x.censored ? 0.0 : ratio);
    most.push_back(y.censored ? HUGE_VAL : ratio);
    logs.push_back(std::log(ratio));
    differences.push_back(y.value - x.value);
    xs.push_back(x.value);
    ys.push_back(y.value);
  }
  p.median_ratio = middle_of(ratios);
  p.median_least = middle_of(least);
  p.median_most = middle_of(most);
  const std::size_t l = median_interval_rank(n);
  p.has_median_interval = l > 0;
  if (l > 0) {
    std::sort(least.begin(), least.end());
    std::sort(most.begin(), most.end());
    p.median_low = least[l - 1];
    p.median_high = most[n - l];
  }
  const MeanDifference log_ratio = mean_difference(logs);
  p.geometric_ratio = std::exp(log_ratio.mean);
  p.geometric_low = std::exp(log_ratio.low);
  p.geometric_high = std::exp(log_ratio.high);
  std::vector<double> solved_logs;
  for (std::size_t i = 0; i < n; ++i)
    if (!a[i].censored && !b[i].censored) solved_logs.push_back(logs[i]);
  p.solved_pairs = solved_logs.size();
  p.log_spread = mean_difference(solved_logs).spread;
  p.wilcoxon_p = wilcoxon(logs);
  p.spearman = pearson(ranks(xs), ranks(ys));
  // Every run cut at B: its value is min(T, B), so the restricted mean is
  // the values' mean.
  const MeanDifference difference = mean_difference(differences);
  p.restricted_a = std::accumulate(xs.begin(), xs.end(), 0.0) / static_cast<double>(n);
  p.restricted_b = std::accumulate(ys.begin(), ys.end(), 0.0) / static_cast<double>(n);
  p.restricted_difference = difference.mean;
  p.restricted_low = difference.low;
  p.restricted_high = difference.high;
  const Crossing crossing = crossing_of(a, b, n);
  p.crossing = crossing.at;
  p.b_ahead_first = crossing.b_ahead_first;
  return p;
}

Fit kolmogorov_smirnov_p(double distance, std::size_t n) {
  if (n == 0) return {distance, 1.0};
  const boost::math::kolmogorov_smirnov_distribution<double> law(static_cast<double>(n));
  return {distance, boost::math::cdf(boost::math::complement(law, distance))};
}

Fit chi_square_uniform(const std::vector<std::size_t>& counts) {
  const double total =
      static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::size_t{0}));
  if (counts.size() < 2 || total == 0) return {0.0, 1.0};
  const double expected = total / static_cast<double>(counts.size());
  double statistic = 0.0;
  for (const std::size_t c : counts)
    statistic +=
        (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
  const boost::math::chi_squared law(static_cast<double>(counts.size() - 1));
  return {statistic, boost::math::cdf(boost::math::complement(law, statistic))};
}

double dkw_half_width(std::size_t n) {
  return n > 0 ? std::sqrt(std::log(2 / 0.05) / (2 * static_cast<double>(n))) : 1.0;
}

double sample_quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double h = static_cast<double>(values.size() - 1) * q;
  const auto below = static_cast<std::size_t>(std::floor(h));
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (h - std::floor(h)) * (values[above] - values[below]);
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
