// What a command ran and what it shows of it: its seeds, settings and runs
// are all that its table, its per-run CSV and its picture need, whether the
// runs were just made or read back from CSV files.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/pictures/figures.h"
#include "lab/runs/runs.h"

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
};

struct Study {
  StudyKind kind = StudyKind::runs;
  unsigned long first_seed = 1, count = 0;
  LabSettings settings;           // the settings every run shares, but a sweep's one
  std::vector<SeededRun> runs;    // runs and compare: the genetic algorithm's
  std::vector<SeededRun> random;  // compare: random search's, on the same seeds
  std::string vary;               // sweep: the setting varied
  std::vector<SweepRuns> values;  // sweep: each value's runs, on the same seeds
  std::size_t baseline = 0;       // sweep: the value the others are set against
};

// The searches of a plan, in the order study_of reads their runs: a
// sweep's values one after another, compare's genetic algorithm before
// random search, seeds in order within each. The jobs point into the plan.
std::vector<Job> study_jobs(const StudyPlan& plan);
// The study of those searches' runs.
Study study_of(const StudyPlan& plan, const std::vector<SeededRun>& all);

// Whether the plan's runs can end (runs_can_end for the settings, or each
// value of a sweep); each distinct grid is searched once.
Status check_runs_can_end(const StudyPlan& plan);

// What may make the plan's runs long, said before they start when no
// budget bounds them: a stop distance that few pairs of genes reach, a
// mutation rate below ga_ik's. One line each, without a line end.
std::vector<std::string> long_run_notes(const StudyPlan& plan);

// The table the command prints.
void print_study(std::FILE* out, const Study& study);

// The per-run CSV: runs in seed order, compare's genetic algorithm first,
// a sweep's values in the order given.
std::string study_csv(const Study& study);

// The picture of --svg, or its one panel of that name (one of the
// study's kind's, of kRunsPanels and the others).
std::string study_figure(const Study& study, std::string_view panel = "",
                         FigureSize size = FigureSize::page);

// The names of the panels of a kind of study's picture.
std::span<const std::string_view> study_panels(StudyKind kind);

// Whether the study's picture has a panel of that name.
bool has_panel(const Study& study, std::string_view panel);

}  // namespace ga_ik::lab
