// What a study is before it runs, and what is asked of its picture: the
// value the command line and the playground's page build, and the commands
// take, below both sides of that seam (neither the parser nor the page
// needs the study's computing rooms to make one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/settings/settings.h"

namespace ga_ik::lab {

// The three kinds of study: runs of the genetic algorithm, the genetic
// algorithm beside random search on the same seeds, and a sweep of one
// setting's values on the same seeds.
enum class StudyKind { runs, compare, sweep };

// One value of a sweep: its text as given and the settings it makes.
struct SweepValue {
  std::string text;
  LabSettings settings;
};

// The whole study a study's runs are a part of: its seeds and how many
// parts --shard cut them into (1: the study is whole). A slice's rows carry
// it, so that report knows which parts it lacks.
struct StudyWhole {
  unsigned long first_seed = 1, count = 0;
  std::uint64_t parts = 1;

  friend bool operator==(const StudyWhole&, const StudyWhole&) = default;
};

// What a study is, before it runs: whoever asks for one (the command line,
// the playground's page) describes it by this value alone.
struct StudyPlan {
  StudyKind kind = StudyKind::runs;
  unsigned long first_seed = 1, count = 100;
  LabSettings settings;  // the settings every run shares, but a sweep's one
  bool bounded = false;  // a budget was given, for every run or as swept values
  std::string vary;      // sweep: the setting varied
  std::vector<SweepValue> values;
  std::size_t baseline = 0;  // sweep: the value the others are compared with, seed by seed
  StudyWhole whole;          // of which the seeds above are a part; count 0: they are all
  // The ladders' rungs as given; empty: the defaults (study_ladders).
  std::vector<double> targets;
  std::vector<std::uint64_t> budgets;
};

// The longest text of a sweep's value.
inline constexpr std::size_t kLongestValueText = 1000;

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
// The two views' panels, the last of every study's.
inline constexpr std::string_view kViewPanels[] = {"targets", "reached", "budgets"};
inline bool is_view_panel(std::string_view name) {
  for (const std::string_view view : kViewPanels)
    if (view == name) return true;
  return false;
}

// The names of the panels of a kind of study's picture.
inline std::span<const std::string_view> study_panels(StudyKind kind) {
  switch (kind) {
    case StudyKind::compare:
      return kComparePanels;
    case StudyKind::sweep:
      return kSweepPanels;
    default:
      return kRunsPanels;
  }
}

}  // namespace ga_ik::lab
