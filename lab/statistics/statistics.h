// The statistics of samples of run lengths, one function per estimator.
//
// A run that ended unsolved says only that the search needs more than it
// had: its length is censored. Run lengths are summarized by the
// product-limit (Kaplan-Meier) estimator, which is the sample's order
// statistics when every run had the same budget and stays right when
// censored runs stopped at different values (rand draws, seconds).
// Distributions come from Boost.Math; the bootstrap draws from its own
// seeded generator, never from std::rand. The definitions stand in
// survival.cpp, summaries.cpp, bootstrap.cpp, paired.cpp and fit.cpp, in
// this header's order.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ga_ik::lab {

// A value of a summary; when censored the true value lies above it, when
// bounded somewhere from it to high.
struct Statistic {
  double value;
  bool censored;
  bool bounded = false;
  double high = 0;
};

// One run length, censored when the run ended unsolved. A run that ended
// where it can never solve (stuck: no two parents left to draw) is a
// failure, not a run cut short: its length is infinite, so it stays at risk
// past every value while its value says how far it went.
struct Observation {
  double value;
  bool censored;
  bool never = false;  // REQUIRES: censored
};

// A sample laid out once for all the estimators of a table, in less room
// than its observations: the lengths in ascending order, at equal values
// the solved runs first, with how each run ended; and where each run of
// the sample's own order stands in that order, so that a sum taken in the
// sample's order, or a resample's draw of its i-th run, reads what it
// would read from the observations. The lengths take 32 bits where every
// one is a whole number in their range (9 bytes a run in all), as run
// lengths counted in evaluations or draws are; a double otherwise (13).
struct SortedSample {
  SortedSample() = default;          // not an aggregate: a braced list is observations
  std::vector<std::int32_t> whole;   // the lengths, when whole numbers
  std::vector<double> lengths;       // the lengths, otherwise
  std::vector<std::uint8_t> ends;    // kCensored, kNever (which implies it)
  std::vector<std::uint32_t> place;  // place[i]: where the sample's i-th run stands
  static constexpr std::uint8_t kCensored = 1, kNever = 2;

  std::size_t size() const { return ends.size(); }
  double length(std::size_t k) const {
    return whole.empty() ? lengths[k] : static_cast<double>(whole[k]);
  }
  bool censored(std::size_t k) const { return (ends[k] & kCensored) != 0; }
  bool never(std::size_t k) const { return (ends[k] & kNever) != 0; }
};
// The sample of n observations, observe(i) the i-th.
SortedSample sorted_sample(std::size_t n, const std::function<Observation(std::size_t)>& observe);
SortedSample sorted_sample(const std::vector<Observation>& sample);

// The product-limit estimate: at each distinct solved value t, the
// estimated chance that a run needs more than t, with Greenwood's sum for
// its variance. A run that can never solve is censored at infinity, as
// R's survfit takes Surv(Inf, 0): the estimate never falls below the share
// of such runs.
struct SurvivalStep {
  double time;
  double survival;   // S(t), just after t
  double greenwood;  // the sum of d / (n (n - d)) up to t
};
struct Survival {
  std::vector<SurvivalStep> steps;
  double largest = 0;  // the largest value observed, solved or not (0: none)
  std::size_t count = 0;
};
Survival product_limit(const std::vector<Observation>& sample);

// The q-quantile of the estimate: the first value where 1 - S reaches q,
// the midpoint to the next solved value where S equals 1 - q exactly.
// Censored at the largest observed value when the estimate never reaches q,
// and at the midpoint to it when S stays at 1 - q past the last solved value.
Statistic survival_quantile(const Survival& survival, double q);

// The q-quantiles of a sample whose censoring depends on the run itself: a
// budget on another scale (generations) cuts a run off wherever it stands
// on this one (draws, time), so the product-limit estimate does not hold.
// A censored run's value lies anywhere above the one observed: the
// quantile lies from that of the values as observed to that of the sample
// with its censored runs at infinity. Known where the two agree; bounded
// between them where censored values lie below it; and only above the
// first ("> x") past the solved share.
std::vector<Statistic> quantiles_under_dependent_censoring(const SortedSample& sample,
                                                           std::initializer_list<double> qs);
std::vector<Statistic> quantiles_under_dependent_censoring(const std::vector<Observation>& sample,
                                                           std::initializer_list<double> qs);

// The 95% interval of the median from the estimate's pointwise log-log
// interval (Brookmeyer and Crowley's inversion): from where its upper curve
// falls to 1/2 to where its lower curve does. An end the curve never
// reaches is censored at the largest observed value.
struct Interval {
  Statistic low, high;
};
Interval median_interval(const Survival& survival);

