// The intervals of means and expected running times: BCa and percentile
// bootstraps on the lab's own seeded generator, and the exact interval of a
// success chance; the expected running time with restarts and its cut-off.
#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>

#include "lab/statistics/internal/draw_counts.h"
#include "lab/statistics/internal/resampling.h"
#include "lab/statistics/internal/survival_walk.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// From this many runs on, a sample no longer fits the caches close to the
// processor, and a resample is counted and the sample read in order (where
// the sums allow) rather than read at random: below it the counting costs
// more than the reads it saves.
constexpr std::size_t kStraightThrough = std::size_t{1} << 16;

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

}  // namespace

namespace internal {

double z95() {
  static const double z = boost::math::quantile(boost::math::normal(), 0.975);
  return z;
}

MeanInterval percentile_interval_of_sums(const std::vector<unsigned>& values, double divisor) {
  return percentile_interval(values.size(), [&](auto& draw) {
    std::uint64_t drawn = 0;
    for (std::size_t i = 0; i < values.size(); ++i) drawn += values[draw()];
    return static_cast<double>(drawn) / divisor;
  });
}

}  // namespace internal

namespace {

// A sample of signed values (signed_sample's) back as observations.
std::vector<Observation> observations_of(const std::vector<double>& values) {
  std::vector<Observation> sample;
  sample.reserve(values.size());
  for (const double v : values) sample.push_back({std::abs(v), v < 0});
  return sample;
}

// The mean of a resample drawn with replacement.
template <class Value>
double resampled_mean(const std::vector<Value>& values, Picker& draw) {
  double sum = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<double>(values[draw()]);
  return sum / static_cast<double>(values.size());
}

// mean_acceleration of n values, value(i) the i-th.
template <class At>
double acceleration_of(std::size_t n, At value) {
  if (n < 2) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += value(i);
  const double mean = sum / static_cast<double>(n);
  // Efron's sums run over the mean of the jackknife estimates less each
  // one: the means (sum - x_i) / (n - 1) leave that mean by
  // (x_i - mean) / (n - 1), so a value above the mean counts positive.
  double squares = 0.0, cubes = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = (value(i) - mean) / static_cast<double>(n - 1);
    squares += d * d;
    cubes += d * d * d;
  }
  return squares > 0 ? cubes / (6 * std::pow(squares, 1.5)) : 0.0;
}

// The BCa interval of the mean (Efron, 1987) of n values, value(i) the i-th:
// the percentile interval moved by the bias z0 of the resamples and
// stretched by the acceleration a, from the jackknife.
// means: the means of the resamples, in the order drawn.
template <class At>
MeanInterval bca_of(std::size_t n, At value, std::vector<double> means) {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += value(i);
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
  const double a = acceleration_of(n, value);
  auto at = [&](double z) {
    const double shifted = z0 + (z0 + z) / (1 - a * (z0 + z));
    const double p = boost::math::cdf(normal, shifted);
    return std::min(means.size() - 1, static_cast<std::size_t>(std::floor(p * (b - 1) + 0.5)));
  };
  const std::size_t low = at(-z95()), high = at(z95());
  return {means[low], means[high], resampling_error(means, low), resampling_error(means, high)};
}

MeanInterval bca_of(const std::vector<double>& values, std::vector<double> means) {
  return bca_of(
      values.size(), [&](std::size_t i) { return values[i]; }, std::move(means));
}

