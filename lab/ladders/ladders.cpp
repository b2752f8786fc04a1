#include "lab/ladders/ladders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>

#include "lab/ladders/internal/sort_floats.h"
#include "lab/statistics/statistics.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace internal {

void sort_floats(std::vector<float>& values) {
  // Non-negative floats, +0 to +infinity, rise with their bits read as
  // unsigned numbers; -0, negative values and NaN do not.
  const bool plain = std::all_of(values.begin(), values.end(),
                                 [](float v) { return !std::signbit(v) && !std::isnan(v); });
  if (!plain) {
    std::sort(values.begin(), values.end());
    return;
  }
  // The low half of the bits, then the high half: each pass keeps the
  // order of equal digits, so the second leaves the whole keys in order.
  // Both passes' counts come from one reading.
  const auto key = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  std::vector<std::size_t> low(1u << 16), high(1u << 16);
  for (const float v : values) {
    ++low[key(v) & 0xffffu];
    ++high[key(v) >> 16];
  }
  for (std::size_t sum_low = 0, sum_high = 0, d = 0; d < low.size(); ++d) {
    sum_low += std::exchange(low[d], sum_low);
    sum_high += std::exchange(high[d], sum_high);
  }
  const std::unique_ptr<std::uint32_t[]> moved(new std::uint32_t[values.size()]);
  for (const float v : values) moved[low[key(v) & 0xffffu]++] = key(v);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[high[moved[i] >> 16]++] = std::bit_cast<float>(moved[i]);
}

}  // namespace internal

namespace {

// Every pair of valid genes' reach error, from the least, for one arm.
struct SortedErrors {
  Arm arm;
  std::vector<float> errors;
};

const std::vector<float>& sorted_errors(const Arm& arm) {
  static std::deque<SortedErrors> sorted;  // whose entries stay where they are
  for (const SortedErrors& entry : sorted)
    if (entry.arm == arm) return entry.errors;
  std::vector<float> errors = grid_errors(arm);
  internal::sort_floats(errors);
  sorted.push_back({arm, std::move(errors)});
  return sorted.back().errors;
}

// 1, 2 and 5 times the powers of ten, from 10^-9 up.
std::vector<double> one_two_five() {
  std::vector<double> values;
  for (int decade = -9; decade <= 12; ++decade)
    for (const double step : {1.0, 2.0, 5.0}) values.push_back(step * std::pow(10.0, decade));
  return values;
}

}  // namespace

double reaching_share(const Arm& arm, double target) {
  const std::vector<float>& errors = sorted_errors(arm);
  const auto end = std::partition_point(errors.begin(), errors.end(),
                                        [&](float error) { return reaches_target(error, target); });
  return static_cast<double>(end - errors.begin()) / static_cast<double>(errors.size());
}

float error_quantile(const Arm& arm, double share) {
  const std::vector<float>& errors = sorted_errors(arm);
  const double rank = std::ceil(share * static_cast<double>(errors.size()));
  const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, double(errors.size())));
  return errors[index - 1];
}

float random_best_quantile(const Arm& arm, std::uint64_t n, double q) {
  // The best of n is at most e with chance 1 - (1 - F(e))^n.
  return error_quantile(arm, -std::expm1(std::log1p(-q) / static_cast<double>(n)));
}

ErrorRange random_median_range(const Arm& arm, std::uint64_t n, std::size_t runs) {
  // The median of an even number of runs lies between its two middle
  // order statistics; each is where a uniform one stands, through the law
  // of the best of n.
  const std::size_t lower = (runs + 1) / 2, upper = runs / 2 + 1;
  const auto at = [&](double u) {
    return error_quantile(arm, -std::expm1(std::log1p(-u) / static_cast<double>(n)));
  };
  return {at(order_statistic_quantile(lower, runs, 0.025)),
          at(order_statistic_quantile(upper, runs, 0.975))};
}

double random_reached_share(const Arm& arm, std::span<const double> targets, double n) {
  if (targets.empty()) return 0.0;
  double sum = 0.0;
  for (const double target : targets)
    sum += -std::expm1(n * std::log1p(-reaching_share(arm, target)));
  return sum / static_cast<double>(targets.size());
}

std::vector<double> default_targets(std::span<const LabSettings> all) {
  double ceiling = 0, floor = 0;
  for (const LabSettings& settings : all) {
    // The best of n random chromosomes is at most e with chance
    // 1 - (1 - F(e))^n: a half when F(e) = 1 - 2^(-1/n).
    const double share = -std::expm1(-std::log(2.0) / static_cast<double>(settings.population));
    ceiling = std::max(ceiling, static_cast<double>(error_quantile(settings.arm, share)));
    floor = std::max(floor, settings.stop);
  }
  const auto reached_everywhere = [&](double target) {
    return std::all_of(all.begin(), all.end(), [&](const LabSettings& settings) {
      return reaches_target(sorted_errors(settings.arm).front(), target);
    });
  };
  std::vector<double> targets;
  if (reached_everywhere(floor)) targets.push_back(floor);
  for (const double value : one_two_five())
    if (value > floor && value <= ceiling && reached_everywhere(value)) targets.push_back(value);
  std::sort(targets.begin(), targets.end(), std::greater<>());
  return targets;
}

std::vector<std::uint64_t> default_budgets(std::uint64_t budget) {
  std::vector<std::uint64_t> budgets;
  for (const double value : one_two_five())
    if (value >= 10 && value < static_cast<double>(budget))
      budgets.push_back(static_cast<std::uint64_t>(value));
  budgets.push_back(budget);
  return budgets;
}