struct Summary {
  std::size_t count = 0, censored = 0;  // runs, and how many of them ended unsolved
  Statistic min{}, q1{}, median{}, q3{}, p90{}, max{};
  // The mean of the observed values: a lower bound when any is censored.
  Statistic mean{};
  // The median's 95% interval; absent below two solved runs.
  bool has_median_interval = false;
  Interval median_ci{};
};

// Summarizes a sample. min is the smallest solved value (censored at the
// smallest value when none is solved), max the largest value, censored when
// any run is.
Summary summarize(const SortedSample& sample);
Summary summarize(const std::vector<Observation>& sample);
Summary summarize(const std::vector<double>& values);

// The q-quantile of values as R's quantile(x, q) gives it by default (its
// type 7: the order statistics at (i - 1) / (n - 1), joined by straight
// lines). REQUIRES: values is not empty.
double sample_quantile(std::vector<double> values, double q);
// The same at each of qs, from one sort.
std::vector<double> sample_quantiles(std::vector<double> values, std::span<const double> qs);

// One run's area under its share of targets reached by n evaluations, n on
// a log scale from 1 to budget, as a share of that width: the mean over the
// targets of ln(budget / t) / ln(budget) for each reached at t <= budget,
// nothing for the others (0: never reached). Its mean over runs is the area
// under the distribution of (run, target) pairs reached by n, up to budget.
// REQUIRES: budget > 1.
double climb_area(std::span<const double> reached, double budget);

// The p-quantile of the k-th least of n independent values uniform on
// (0, 1), whose law is Beta(k, n + 1 - k): where the k-th least of n values
// of any law stands, read through that law's quantiles.
double order_statistic_quantile(std::size_t k, std::size_t n, double p);

// The mean's 95% interval, a BCa bootstrap on the lab's own seeded
// generator; none when a value is censored (the mean is then only a lower
// bound) or the sample is empty. The bootstrap is dear: a table asks for it
// only where it prints it.
struct MeanInterval {
  double low, high;
  // How far each end would move with another set of resamples (its
  // standard error), so that it is printed with the digits that hold.
  double low_error = 0, high_error = 0;
};
std::optional<MeanInterval> mean_interval(const std::vector<Observation>& sample);
std::optional<MeanInterval> mean_interval_of_values(const std::vector<double>& values);

// The acceleration a of the mean's BCa interval, from the jackknife:
// positive for a sample skewed to the right, whose interval then reaches
// further towards its long tail.
double mean_acceleration(const std::vector<double>& values);

// The exact (Clopper-Pearson) 95% interval of a success chance from
// successes of trials.
struct Proportion {
  double low, high;
};
Proportion success_interval(std::size_t successes, std::size_t trials);

// The expected running time: the evaluations of all runs, solved or not,
// over the number solved, the cost of a solution with independent restarts
// at the budget. With a 95% bootstrap interval: the mean's BCa interval
// (mean_interval's) when every run is solved, the percentile interval
// otherwise; infinite when none is solved.
struct ExpectedTime {
  double value, low, high;
  double low_error = 0, high_error = 0;  // as MeanInterval's
};
ExpectedTime expected_running_time(const std::vector<Observation>& sample);
// The same, bit for bit, from run_intervals' resamples.
ExpectedTime expected_running_time(const SortedSample& sample);
// The same of several samples, each as expected_running_time gives it, bit
// for bit; those of the first one's size (the targets of one search's runs)
// from one set of resamples, whose draws are the same for every sample of a
// size. Each sample as signed_sample gives it: a run's value, negative
// where censored (half the room of its observations), or as
// narrow_signed_sample does, in 32 bits (a quarter), where the values are
// whole numbers below 2^31, as evaluations usually are, and the sample's
// size times the largest stays below 2^53, so that a double would sum any
// resample exactly too.
std::vector<double> signed_sample(const SortedSample& sample);
std::vector<double> signed_sample(const std::vector<Observation>& sample);
inline constexpr double kExactSum = 9007199254740992;  // 2^53
std::optional<std::vector<std::int32_t>> narrow_signed_sample(const SortedSample& sample);
std::optional<std::vector<std::int32_t>> narrow_signed_sample(
    const std::vector<Observation>& sample);
std::vector<ExpectedTime> expected_running_times(const std::vector<std::vector<double>>& samples);
std::vector<ExpectedTime> expected_running_times(
    const std::vector<std::vector<std::int32_t>>& samples);
// The same without its interval, which needs no resampling.
double expected_evaluations(const std::vector<Observation>& sample);
double expected_evaluations(const SortedSample& sample);