MeanInterval bca_mean(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return bca_of(values, {});
  Picker draw(n);
  std::vector<double> means(resamples_for(n));
  for (double& m : means) m = resampled_mean(values, draw);
  return bca_of(values, std::move(means));
}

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
  // Resample r's statistic of each sample, from its runs as each_drawn
  // hands them over: a run and how often it was drawn.
  const auto resampled_statistics = [&](std::size_t r, auto each_drawn) {
    for (std::size_t j = 0; j < width; ++j) {
      const std::vector<Value>& v = samples[resampled[j]];
      Sum total = 0;
      std::size_t solved = 0;
      if (all_solved[j]) {
        each_drawn([&](std::size_t i, std::uint32_t m) { total += static_cast<Sum>(m) * v[i]; });
        statistics[j][r] = static_cast<double>(total) / static_cast<double>(n);
      } else {
        each_drawn([&](std::size_t i, std::uint32_t m) {
          total += static_cast<Sum>(m) * std::abs(v[i]);
          solved += v[i] > 0 ? m : 0u;
        });
        statistics[j][r] =
            solved > 0 ? static_cast<double>(total) / static_cast<double>(solved) : HUGE_VAL;
      }
    }
  };
  if (std::is_integral_v<Value> && n >= kStraightThrough) {
    // Whole numbers sum to the same in any order: a resample is how often it
    // draws each run, and each sample is read straight through in run order
    // (a large sample's values at random were most of the time).
    std::vector<std::uint32_t> times(n);
    for (std::size_t r = 0; r < b; ++r) {
      std::fill(times.begin(), times.end(), 0u);
      for (std::size_t i = 0; i < n; ++i) ++times[draw()];
      resampled_statistics(r, [&](auto add) {
        for (std::size_t i = 0; i < n; ++i) add(i, times[i]);
      });
    }
  } else {
    std::vector<std::uint32_t> drawn(n);
    for (std::size_t r = 0; r < b; ++r) {
      for (std::uint32_t& i : drawn) i = static_cast<std::uint32_t>(draw());
      resampled_statistics(r, [&](auto add) {
        for (const std::uint32_t i : drawn) add(i, 1u);
      });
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

namespace {

// The i-th observation of a sorted sample in the sample's own order.
auto in_own_order(const SortedSample& sample) {
  return [&sample](std::size_t i) {
    const std::size_t k = sample.place[i];
    return Observation{sample.length(k), sample.censored(k), sample.never(k)};
  };
}

// signed_sample and narrow_signed_sample of n observations, observe(i)
// the i-th.
template <class Observe>
std::vector<double> signed_of(std::size_t n, Observe observe) {
  std::vector<double> values;
  values.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Observation o = observe(i);
    assert(o.value > 0);
    values.push_back(o.censored ? -o.value : o.value);
  }
  return values;
}

template <class Observe>
std::optional<std::vector<std::int32_t>> narrow_signed_of(std::size_t n, Observe observe) {
  std::vector<std::int32_t> values;
  values.reserve(n);
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Observation o = observe(i);
    if (!(o.value <= INT32_MAX) || o.value != std::floor(o.value)) return std::nullopt;
    largest = std::max(largest, o.value);
    const auto v = static_cast<std::int32_t>(o.value);
    values.push_back(o.censored ? -v : v);
  }
  // A resample may draw the largest every time.
  if (largest * static_cast<double>(n) > kExactSum) return std::nullopt;
  return values;
}

}  // namespace

// Half the memory of the observations, for the resamples' random reads;
// in the sample's own order.
std::vector<double> signed_sample(const SortedSample& sample) {
  return signed_of(sample.size(), in_own_order(sample));
}

std::vector<double> signed_sample(const std::vector<Observation>& sample) {
  return signed_of(sample.size(), [&](std::size_t i) { return sample[i]; });
}

std::optional<std::vector<std::int32_t>> narrow_signed_sample(const SortedSample& sample) {
  return narrow_signed_of(sample.size(), in_own_order(sample));
}

std::optional<std::vector<std::int32_t>> narrow_signed_sample(
    const std::vector<Observation>& sample) {
  return narrow_signed_of(sample.size(), [&](std::size_t i) { return sample[i]; });
}

double mean_acceleration(const std::vector<double>& values) {
  return acceleration_of(values.size(), [&](std::size_t i) { return values[i]; });
}

