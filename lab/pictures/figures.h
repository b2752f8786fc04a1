// The picture each command draws with --svg, from its runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lab/pictures/panels.h"
#include "lab/runs/ladders.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {

// Where a figure goes: a page's text width (6.5 inches, one column of
// panels 620 px wide), a two-column paper's column (3.3 inches, panels 320
// px wide one under another) or a 16:9 slide (13.33 inches, 640 px, two
// panels to a row). 11-pixel text prints at 8.3, 8.2 and 16.5 points.
enum class FigureSize { page, column, slide };

// The panels of each command's picture, by name, in the order drawn: a
// figure draws them one under another, or with a name only that one.
// The last three are the two views, drawn where the runs' improvements are
// known: the expected running time by target, the share of (run, target)
// pairs reached by n evaluations, and the best so far by budget.
inline constexpr std::string_view kRunsPanels[] = {"poses",   "generations", "solved", "restarts",
                                                   "targets", "reached",     "budgets"};
inline constexpr std::string_view kTracePanels[] = {"pose", "fitness"};
inline constexpr std::string_view kComparePanels[] = {"poses", "solved", "targets", "reached",
                                                      "budgets"};
inline constexpr std::string_view kSweepPanels[] = {"solved", "medians", "targets", "reached",
                                                    "budgets"};
// Whether a panel is one of the two views'.
bool is_view_panel(std::string_view name);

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