// The expected running time with a restart at every c evaluations,
// E[min(T, c)] / P(T <= c), for each solved value c up to the smallest
// unsolved one, with the runs solved within c; and the c that makes it
// least among those within which at least min_solved runs solved (a few
// runs tell nothing of the chance to solve within c: the least of a noisy
// curve would rest on them). ert is infinite when no c qualifies.
inline constexpr std::size_t kMinRestartSolved = 10;
struct RestartPoint {
  double cutoff, ert;
  std::size_t solved;
};
// The curve stops at cap where runs restart of their own: past a run's
// first fresh start its length is no longer a plain run's, and a cut-off
// there would cut runs that already restart.
std::vector<RestartPoint> restart_curve(const SortedSample& sample, double cap = HUGE_VAL);
std::vector<RestartPoint> restart_curve(const std::vector<Observation>& sample,
                                        double cap = HUGE_VAL);
RestartPoint best_restart(const std::vector<RestartPoint>& curve,
                          std::size_t min_solved = kMinRestartSolved);

// How far the chosen cut-off can be trusted, from a bootstrap that chooses
// it anew in every resample of the runs (on the lab's own seeded
// generator): the 95% interval of the cut-off chosen, and the least of a
// noisy curve corrected for its optimism (Efron's: the resamples' own
// least is lower than what their cut-off costs on the runs themselves, by
// optimism on average). Resamples in which no cut-off qualifies are not
// counted. run_intervals gives the same beside its intervals, from their
// resamples.
struct RestartChoice {
  double cutoff_low = HUGE_VAL, cutoff_high = HUGE_VAL;
  double corrected = HUGE_VAL;
};
RestartChoice restart_choice(const std::vector<Observation>& sample, double cap = HUGE_VAL,
                             std::size_t min_solved = kMinRestartSolved);

// The 95% interval of the expected running time with a restart every
// cutoff evaluations: a percentile bootstrap of the runs on the lab's own
// seeded generator (run_intervals' restart).
MeanInterval restart_interval(const std::vector<Observation>& sample, double cutoff);

// The intervals a table of runs gives, from one set of resamples read
// once: the mean's when every run is solved (the expected running time is
// then the mean), otherwise the expected running time's, and the expected
// running time's with a restart every cutoff evaluations (infinite ends
// when cutoff is not finite); with a search, the cut-off chosen anew in
// each resample, as restart_choice chooses it among the cut-offs up to
// its cap. The first is the very interval mean_interval or
// expected_running_time gives alone, from the same draws.
struct RestartSearch {
  double cap = HUGE_VAL;
  std::size_t min_solved = kMinRestartSolved;
};
struct RunIntervals {
  std::optional<MeanInterval> mean;
  ExpectedTime ert;  // value infinite when every run is solved
  MeanInterval restart;
  RestartChoice choice;  // none without a search
};
RunIntervals run_intervals(const SortedSample& sample, double cutoff,
                           std::optional<RestartSearch> search = std::nullopt);
RunIntervals run_intervals(const std::vector<Observation>& sample, double cutoff);

// The same intervals at each of the cut-offs, all from one set of
// resamples (a band around the curve): at a cut-off, the very interval
// restart_interval gives.
std::vector<MeanInterval> restart_band(const std::vector<Observation>& sample,
                                       const std::vector<double>& cutoffs);

// A sample read run by run, for the comparisons of a study too large to
// hold its samples whole beside its runs: size observations, at(i) the
// i-th. view_of reads a sample held whole.
struct SampleView {
  std::size_t size = 0;
  std::function<Observation(std::size_t)> at;
};
SampleView view_of(const std::vector<Observation>& sample);

// A per-seed comparison of two samples run on the same seeds, b against a,
// each run cut at one budget B: a run unsolved within it (stuck ones too)
// counts as censored at B. How often b took longer, shorter or the same (a
// run solved at B is shorter than one unsolved there); the median of the
// ratios b / a with its order-statistic interval, bounded where censored
// pairs leave it unknown; their geometric mean with a t interval (censored
// runs at B); the Wilcoxon signed-rank test of the log ratios, the scale
// those two describe (normal approximation, ties corrected, zero log
// ratios dropped); Spearman's correlation of the two; and the difference of
// the restricted means to B, the mean of min(T, B), which is the area
// under each solved curve up to B and knows censoring whatever the curves'
// shapes, with its paired t interval.
struct Paired {
  std::size_t longer = 0, shorter = 0, tied = 0;
  std::size_t censored_ties = 0;  // of the tied, pairs unsolved on both sides
  double median_ratio = 0;
  // Where the median ratio may lie: the median of the pairs' least and of
  // their greatest ratios (a censored run's length lies anywhere above B).
  // Equal to median_ratio when it is known; 0 and infinity when nothing is.
  double median_least = 0, median_most = 0;
  bool has_median_interval = false;
  double median_low = 0, median_high = 0;
  double geometric_ratio = 0, geometric_low = 0, geometric_high = 0;
  // The standard deviation (n - 1) of the log ratios of the pairs solved on
  // both sides, how many they are: a pair cut at the budget has a ratio
  // the budget made, not the runs, and the spread would follow the budget.
  double log_spread = 0;
  std::size_t solved_pairs = 0;
  double wilcoxon_p = 1;
  double spearman = 0;
  double restricted_a = 0, restricted_b = 0;                                  // mean of min(T, B)
  double restricted_difference = 0, restricted_low = 0, restricted_high = 0;  // b - a
  // The evaluations where the shares solved by then last change order (b
  // ahead before and behind after, or the other way); NaN where they never do.
  double crossing = std::numeric_limits<double>::quiet_NaN();
  bool b_ahead_first = false;
};
Paired compare_paired(const SampleView& a, const SampleView& b);
Paired compare_paired(const std::vector<Observation>& a, const std::vector<Observation>& b);

