// A study in the data format of the IOHprofiler project, whose analyser
// (IOHanalyzer) draws the fixed-target and fixed-budget views of many
// algorithms side by side. A function is one arm and target; a data set is
// one search (or one sweep value) on it: a JSON file of its runs, and a
// .dat file of each run's best so far, one line for each time it fell.
//
// Layout, relative to the folder asked for: runs' one data set lies in the
// folder itself; compare's two and a sweep's values lie one in a subfolder
// each (ga and random; 1_NAME_VALUE, 2_NAME_VALUE, ...), as data sets of
// one upload:
//   IOHprofiler_f1_target_2_3_links_5_4.json
//   data_f1_target_2_3_links_5_4/IOHprofiler_f1_DIM2.dat
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lab/result/result.h"
#include "lab/runs/runs.h"
#include "lab/study/study.h"

namespace ga_ik::lab {

// One data set of a study: which runs, on which function, under what name.
struct IohSet {
  std::string folder;  // relative to the study's folder; "" for the folder itself
  unsigned function_id;
  std::string function_name;  // "target_2_3_links_5_4"
  std::string algorithm;      // "GA mutation 2/100 tail 5 elitism", "random search"
  std::string info;           // every setting, and the seeds
  const std::vector<SeededRun>* runs;
  const KeptImprovements* improvements;
};

// The study's data sets, in the order of study_jobs. REQUIRES: the study
// keeps its improvements (Study::kept).
std::vector<IohSet> ioh_sets(const Study& study);

// The files of a data set, relative to the study's folder.
std::string ioh_json_path(const IohSet& set);
std::string ioh_dat_path(const IohSet& set);

// A run's lines in the .dat file: its head, each improvement, and where it
// ended unsolved (at its budget, or stuck) after its last improvement, its
// best so far at its last evaluation.
void append_ioh_run(std::string& dat, const SeededRun& run,
                    std::span<const Improvement> improvements);

// The JSON file of a data set.
std::string ioh_json(const IohSet& set);

// Writes every file of the study through write(relative path, text), the
// text of one file in pieces, one file after another.
using FolderWrite = std::function<Status(const std::string& relative, std::string_view text)>;
Status write_ioh(const Study& study, const FolderWrite& write);

// The expected running time to the stop of a data set's runs, each run
// charged its own evaluations (the lab's), and as IOHanalyzer computes it,
// every unsolved run charged the most evaluations of any run of the set;
// infinite where none solved.
struct IohErts {
  double lab, analyzer;
  std::uint64_t most;  // the evaluations an unsolved run is charged there
};
IohErts ioh_erts(const std::vector<SeededRun>& runs);

}  // namespace ga_ik::lab
