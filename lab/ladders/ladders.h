// The two views of a benchmark, read off the moments each run's best so
// far fell: for each of a ladder of targets, the evaluations a run needed to
// reach it (fixed target); for each of a ladder of budgets, the best a run
// had reached by then (fixed budget). A study keeps only these marks per
// run, however long its runs: the improvements themselves go to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lab/result/result.h"
#include "lab/runs/runs.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

// Targets from the highest down, budgets from the least up.
struct Ladders {
  std::vector<double> targets;
  std::vector<std::uint64_t> budgets;
};
// At most this many targets and budgets.
inline constexpr std::size_t kMaxRungs = 64;

// The targets a study of these settings climbs by default: 1, 2 and 5 in
// each decade from the first population's typical best (the median best of
// its random chromosomes, read off the grid) down to the stop, and the stop
// itself; only targets some pair of genes reaches. For several settings
// (a sweep's values), the targets all of them can climb: from the highest
// typical best down to the highest stop, each reached on every arm.
std::vector<double> default_targets(std::span<const LabSettings> all);
inline std::vector<double> default_targets(const LabSettings& settings) {
  return default_targets(std::span<const LabSettings>(&settings, 1));
}

// The budgets by default: 1, 2 and 5 in each decade from 10 evaluations up
// to the budget, and the budget itself.
std::vector<std::uint64_t> default_budgets(std::uint64_t budget);

// Whether every target is one a study of the settings can climb: no lower
// than the stop (a run ends there) and reached by some pair of genes.
Status check_targets(const LabSettings& settings, std::span<const double> targets,
                     GridCache& cache);

// The share of all pairs of valid genes that reach the target: random
// search's exact chance of reaching it with each evaluation.
double reaching_share(const Arm& arm, double target);

// The least reach error among the first `share` of all pairs of valid
// genes, ordered by their errors (0 < share <= 1): the share-quantile of the
// error of one random chromosome.
float error_quantile(const Arm& arm, double share);

// Random search's law for uniform pairs: its evaluations as independent
// draws of a pair of valid genes, so the grid's errors give everything (the
// draws of rand() % 2 bits are not quite uniform). The q-quantile
// of the best of n evaluations:
float random_best_quantile(const Arm& arm, std::uint64_t n, double q);
// the 95% range of the median (R's quantile's) over runs searches of n
// evaluations each:
struct ErrorRange {
  float low, high;
};
ErrorRange random_median_range(const Arm& arm, std::uint64_t n, std::size_t runs);
// and the share of (search, target) pairs reached within n evaluations,
// the mean over the targets of 1 - (1 - p)^n.
double random_reached_share(const Arm& arm, std::span<const double> targets, double n);

// Where runs stand on the ladders, run r's marks at r * targets + k and
// r * budgets + j: the evaluations at which its best so far first reached
// target k (0: never, within its evaluations), and its best so far after
// budget j's evaluations (NaN where unknown: none made yet, or the run ended
// unsolved before, not stuck: a stuck run's best stands for good). The
// evaluations are kept in 32 bits while every mark fits, as a study's
// usually do, and in 64 from the first that does not: a study's memory is
// mostly its marks.
struct LadderMarks {
  std::size_t targets = 0, budgets = 0;
  std::size_t count = 0;  // runs marked
  std::vector<std::uint32_t> reached;
  std::vector<std::uint64_t> wide_reached;  // instead of reached, once widened
  std::vector<float> best;
};
LadderMarks no_marks(const Ladders& ladders);
// Run r's mark on target k.
std::uint64_t reached_at(const LadderMarks& marks, std::size_t r, std::size_t k);

// Adds a run to the marks, with its improvements in any order.
void mark_run(LadderMarks& marks, const Ladders& ladders, const SeededRun& run,
              std::span<const Improvement> improvements);

// The same a step at a time, for improvements read back from files: runs
// with no mark yet, an improvement of run r, and its end.
void start_runs(LadderMarks& marks, std::size_t runs);
void mark_improvement(LadderMarks& marks, const Ladders& ladders, std::size_t r,
                      const Improvement& improvement);
void end_run(LadderMarks& marks, const Ladders& ladders, std::size_t r, const SeededRun& run);

// The runs' evaluations to target k, censored at the run's end where it
// never reached it, and never reaching it where the run ended stuck; cut at
// budget as cut_at cuts runs (a run that reached it later is censored
// there).
std::vector<Observation> reached_observations(const std::vector<SeededRun>& runs,
                                              const LadderMarks& marks, std::size_t k,
                                              std::uint64_t budget = UINT64_MAX);
// The same of run r alone.
Observation reached_observation(const std::vector<SeededRun>& runs, const LadderMarks& marks,
                                std::size_t r, std::size_t k, std::uint64_t budget);
// The runs' best so far after budget j; none when some run's is unknown.
std::optional<std::vector<double>> bests_after(const LadderMarks& marks, std::size_t j);
// How many runs had reached the stop after budget j.
std::size_t solved_after(const LadderMarks& marks, std::size_t j, double stop);

}  // namespace ga_ik::lab