// The chance that b's run is shorter than a's on the same seed, ties
// counting half (the probability of superiority), with its 95% interval from
// a percentile bootstrap of the pairs on the lab's own seeded generator; cut
// at one budget as compare_paired's pairs, a run solved at B is shorter than
// one unsolved there.
struct Superiority {
  double share, low, high;
};
Superiority shorter_share(const SampleView& a, const SampleView& b);
Superiority shorter_share(const std::vector<Observation>& a, const std::vector<Observation>& b);

// The mean of paired differences with its 95% t interval, as R's
// t.test(d) gives it, and their standard deviation (n - 1); below two
// values the interval is the mean itself and the deviation 0.
struct MeanDifference {
  double mean = 0, low = 0, high = 0;
  double spread = 0;
};
MeanDifference mean_difference(const std::vector<double>& differences);

// Holm's step-down adjustment of p-values for their number, in their order,
// as R's p.adjust(p, "holm") gives it.
std::vector<double> holm(const std::vector<double>& p);

// The ranks (1-based) of the order statistics that bound a 95% interval of
// the median of n values: the largest l with P(B < l) <= 0.025 for B
// binomial(n, 1/2), and n + 1 - l. l is 0 when n is too small (below six).
std::size_t median_interval_rank(std::size_t n);

// The Kolmogorov-Smirnov test of a sample of whole numbers against the law
// cdf: the largest distance of the empirical distribution from it, and its
// asymptotic p-value.
struct Fit {
  double statistic, p;
};
// McNemar's test of paired outcomes from its discordant pairs: those where
// only the first succeeded and those where only the second did; the
// chi-square with continuity correction on one degree of freedom, as R's
// mcnemar.test gives it, and p = 1 where no pair is discordant.
Fit mcnemar(std::size_t only_first, std::size_t only_second);

// The log-rank test of two samples on the same seeds, stratified by seed,
// as R's survdiff(Surv(t, solved) ~ group + strata(seed)) gives it. With
// two runs a stratum, a seed counts only where one run solved before the
// other was solved or cut off (a run cut off at that very value is still
// at risk): +1/2 to observed less expected for that side, 1/4 to the
// variance; the statistic is chi-square on one degree of freedom.
Fit logrank_by_seed(const SampleView& a, const SampleView& b);
Fit logrank_by_seed(const std::vector<Observation>& a, const std::vector<Observation>& b);

// The seeds a paired t-test of log ratios needs to find a given ratio
// (1.1: ten percent) at 5% two-sided with the given power, from the
// standard deviation of the paired log ratios: R's
// power.t.test(delta = log(ratio), sd = spread, power = power,
// type = "paired")$n, rounded up. Infinite without spread to go on.
double seeds_for_ratio(double spread, double ratio = 1.1, double power = 0.8);

template <class Cdf>
Fit kolmogorov_smirnov(std::vector<double> sample, Cdf cdf);
Fit kolmogorov_smirnov_p(double distance, std::size_t n);

// Pearson's chi-square test that counts are equally likely: the statistic
// on counts.size() - 1 degrees of freedom and its p-value.
Fit chi_square_uniform(const std::vector<std::size_t>& counts);

// The half-width of the 95% Dvoretzky-Kiefer-Wolfowitz band around the
// empirical distribution of n values: sqrt(ln(2 / 0.05) / (2 n)).
double dkw_half_width(std::size_t n);

}  // namespace ga_ik::lab

#include <algorithm>

namespace ga_ik::lab {

template <class Cdf>
Fit kolmogorov_smirnov(std::vector<double> sample, Cdf cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double distance = 0.0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    // Ties step once, at the last of them; just below a whole number the
    // law stands where it stood at the one before.
    if (i + 1 < sample.size() && sample[i + 1] == sample[i]) continue;
    const double at = cdf(sample[i]), before = cdf(sample[i] - 1);
    std::size_t first = i;
    while (first > 0 && sample[first - 1] == sample[i]) --first;
    distance = std::max({distance, std::abs(static_cast<double>(i + 1) / n - at),
                         std::abs(before - static_cast<double>(first) / n)});
  }
  return kolmogorov_smirnov_p(distance, sample.size());
}

}  // namespace ga_ik::lab
