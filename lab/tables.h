// The tables a command prints and the rows of its CSV files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lab/experiments.h"
#include "lab/statistics.h"

namespace ga_ik::lab {

// A statistic as a table shows it, with digits decimals: "> value" when
// censored.
std::string shown(const Statistic& s, int digits);

// "N of M solved".
std::string solved_text(const std::vector<SeededRun>& runs);
std::size_t solved_count(const std::vector<SeededRun>& runs);

// The summary of the runs' evaluations, unsolved runs censored.
Summary evaluations_of(const std::vector<SeededRun>& runs);

// The head of a summary table, and one row: min, median, mean, p90, max.
// Counts print whole with halves for medians and means; times to the
// millisecond's thousandth.
void print_summary_header(std::FILE* out);
void print_summary(std::FILE* out, const char* label, const Summary& s, bool times);

// The 95% intervals of a summary's median and mean, one line each.
void print_intervals(std::FILE* out, const char* label, const Summary& s);

// The per-run CSV's columns, after any leading ones of the command.
inline constexpr const char* kRunColumns =
    "seed,solved,generations,evaluations,draws,seconds,theta1,theta2,fitness,branch";

// A field quoted for CSV when it holds a comma or a quote.
std::string csv_field(const std::string& text);

// Appends lead and the run's row; random search leaves generations empty.
void append_run_row(std::string& csv, const std::string& lead, const SeededRun& run, bool genetic);

// The trace CSV, one row per generation, made as the run goes: its head,
// the end every row shares (the seed and settings, so that traces of
// several runs concatenate and still tell one from another), and one row.
// Every number is written in full, floats widened to double, so that best
// <= mean <= worst holds in the file as in the run.
std::string trace_csv_header();
std::string trace_csv_end(unsigned seed, const LabSettings& settings);
void append_trace_row(std::string& csv, const TraceRow& row, const std::string& end);

}  // namespace ga_ik::lab