Status check_targets(const LabSettings& settings, std::span<const double> targets,
                     GridCache& cache) {
  const float nearest = nearest_error(cache, settings.arm);
  for (const double target : targets) {
    if (target < settings.stop)
      return Failure{"target " + general(target) + " is below the stop distance " +
                     general(settings.stop) + ": a run ends before it could reach it"};
    if (!reaches_target(nearest, target))
      return Failure{"target " + general(target) + " is out of reach: no pair of genes is within " +
                     general(target) + " of the target (the nearest is " + exact(nearest) + ")"};
  }
  return done();
}

LadderMarks no_marks(const Ladders& ladders) {
  return {ladders.targets.size(), ladders.budgets.size(), 0, {}, {}, {}};
}

std::uint64_t reached_at(const LadderMarks& marks, std::size_t r, std::size_t k) {
  const std::size_t at = r * marks.targets + k;
  return marks.wide_reached.empty() ? marks.reached[at] : marks.wide_reached[at];
}

void start_runs(LadderMarks& marks, std::size_t runs) {
  // Marks that start empty take room for these runs alone.
  marks.count += runs;
  std::vector<std::uint32_t>& narrow = marks.reached;
  std::vector<std::uint64_t>& wide = marks.wide_reached;
  if (wide.empty())
    narrow.resize(narrow.size() + runs * marks.targets, 0);
  else
    wide.resize(wide.size() + runs * marks.targets, 0);
  marks.best.resize(marks.best.size() + runs * marks.budgets, INFINITY);
}

namespace {

// Run r's mark on target k set to evaluations, the marks widened first
// where it does not fit in 32 bits.
void set_reached(LadderMarks& marks, std::size_t r, std::size_t k, std::uint64_t evaluations) {
  if (marks.wide_reached.empty() && evaluations > UINT32_MAX) {
    marks.wide_reached.assign(marks.reached.begin(), marks.reached.end());
    marks.reached = {};
  }
  const std::size_t at = r * marks.targets + k;
  if (marks.wide_reached.empty())
    marks.reached[at] = static_cast<std::uint32_t>(evaluations);
  else
    marks.wide_reached[at] = evaluations;
}

}  // namespace

void mark_improvement(LadderMarks& marks, const Ladders& ladders, std::size_t r,
                      const Improvement& improvement) {
  for (std::size_t k = 0; k < marks.targets; ++k) {
    const std::uint64_t reached = reached_at(marks, r, k);
    if (reaches_target(improvement.best, ladders.targets[k]) &&
        (reached == 0 || improvement.evaluations < reached))
      set_reached(marks, r, k, improvement.evaluations);
  }
  for (std::size_t j = 0; j < marks.budgets; ++j) {
    float& best = marks.best[r * marks.budgets + j];
    if (improvement.evaluations <= ladders.budgets[j]) best = std::min(best, improvement.best);
  }
}

void end_run(LadderMarks& marks, const Ladders& ladders, std::size_t r, const SeededRun& run) {
  for (std::size_t j = 0; j < marks.budgets; ++j) {
    float& best = marks.best[r * marks.budgets + j];
    // A stuck run's best can no longer change: it stands at every later
    // budget. Another that ended unsolved before a budget says nothing of it.
    if (best == INFINITY || (!run.solved && !run.stuck && run.evaluations < ladders.budgets[j]))
      best = NAN;
  }
}

void mark_run(LadderMarks& marks, const Ladders& ladders, const SeededRun& run,
              std::span<const Improvement> improvements) {
  const std::size_t r = marks.count;
  start_runs(marks, 1);
  for (const Improvement& improvement : improvements)
    mark_improvement(marks, ladders, r, improvement);
  end_run(marks, ladders, r, run);
}

Observation reached_observation(const std::vector<SeededRun>& runs, const LadderMarks& marks,
                                std::size_t r, std::size_t k, std::uint64_t budget) {
  const std::uint64_t at = reached_at(marks, r, k);
  if (at > 0 && at <= budget) return {static_cast<double>(at), false};
  if (runs[r].evaluations > budget) return {static_cast<double>(budget), true};
  return {static_cast<double>(runs[r].evaluations), true, runs[r].stuck};
}

std::vector<Observation> reached_observations(const std::vector<SeededRun>& runs,
                                              const LadderMarks& marks, std::size_t k,
                                              std::uint64_t budget) {
  std::vector<Observation> sample;
  sample.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r)
    sample.push_back(reached_observation(runs, marks, r, k, budget));
  return sample;
}

std::optional<std::vector<double>> bests_after(const LadderMarks& marks, std::size_t j) {
  std::vector<double> bests;
  bests.reserve(marks.count);
  for (std::size_t r = 0; r < marks.count; ++r) {
    const float best = marks.best[r * marks.budgets + j];
    if (std::isnan(best)) return std::nullopt;
    bests.push_back(static_cast<double>(best));
  }
  return bests;
}

std::size_t solved_after(const LadderMarks& marks, std::size_t j, double stop) {
  std::size_t solved = 0;
  for (std::size_t r = 0; r < marks.count; ++r) {
    const float best = marks.best[r * marks.budgets + j];
    if (!std::isnan(best) && reaches_target(best, stop)) ++solved;
  }
  return solved;
}

}  // namespace ga_ik::lab
