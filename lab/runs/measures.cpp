/*
 * Turns finished runs into samples for the statistics, one observation a run on the chosen scale.
 * Budgets are applied first, by cut_run, and only then is the measure read, so a run cut short
 * enters the sample as unsolved.
 */
#include "lab/runs/measures.h"

#include <algorithm>

namespace ga_ik::lab {

Observation observation(const SeededRun& run, Measure measure) {
  double value = 0;
  switch (measure) {
    case Measure::generations:
      value = run.generations;
      break;
    case Measure::evaluations:
      value = static_cast<double>(run.evaluations);
      break;
    case Measure::distinct:
      value = static_cast<double>(run.distinct);
      break;
    case Measure::draws:
      value = static_cast<double>(run.draws);
      break;
    case Measure::milliseconds:
      value = run.seconds * 1000.0;
      break;
  }
  // A stuck run is unsolved too, so it carries both marks.
  return {value, !run.solved, run.stuck};
}

std::vector<Observation> observations(const std::vector<SeededRun>& runs, Measure measure) {
  std::vector<Observation> sample;
  sample.reserve(runs.size());
  for (const SeededRun& run : runs) sample.push_back(observation(run, measure));
  return sample;
}

SortedSample sorted_sample(const std::vector<SeededRun>& runs, Measure measure,
                           std::uint64_t budget) {
  // Each run is cut as it is read, so no cut copy of the whole vector is made.
  return sorted_sample(
      runs.size(), [&](std::size_t i) { return observation(cut_run(runs[i], budget), measure); });
}

SeededRun cut_run(SeededRun run, std::uint64_t budget) {
  // A run that solved exactly on the budget stays solved.
  if (run.evaluations <= budget) return run;
  run.solved = run.stuck = false;
  run.evaluations = budget;
  // With 1000 evaluations, 700 of them distinct, a budget of 500 leaves 500 of each.
  run.distinct = static_cast<std::uint32_t>(std::min<std::uint64_t>(run.distinct, budget));
  return run;
}

std::vector<SeededRun> cut_at(const std::vector<SeededRun>& runs, std::uint64_t budget) {
  std::vector<SeededRun> cut;
  cut.reserve(runs.size());
  for (const SeededRun& run : runs) cut.push_back(cut_run(run, budget));
  return cut;
}

Summary evaluations_of(const std::vector<SeededRun>& runs) {
  return summarize(observations(runs, Measure::evaluations));
}

}  // namespace ga_ik::lab
