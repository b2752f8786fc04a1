// The tables a command prints and the rows of its CSV files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lab/runs/measures.h"
#include "lab/runs/runs.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

// A statistic as a table shows it, with digits decimals: "> value" when
// censored, "unknown" when only bounded.
std::string shown(const Statistic& s, int digits);

// "N of M solved".
std::string solved_text(const std::vector<SeededRun>& runs);

// The head of a summary table, and one row: the min, median, mean, p90 and
// max of the runs' measure. Counts print whole with halves for medians and
// means; times to the millisecond's thousandth.
// A quantile only bounded prints "unknown", and appends to bounds (when
// given) the line that says between what. Here and below, budget reads
// the runs as cut_at(runs, budget) leaves them, without a cut copy.
void print_summary_header(std::FILE* out);
void print_summary(std::FILE* out, const char* label, const std::vector<SeededRun>& runs,
                   Measure measure, std::vector<std::string>* bounds = nullptr,
                   std::uint64_t budget = UINT64_MAX);
// The bounds of the quantiles a table printed as "unknown", once below it.
void print_bounds_note(std::FILE* out, const std::vector<std::string>& bounds);

// The rows of the runs' measures: generations (for the genetic algorithm),
// evaluations, distinct evaluations, rand draws and time per run.
void print_run_lengths(std::FILE* out, const std::vector<SeededRun>& runs, Search search);

// The lines below a table for one search: the solved share with its
// exact interval, the median and mean of the evaluations with theirs, the
// expected running time, and, for the genetic algorithm, the cut-off at
// which restarts would cost least.
// restart_cap: where the runs' first fresh start comes, when they restart
// of their own (first_attempt_evaluations), past which no cut-off is
// offered.
void print_search(std::FILE* out, const char* label, const std::vector<SeededRun>& runs,
                  Search search, double restart_cap = HUGE_VAL, std::uint64_t budget = UINT64_MAX);

// Which interval each line gives.
void print_interval_note(std::FILE* out);

// A table whose columns are as wide as their widest cell, the first one
// left-aligned; a first cell too long for the line gets a line of its own.
void print_table(std::FILE* out, const std::vector<std::vector<std::string>>& rows);

// How many of the runs ended stuck, and what that means, once, when any did.
std::size_t stuck_count(const std::vector<SeededRun>& runs, std::uint64_t budget = UINT64_MAX);
void print_stuck_note(std::FILE* out, std::size_t stuck);

// A share's exact interval, "99.6% to 100.0%", with enough decimals that
// its ends differ.
std::string share_interval_text(const Proportion& share);

// What "> x" and "-" in a table mean, once, when they appear.
void print_censoring_note(std::FILE* out, bool any_censored, bool any_missing);

// The longest row of a per-run CSV, with room to spare beyond the longest
// sweep value's text (kLongestValueText): report refuses a longer line at
// once.
inline constexpr std::size_t kLongestRow = 4096;

// The per-run CSV's columns, after any leading ones of the command and
// before the settings' columns.
inline constexpr const char* kRunColumns =
    "seed,solved,generations,evaluations,distinct,draws,seconds,theta1,theta2,fitness,branch";

// The columns a sweep's rows lead with: the setting, the value, and 1 for
// the value the others are compared with (0 for the others).
inline constexpr const char* kSweepLead = "setting,value,baseline,";

// The per-run CSV's last columns: the whole study its rows are a part of,
// its first seed, its count and how many parts its seeds were cut into
// (--shard), the same in every row; and their values.
inline constexpr const char* kStudyColumns = ",study_first_seed,study_count,study_parts";
std::string study_csv_values(unsigned long first_seed, unsigned long count, std::uint64_t parts);

// The whole head of a per-run CSV with the given leading columns ("" for
// none, "search," or kSweepLead).
std::string run_csv_header(const std::string& lead);

// A field quoted for CSV when it holds a comma or a quote.
std::string csv_field(const std::string& text);

// Appends lead, the run's row, the settings it ran with and the study's
// values (study_csv_values); random search leaves generations empty.
void append_run_row(std::string& csv, const std::string& lead, const SeededRun& run, Search search,
                    const LabSettings& settings, const std::string& study);

// The trace CSV, one row per generation, made as the run goes: its head,
// the end every row shares (the seed and settings, so that traces of
// several runs concatenate and still tell one from another), and one row.
// Every number is written in full, floats widened to double, so that best
// <= mean <= worst holds in the file as in the run.
std::string trace_csv_header();
std::string trace_csv_end(unsigned seed, const LabSettings& settings);
void append_trace_row(std::string& csv, const TraceRow& row, const std::string& end);

}  // namespace ga_ik::lab
