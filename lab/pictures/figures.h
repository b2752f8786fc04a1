// The picture each command draws with --svg, from its runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lab/pictures/panels.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {

// The panels of each command's picture, by name, in the order drawn: a
// figure draws them one under another, or with a name only that one.
inline constexpr std::string_view kRunsPanels[] = {"poses", "generations", "solved", "restarts"};
inline constexpr std::string_view kTracePanels[] = {"pose", "fitness"};
inline constexpr std::string_view kComparePanels[] = {"poses", "solved"};
inline constexpr std::string_view kSweepPanels[] = {"solved", "medians"};

// runs: the poses found beside the exact ones, and the histogram of
// generations.
std::string runs_figure(const std::vector<SeededRun>& runs, const LabSettings& settings,
                        std::string_view panel = "");

// trace: the best pose and the fitness by generation.
std::string trace_figure(const SeededRun& run, const TraceSummary& trace,
                         const LabSettings& settings, std::string_view panel = "");

// compare: the exact poses and their nearest genes, and the share of runs
// solved by n evaluations for both searches beside random search's law.
std::string compare_figure(const std::vector<SeededRun>& ga, const std::vector<SeededRun>& random,
                           const LabSettings& settings, const GridResult& grid,
                           std::string_view panel = "");

// One value of a sweep and its runs.
struct SweepRuns {
  std::string label;
  LabSettings settings;
  std::vector<SeededRun> runs;
};
// sweep: the share of runs solved by n evaluations for every value, and the
// median and quartiles against the value.
std::string sweep_figure(const std::string& vary, const std::vector<SweepRuns>& values,
                         std::string_view panel = "");

}  // namespace ga_ik::lab
