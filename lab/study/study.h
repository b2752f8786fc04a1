// What a command ran and what it shows of it: its seeds, settings and runs
// are all that its table, its per-run CSV and its picture need, whether the
// runs were just made or read back from CSV files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/pictures/figures.h"
#include "lab/plan/plan.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {

struct Study {
  StudyKind kind = StudyKind::runs;
  unsigned long first_seed = 1, count = 0;
  LabSettings settings;           // the settings every run shares, but a sweep's one
  std::vector<SeededRun> runs;    // runs and compare: the genetic algorithm's
  std::vector<SeededRun> random;  // compare: random search's, on the same seeds
  std::string vary;               // sweep: the setting varied
  std::vector<SweepRuns> values;  // sweep: each value's runs, on the same seeds
  std::size_t baseline = 0;       // sweep: the value the others are set against
  StudyWhole whole;               // of which these runs are a part
  // Of a study joined without some of its parts: which, as "part 4 of 10
  // missing: seeds 3001-4000"; its seeds are then those of the parts held.
  std::string partial;
  // Where the runs stand on the ladders (a sweep's values hold their own),
  // when their improvements are known: report knows them from files of
  // improvements only.
  bool climbed = false;
  Ladders ladders;
  LadderMarks marks, random_marks;
  // Every run's improvements, where a file needs them all (--ioh): one for
  // each search or value, in the order of study_jobs; empty otherwise.
  std::vector<KeptImprovements> kept;
};

// The searches of a plan, in the order study_of reads their runs: a
// sweep's values one after another, compare's genetic algorithm before
// random search, seeds in order within each. The jobs point into the plan.
std::vector<Job> study_jobs(const StudyPlan& plan);
// The study of those searches' runs, and with their marks on the ladders
// (one for each search or value, in the order of study_jobs) when given.
Study study_of(const StudyPlan& plan, const std::vector<SeededRun>& all,
               const Ladders& ladders = {}, std::vector<LadderMarks> marks = {});

// The ladders a plan's study climbs: its targets and budgets as given, or
// by default targets every search or value can reach and budgets up to the
// longest budget of them.
Ladders study_ladders(const StudyPlan& plan);

// Whether the plan's targets and budgets are ones its study can climb.
Status check_ladders(const StudyPlan& plan);

// The columns an improvement's row leads with, as the study's per-run rows
// do: "" for runs, "search," for compare, "setting,value," for a sweep; and
// those of the k-th search or value of study_jobs.
std::string improvements_lead(const StudyPlan& plan);
std::string improvements_lead(const StudyPlan& plan, std::size_t k);

// The improvements CSV: its head, and an improvement's row.
std::string improvements_csv_header(const std::string& lead);
void append_improvement_row(std::string& csv, const std::string& lead, unsigned seed,
                            const Improvement& improvement);

// The two views of the study, below its table: each target's solved share,
// expected running time and median; each budget's quartiles of the best so
// far; and the area under the share of (run, target) pairs reached.
void print_views(std::FILE* out, const Study& study);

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
// a sweep's values in the order given. It goes to write a piece at a time,
// whenever the rows reach piece bytes, and the rest at the end, so that a
// large study's file is never held whole; the first failure ends it.
Status write_study_csv(const Study& study, std::size_t piece,
                       const std::function<Status(std::string_view)>& write);
// The same file whole.
std::string study_csv(const Study& study);

// The picture of --svg, or its one panel of that name (one of the
// study's kind's, of kRunsPanels and the others).
std::string study_figure(const Study& study, std::string_view panel = "",
                         FigureSize size = FigureSize::page);

// Whether the study's picture has a panel of that name.
bool has_panel(const Study& study, std::string_view panel);

}  // namespace ga_ik::lab
