// The picture each command draws with --svg, from its runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lab/ladders/ladders.h"
#include "lab/pictures/panels.h"
#include "lab/plan/plan.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {

// Where a figure's searches stand on the ladders, for the views' panels:
// none when the improvements are not known.
struct Climbs {
  const Ladders* ladders = nullptr;
  const LadderMarks* ga = nullptr;      // runs and compare
  const LadderMarks* random = nullptr;  // compare
};

// runs: the poses found beside the exact ones, and the histogram of
// generations.
std::string runs_figure(const std::vector<SeededRun>& runs, const LabSettings& settings,
                        std::string_view panel = "", FigureSize size = FigureSize::page,
                        const Climbs& climbs = {});

// trace: the best pose and the fitness by generation.
std::string trace_figure(const SeededRun& run, const TraceSummary& trace,
                         const LabSettings& settings, std::string_view panel = "",
                         FigureSize size = FigureSize::page);

// compare: the exact poses and their nearest genes, and the share of runs
// solved by n evaluations for both searches beside random search's law.
std::string compare_figure(const std::vector<SeededRun>& ga, const std::vector<SeededRun>& random,
                           const LabSettings& settings, const GridResult& grid,
                           std::string_view panel = "", FigureSize size = FigureSize::page,
                           const Climbs& climbs = {});

// One value of a sweep and its runs.
struct SweepRuns {
  std::string label;
  LabSettings settings;
  std::vector<SeededRun> runs;
  LadderMarks marks = {};  // where the runs stand on the study's ladders
};
// The least and the largest of the values' budgets: the evaluations at
// which their unsolved runs end.
struct BudgetRange {
  std::uint64_t least, largest;
};
BudgetRange budget_range(const std::vector<SweepRuns>& values);
// sweep: the share of runs solved by n evaluations for every value, and the
// median and quartiles against the value.
// With ladders, each value's marks are its own.
std::string sweep_figure(const std::string& vary, const std::vector<SweepRuns>& values,
                         std::string_view panel = "", FigureSize size = FigureSize::page,
                         const Ladders* ladders = nullptr);

}  // namespace ga_ik::lab