std::optional<MeanInterval> mean_interval(const std::vector<Observation>& sample) {
  std::vector<double> values;
  for (const Observation& o : sample) {
    if (o.censored) return std::nullopt;
    values.push_back(o.value);
  }
  return mean_interval_of_values(values);
}

std::optional<MeanInterval> mean_interval_of_values(const std::vector<double>& values) {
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

double expected_evaluations(const SortedSample& sample) {
  double total = 0.0;
  for (const std::uint32_t k : sample.place) total += sample.length(k);
  const auto unsolved = std::count_if(sample.ends.begin(), sample.ends.end(), [](std::uint8_t end) {
    return (end & SortedSample::kCensored) != 0;
  });
  const std::size_t solved = sample.size() - static_cast<std::size_t>(unsolved);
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

ExpectedTime expected_running_time(const SortedSample& sample) {
  // A sample that fits the caches resamples fastest read at random in its
  // own order, and takes little room so.
  if (sample.size() < kStraightThrough) {
    std::vector<Observation> observations(sample.size());
    const auto observe = in_own_order(sample);
    for (std::size_t i = 0; i < observations.size(); ++i) observations[i] = observe(i);
    return expected_running_time(observations);
  }
  ExpectedTime result{expected_evaluations(sample), HUGE_VAL, HUGE_VAL};
  if (sample.size() < 2 || !std::isfinite(result.value)) return result;
  const RunIntervals intervals = run_intervals(sample, HUGE_VAL);
  if (const std::optional<MeanInterval>& mean = intervals.mean)
    return {result.value, mean->low, mean->high, mean->low_error, mean->high_error};
  return intervals.ert;
}

std::vector<ExpectedTime> expected_running_times(const std::vector<std::vector<double>>& samples) {
  return expected_running_times_of(samples);
}

std::vector<ExpectedTime> expected_running_times(
    const std::vector<std::vector<std::int32_t>>& samples) {
  return expected_running_times_of(samples);
}

RunIntervals run_intervals(const SortedSample& sample, double cutoff,
                           std::optional<RestartSearch> search) {
  const std::size_t n = sample.size();
  // Whole numbers whose sums stay below 2^53 sum to the same in any order:
  // then a resample is how often it draws each run, read straight through
  // in order of length (a large sample's values at random were most of the
  // time).
  const auto whole_number = [](double x) { return x == std::floor(x); };
  bool all_solved = n > 0, whole_sums = (std::isinf(cutoff) || whole_number(cutoff));
  double largest = 0;
  for (std::size_t k = 0; k < n; ++k) {
    all_solved = all_solved && !sample.censored(k);
    whole_sums = whole_sums && whole_number(sample.length(k));
    largest = std::max(largest, sample.length(k));
  }
  whole_sums = whole_sums && largest * static_cast<double>(n) <= kExactSum && n >= kStraightThrough;
  // The i-th value of the sample's own order, for the sums whose order
  // counts.
  const auto value = [&](std::size_t i) { return sample.length(sample.place[i]); };
  RunIntervals intervals{std::nullopt, {HUGE_VAL, HUGE_VAL, HUGE_VAL}, {HUGE_VAL, HUGE_VAL}, {}};
  if (!all_solved) intervals.ert.value = expected_evaluations(sample);
  if (n < 2) {
    if (all_solved) intervals.mean = bca_of(n, value, {});
    return intervals;
  }
  // The cut-off chosen on the runs themselves; none to choose anew when no
  // cut-off qualifies.
  const RestartPoint best =
      search ? best_restart(restart_curve(sample, search->cap), search->min_solved)
             : RestartPoint{0, HUGE_VAL, 0};
  const bool choose = std::isfinite(best.ert);
  // Each resample's mean or expected running time, its expected running
  // time with restarts, and the cut-off it would choose, from the draws
  // the functions of each take alone: run i drawn is the one at place[i].
  std::vector<std::uint32_t> times(whole_sums || choose ? n : 0);
  Picker draw(n);
  std::vector<double> first(resamples_for(n)), restarted(first.size()), cutoffs;
  // The cost a cut-off c chosen by a resample has on the runs themselves,
  // summed in the sample's own order, once for each cut-off chosen.
  std::map<double, double> costs;
  const auto cost = [&](double c) {
    const auto [known, fresh] = costs.try_emplace(c, 0.0);
    if (!fresh) return known->second;
    double spent = 0.0;
    std::size_t within = 0;
    for (const std::uint32_t k : sample.place) {
      spent += std::min(sample.length(k), c);
      within += !sample.censored(k) && sample.length(k) <= c ? 1u : 0u;
    }
    return known->second = within > 0 ? spent / static_cast<double>(within) : HUGE_VAL;
  };
  double optimism = 0.0;
  const bool restarts = std::isfinite(cutoff);
  with_lengths(sample, [&](const auto& lengths) {
    for (std::size_t b = 0; b < first.size(); ++b) {
      double total = 0.0, spent = 0.0;
      std::size_t solved = 0, within = 0;
      // A run drawn m times, its value once for each.
      const auto add = [&](double length, bool solves, std::uint32_t m) {
        const double drawn = static_cast<double>(m);
        total += drawn * length;
        solved += solves ? m : 0;
        if (!restarts) return;
        spent += drawn * std::min(length, cutoff);
        within += solves && length <= cutoff ? m : 0;
      };
      if (whole_sums) {
        count_at_places(draw, sample.place, times);
        for (std::size_t k = 0; k < n; ++k)
          add(static_cast<double>(lengths[k]), !sample.censored(k), times[k]);
      } else {
        std::fill(times.begin(), times.end(), 0u);
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t k = sample.place[draw()];
          add(static_cast<double>(lengths[k]), all_solved || !sample.censored(k), 1u);
          if (choose) ++times[k];
        }
      }
      first[b] = all_solved   ? total / static_cast<double>(n)
                 : solved > 0 ? total / static_cast<double>(solved)
                              : HUGE_VAL;
      restarted[b] = within > 0 ? spent / static_cast<double>(within) : HUGE_VAL;
      if (!choose) continue;
      // The resample's whole curve in one walk up the runs by length.
      double below = 0.0, least = HUGE_VAL, at = 0;
      std::size_t drawn_below = 0, solved_below = 0;
      for (std::size_t k = 0; k < n;) {
        const double c = static_cast<double>(lengths[k]);
        bool solves = false, cut_off = false;
        for (; k < n && static_cast<double>(lengths[k]) == c; ++k) {
          const std::uint32_t m = times[k];
          if (m == 0) continue;
          const bool censored = sample.censored(k);
          below += static_cast<double>(m) * c;
          drawn_below += m;
          solved_below += censored ? 0 : m;
          solves = solves || !censored;
          cut_off = cut_off || (censored && !sample.never(k));
        }
        if (c > search->cap) break;
        if (solves && solved_below >= search->min_solved) {
          const double ert = (below + c * static_cast<double>(n - drawn_below)) /
                             static_cast<double>(solved_below);
          if (ert < least) least = ert, at = c;
        }
        if (cut_off) break;  // past an unsolved run's length nothing is known
      }
      if (!std::isfinite(least)) continue;
      cutoffs.push_back(at);
      optimism += cost(at) - least;
    }
  });
  if (all_solved) {
    intervals.mean = bca_of(n, value, std::move(first));
  } else if (std::isfinite(intervals.ert.value)) {
    const MeanInterval band = percentile_ends(first);
    intervals.ert = {intervals.ert.value, band.low, band.high, band.low_error, band.high_error};
  }
  if (std::isfinite(cutoff)) intervals.restart = percentile_ends(restarted);
  if (!cutoffs.empty()) {
    const MeanInterval ends = percentile_ends(cutoffs);
    const double corrected = best.ert + optimism / static_cast<double>(cutoffs.size());
    intervals.choice = {ends.low, ends.high, corrected};
  }
  return intervals;
}

RunIntervals run_intervals(const std::vector<Observation>& sample, double cutoff) {
  return run_intervals(sorted_sample(sample), cutoff);
}

std::vector<RestartPoint> restart_curve(const SortedSample& sample, double cap) {
  const std::size_t n = sample.size();
  // A cut-off past an unsolved run's length is not known, but one that can
  // never solve is known unsolved within any: an attempt that ends so costs
  // what it made.
  double limit = HUGE_VAL;
  for (std::size_t k = 0; k < n && std::isinf(limit); ++k)
    if (sample.censored(k) && !sample.never(k)) limit = sample.length(k);
  std::vector<RestartPoint> curve;
  // E[min(T, c)] sums the values up to c and c for the rest, walking up
  // the solved values c, P(T <= c) the runs solved so far.
  double below = 0.0;
  std::size_t solved = 0;
  for (std::size_t k = 0; k < n;) {
    const double c = sample.length(k);
    std::size_t solved_here = 0;
    for (; k < n && sample.length(k) == c; ++k) {
      below += c;
      solved_here += sample.censored(k) ? 0u : 1u;
    }
    if (solved_here == 0) continue;
    if (c > limit || c > cap) break;
    solved += solved_here;
    curve.push_back(
        {c, (below + c * static_cast<double>(n - k)) / static_cast<double>(solved), solved});
  }
  return curve;
}

std::vector<RestartPoint> restart_curve(const std::vector<Observation>& sample, double cap) {
  return restart_curve(sorted_sample(sample), cap);
}

RestartPoint best_restart(const std::vector<RestartPoint>& curve, std::size_t min_solved) {
  RestartPoint best{0, HUGE_VAL, 0};
  for (const RestartPoint& point : curve)
    if (point.solved >= min_solved && point.ert < best.ert) best = point;
  return best;
}

RestartChoice restart_choice(const std::vector<Observation>& sample, double cap,
                             std::size_t min_solved) {
  return run_intervals(sorted_sample(sample), HUGE_VAL, RestartSearch{cap, min_solved}).choice;
}

std::vector<MeanInterval> restart_band(const std::vector<Observation>& observations,
                                       const std::vector<double>& cutoffs) {
  const std::size_t n = observations.size(), k = cutoffs.size();
  if (n < 2) return std::vector<MeanInterval>(k, {HUGE_VAL, HUGE_VAL});
  // The runs in order of length and the cut-offs in order, so that one walk
  // up both gives a resample's E[min(T, c)] and P(T <= c) at every c.
  const SortedSample sample = sorted_sample(observations);
  std::vector<std::size_t> at(k);
  std::iota(at.begin(), at.end(), std::size_t{0});
  std::sort(at.begin(), at.end(),
            [&](std::size_t i, std::size_t j) { return cutoffs[i] < cutoffs[j]; });
  Picker draw(n);
  const std::size_t resamples = resamples_for(n);
  std::vector<std::vector<double>> values(k, std::vector<double>(resamples));
  std::vector<std::uint32_t> times(n);  // how often each run is drawn
  for (std::size_t b = 0; b < resamples; ++b) {
    count_at_places(draw, sample.place, times);
    // Sums of whole evaluations: exact in double, whatever their order.
    double below = 0.0;
    std::size_t drawn_below = 0, solved = 0, next = 0;
    for (const std::size_t c : at) {
      const double cutoff = cutoffs[c];
      for (; next < n && sample.length(next) <= cutoff; ++next) {
        below += static_cast<double>(times[next]) * sample.length(next);
        drawn_below += times[next];
        solved += sample.censored(next) ? 0 : times[next];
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

}  // namespace ga_ik::lab
