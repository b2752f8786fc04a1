// The measures of seeded runs as samples for the statistics: how long each
// run took on one scale, an unsolved run censored at its end.
#pragma once

#include <vector>

#include "lab/runs/runs.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

// What a run-length row measures.
enum class Measure { generations, evaluations, distinct, draws, milliseconds };

// The runs' values of a measure, unsolved runs censored and stuck ones
// never solving.
std::vector<Observation> observations(const std::vector<SeededRun>& runs, Measure measure);
Observation observation(const SeededRun& run, Measure measure);
// The same laid out for the estimators, in less room; of the runs as
// cut_at(runs, budget) leaves them.
SortedSample sorted_sample(const std::vector<SeededRun>& runs, Measure measure,
                           std::uint64_t budget = UINT64_MAX);

// The runs as a budget of evaluations would have left them, so that
// searches with different budgets are set side by side on the least: a run
// not solved within it ends unsolved there, its distinct evaluations at
// most the budget (no more than it had made by then, and no more than it
// needed). Generations, draws and seconds stay as they were: only the
// evaluation rows read runs cut so.
std::vector<SeededRun> cut_at(const std::vector<SeededRun>& runs, std::uint64_t budget);
// The same of one run, for a study that reads its runs cut one by one
// rather than hold a cut copy of them all.
SeededRun cut_run(SeededRun run, std::uint64_t budget);

// The summary of the runs' evaluations.
Summary evaluations_of(const std::vector<SeededRun>& runs);

}  // namespace ga_ik::lab
