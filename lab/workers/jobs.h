// The seeded searches a command runs, spread over worker processes, with a
// progress bar on a terminal.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <vector>

#include "lab/result/result.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {

// Runs every job in up to workers processes and hands each run, with its
// improvements, to take in job order. A failed worker's message names the
// seeds it held.
using TakeRun = std::function<void(std::size_t, const SeededRun&, std::span<const Improvement>)>;
Status run_jobs(const std::vector<Job>& jobs, unsigned workers, const TakeRun& take);

// A progress bar on standard error while it is a terminal, redrawn at most
// ten times a second within the terminal's width: runs done, runs a second
// and the time left.
struct ProgressBar {
  bool live;
  const char* label;
  unsigned long total;
  std::chrono::steady_clock::time_point started, drawn;
};
ProgressBar progress_start(const char* label, unsigned long total);
void progress_show(ProgressBar& bar, unsigned long done);

}  // namespace ga_ik::lab
