/*
 * Turns seeded runs into the text tables and notes of a report, and into the rows of CSV files.
 * The printing half cuts and sorts the runs into a sample, summarizes it and writes lines to the
 * given stream; quantiles known only within bounds are collected on the way and explained in a
 * note after the table. The CSV half appends to a caller's string, and its header and row builders
 * must keep the same column order. Nothing is kept between calls, so whatever two steps share is
 * passed as an argument.
 */
#include "lab/study/tables.h"

#include <cmath>
#include <limits>

#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

constexpr int kCounts = 0;  // decimals of whole counts
constexpr int kHalves = 1;  // medians and means of counts
constexpr int kTimes = 3;   // milliseconds

// A label without the blanks that indent it.
std::string trimmed(const char* label) {
  std::string text(label);
  // A label that is empty or all blanks makes find_first_not_of return npos; the min turns that
  // into the text's size, so substr gives an empty string instead of throwing.
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

}  // namespace

// The bounded test comes first, so a value known only between bounds never shows a number, even if
// it is censored too. A censored 12.5 at one digit reads "> 12.5".
std::string shown(const Statistic& s, int digits) {
  if (s.bounded) return "unknown";
  const std::string value = fixed(s.value, digits);
  return s.censored ? "> " + value : value;
}

std::string solved_text(const std::vector<SeededRun>& runs) {
  return whole(solved_count(runs)) + " of " + whole(runs.size()) + " solved";
}

// The column widths here must match those of the row format in print_summary, or headings and
// figures drift apart.
void print_summary_header(std::FILE* out) {
  std::fprintf(out, "%-20s %10s %11s %11s %10s %11s\n", "", "min", "median", "mean", "p90", "max");
}

// Prints one row of the table. Quantiles left between bounds show as "unknown" in the row and,
// when bounds is not null, add their range to it for print_bounds_note.
void print_summary(std::FILE* out, const char* label, const std::vector<SeededRun>& runs,
                   Measure measure, std::vector<std::string>* bounds, std::uint64_t budget) {
  const SortedSample sample = sorted_sample(runs, measure, budget);
  // Only generations and evaluations are where the budget cuts every
  // unsolved run off alike; on the other scales it cuts each off where it
  // stands.
  std::vector<Statistic> bounded;
  if (measure != Measure::generations && measure != Measure::evaluations)
    bounded = quantiles_under_dependent_censoring(sample, {0.5, 0.9});
  Summary s = summarize(sample);
  // The order follows the quantiles asked for above: 0.5 first, then 0.9. An empty vector means
  // the measure is generations or evaluations, and the summary's own quantiles stand.
  if (!bounded.empty()) {
    s.median = bounded[0];
    s.p90 = bounded[1];
  }
  const bool times = measure == Measure::milliseconds;
  // For counts, min and max are printed whole, while the median, mean and p90 get a decimal since
  // they can fall between two counts. Times use three decimals throughout.
  const int whole_digits = times ? kTimes : kCounts;
  const int half_digits = times ? kTimes : kHalves;
  // The pointers reach into s after its quantiles have been replaced, so the text reports the
  // final values. An entry reads like "rand draws: p90 between 120.0 and 340.0".
  for (const auto& [name, q] : {std::pair{"median", &s.median}, std::pair{"p90", &s.p90}})
    if (q->bounded && bounds)
      bounds->push_back(trimmed(label) + ": " + name + " between " + fixed(q->value, half_digits) +
                        " and " + fixed(q->high, half_digits));
  // The strings returned by shown live until the end of this whole call, which is what keeps their
  // c_str pointers valid. A label over 20 characters is not cut and pushes its row to the right.
  std::fprintf(out, "%-20s %10s %11s %11s %10s %11s\n", label, shown(s.min, whole_digits).c_str(),
               shown(s.median, half_digits).c_str(), shown(s.mean, half_digits).c_str(),
               shown(s.p90, half_digits).c_str(), shown(s.max, whole_digits).c_str());
}

void print_bounds_note(std::FILE* out, const std::vector<std::string>& bounds) {
  if (bounds.empty()) return;
  std::string text;
  for (const std::string& bound : bounds) text += (text.empty() ? "" : "; ") + bound;
  std::fputs(wrapped("",
                     "unknown: unsolved runs cut off below it, each anywhere above where it "
                     "stopped, leave the value between bounds: " +
                         text,
                     2)
                 .c_str(),
             out);
}

// The note has to come last, because the rows before it fill bounds. Only the three measures that
// print_summary treats as dependently censored are given the vector; generations are left out for
// a search that is not genetic.
void print_run_lengths(std::FILE* out, const std::vector<SeededRun>& runs, Search search) {
  std::vector<std::string> bounds;
  print_summary_header(out);
  if (search == Search::genetic) print_summary(out, "generations", runs, Measure::generations);
  print_summary(out, "fitness evaluations", runs, Measure::evaluations);
  print_summary(out, "distinct evaluations", runs, Measure::distinct, &bounds);
  print_summary(out, "rand draws", runs, Measure::draws, &bounds);
  print_summary(out, "time per run (ms)", runs, Measure::milliseconds, &bounds);
  print_bounds_note(out, bounds);
}

// Asks each run as cut_run leaves it at the budget rather than reading the flag of the full run,
// so the count agrees with a sample cut at the same budget.
std::size_t stuck_count(const std::vector<SeededRun>& runs, std::uint64_t budget) {
  return static_cast<std::size_t>(std::count_if(
      runs.begin(), runs.end(), [&](const SeededRun& run) { return cut_run(run, budget).stuck; }));
}

void print_stuck_note(std::FILE* out, std::size_t stuck) {
  if (stuck == 0) return;
  std::fputs(wrapped("",
                     "stuck: a run whose generation had fewer than two members owning slots "
                     "of the wheel, so that no two distinct parents could be drawn; it ends "
                     "there, a failure that no budget would have solved: the quantiles count "
                     "it as never solving, its best so far stands at every later budget, and "
                     "the expected running time charges the evaluations it made",
                     0)
                 .c_str(),
             out);
}

std::string share_interval_text(const Proportion& share) {
  // Enough decimals that the two ends differ, as 99.96% and 100.00% do.
  int digits = 1;
  // With ends of 99.96% and 100%, one decimal gives 100.0% twice, so a second is added. Equal ends
  // stay at one decimal, and the limit of 8 stops the loop for ends that differ by almost nothing.
  while (digits < 8 && share.low < share.high &&
         fixed(100 * share.low, digits) == fixed(100 * share.high, digits))
    ++digits;
  return fixed(100 * share.low, digits) + "% to " + fixed(100 * share.high, digits) + "%";
}

// Prints the solved share, then the median, mean, expected running time and restart estimate, as
// far as the sample supports each. The sample, the summary and the stuck count all take the same
// budget, so the figures describe the same cut runs.
void print_search(std::FILE* out, const char* label, const std::vector<SeededRun>& runs,
                  Search search, double restart_cap, std::uint64_t budget) {
  const SortedSample sample = sorted_sample(runs, Measure::evaluations, budget);
  const Summary s = summarize(sample);
  // The sample's censored entries are its unsolved runs, so the rest are those solved within the
  // budget.
  const std::size_t solved = s.count - s.censored;
  const Proportion share = success_interval(solved, runs.size());
  const std::size_t stuck = stuck_count(runs, budget);
  const std::string head = std::string(label) + ", " + whole(solved) + " of " + whole(runs.size()) +
                           " solved" + (stuck > 0 ? ", " + whole(stuck) + " stuck" : std::string());
  // The joining blank counts as well: lengths adding up to 79 make a line of exactly 80, and 80
  // already moves the interval to the next line.
  const std::string interval = "(95% interval " + share_interval_text(share) + ")";
  // The interval on a line of its own when both do not fit in 80 columns.
  std::fprintf(out, "%s%s%s\n", head.c_str(), head.size() + interval.size() < 80 ? " " : "\n  ",
               interval.c_str());
  if (s.has_median_interval)
    std::fprintf(out, "  median %s evaluations (95%% interval %s to %s)\n",
                 shown(s.median, kHalves).c_str(), shown(s.median_ci.low, kCounts).c_str(),
                 shown(s.median_ci.high, kCounts).c_str());
  // The restart estimate's cut-off first, so that every interval, and the
  // cut-off chosen anew, comes from one set of resamples.
  const std::vector<RestartPoint> curve =
      search == Search::genetic ? restart_curve(sample, restart_cap) : std::vector<RestartPoint>{};
  const RestartPoint best = best_restart(curve);
  // A finite estimate means that some cut-off had enough solved runs. Otherwise run_intervals gets
  // an infinite cut-off and no RestartSearch, and the restart lines below are not reached.
  const bool restarts = std::isfinite(best.ert);
  const RunIntervals intervals =
      run_intervals(sample, restarts ? best.cutoff : HUGE_VAL,
                    restarts ? std::optional(RestartSearch{restart_cap}) : std::nullopt);
  // An empty sample takes neither branch and prints no mean line at all, rather than calling the
  // mean hidden by unsolved runs.
  if (const std::optional<MeanInterval>& mean = intervals.mean) {
    // Every run solved: the expected running time is the mean itself, one
    // number with one interval.
    std::fprintf(out, "  mean %s evaluations (95%% interval %s to %s)\n",
                 shown(s.mean, kHalves).c_str(), stable(mean->low, mean->low_error).c_str(),
                 stable(mean->high, mean->high_error).c_str());
    std::fprintf(out, "    = the expected running time, every run being solved\n");
  } else if (s.count > 0) {
    std::fprintf(out, "  mean unknown: unsolved runs hide it (%s)\n",
                 shown(s.mean, kHalves).c_str());
  }
  const ExpectedTime& ert = intervals.ert;
  if (std::isfinite(ert.value))
    std::fprintf(out, "  expected running time %s evaluations (95%% interval %s to %s)\n",
                 rounded(ert.value, 4).c_str(), stable(ert.low, ert.low_error).c_str(),
                 stable(ert.high, ert.high_error).c_str());
  // A search that is not genetic has an empty curve and ends here without a word; a curve with
  // points but no finite estimate goes on to say why there is no restart advice.
  if (curve.empty()) return;
  if (!restarts) {
    std::fprintf(out,
                 "  restarts: fewer than %s runs solved within any cut-off, so the sample\n"
                 "    cannot tell where a restart would pay\n",
                 whole(kMinRestartSolved).c_str());
    return;
  }
  const MeanInterval& band = intervals.restart;
  std::fprintf(out, "  with a restart every %s evaluations: %s (estimated)\n",
               fixed(best.cutoff, 0).c_str(), rounded(best.ert, 4).c_str());
  // Each end is tested by itself, so one may show "-" while the other has a number.
  std::fprintf(out, "    95%% interval %s to %s, resting on %s runs solved within it\n",
               std::isfinite(band.low) ? stable(band.low, band.low_error).c_str() : "-",
               std::isfinite(band.high) ? stable(band.high, band.high_error).c_str() : "-",
               whole(best.solved).c_str());
  // The cut-off is itself an estimate, and the least of a noisy curve lies
  // below what its cut-off costs: a bootstrap that chooses it anew says by
  // how much.
  const RestartChoice& choice = intervals.choice;
  if (std::isfinite(choice.corrected))
    std::fputs(
        wrapped("    ", "the cut-off chosen anew in resamples of the runs: " +
                            fixed(choice.cutoff_low, 0) + " to " + fixed(choice.cutoff_high, 0) +
                            " evaluations (95%); the least of a noisy curve is optimistic, "
                            "corrected for it " +
                            rounded(choice.corrected, 4))
            .c_str(),
        out);
  // A finite cap marks runs that restart by themselves; an infinite one needs no such remark.
  if (std::isfinite(restart_cap))
    std::fputs(wrapped("    ", "these runs restart of their own after " + grouped(restart_cap) +
                                   " evaluations: cut-offs are offered within a run's first "
                                   "attempt only, for a run started afresh")
                   .c_str(),
               out);
}

void print_interval_note(std::FILE* out) {
  // The text is itself the format string, so a percent sign added to it must be doubled. The
  // methods it names have to stay in step with how the intervals are computed.
  std::fprintf(out,
               "Intervals: solved share Clopper-Pearson; median Kaplan-Meier (log-log); mean\n"
               "BCa bootstrap; expected running time (ERT: all evaluations over the runs\n"
               "solved) bootstrap; bootstrap ends to the digits their resampling leaves\n"
               "standing, at most 3.\n");
}

// Explains the marks "> " from shown and "-" from print_search; the caller says which of them its
// tables used.
void print_censoring_note(std::FILE* out, bool any_censored, bool any_missing) {
  if (any_censored)
    std::fprintf(out, "\"> x\": unsolved runs hide the value, which lies above x.\n");
  if (any_missing) std::fprintf(out, "\"-\": too few solved runs for an interval.\n");
}

// A field with a comma or quote is wrapped in quotes and its inner quotes are doubled, so that a
// reader does not end it early: say "5" becomes "say ""5""".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The leading comma lets the result follow the settings values directly: seed 1, count 40 and 1
// part give ",1,40,1".
std::string study_csv_values(unsigned long first_seed, unsigned long count, std::uint64_t parts) {
  return "," + whole(first_seed) + "," + whole(count) + "," + whole(parts);
}

// No comma is put after lead, so a lead that isn't empty must end with its own. The order of lead,
// run, settings and study columns is the one append_run_row writes.
std::string run_csv_header(const std::string& lead) {
  return lead + kRunColumns + settings_csv_header() + kStudyColumns + "\n";
}

void append_run_row(std::string& csv, const std::string& lead, const SeededRun& run, Search search,
                    const LabSettings& settings, const std::string& study) {
  const double theta1 = static_cast<double>(angle_of(run.best.first));
  const double theta2 = static_cast<double>(angle_of(run.best.second));
  csv += lead;
  // Another search leaves the generations cell empty but keeps its comma, so the later columns
  // stay under their headings.
  csv += whole(run.seed) + "," + (run.solved ? "1" : "0") + "," +
         (search == Search::genetic ? std::to_string(run.generations) : "") + "," +
         whole(run.evaluations) + "," + whole(run.distinct) + "," + whole(run.draws) + "," +
         fixed(run.seconds, 6) + "," + general(theta1, 9) + "," + general(theta2, 9) + "," +
         general(static_cast<double>(run.best.fitness), 9) + "," +
         (elbow_branch(theta2) == 0 ? "plus" : "minus") + settings_csv_values(settings) + study +
         "\n";
}

std::string trace_csv_header() {
  return "generation,evaluations,best,mean,std,worst,theta1,theta2,seed" + settings_csv_header() +
         "\n";
}

// The seed, the settings and the newline are the same for every row of a run, so this text can be
// built once and passed to each append_trace_row call.
std::string trace_csv_end(unsigned seed, const LabSettings& settings) {
  return "," + whole(seed) + settings_csv_values(settings) + "\n";
}

// Adds no newline of its own: end must bring it, as trace_csv_end does, or the rows run together.
void append_trace_row(std::string& csv, const TraceRow& row, const std::string& end) {
  csv += std::to_string(row.generation) + "," + whole(row.evaluations) + "," +
         exact(static_cast<double>(row.best)) + "," + exact(row.mean) + "," + exact(row.std) + "," +
         exact(static_cast<double>(row.worst)) + "," + exact(static_cast<double>(row.theta1)) +
         "," + exact(static_cast<double>(row.theta2)) + end;
}

// Needs at least one row, and no row may have more cells than the first, which sets the number of
// columns; each row needs its label cell. Widths are counted in bytes.
void print_table(std::FILE* out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 1; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  std::size_t rest = 0;
  for (std::size_t c = 1; c < width.size(); ++c) rest += width[c] + 2;
  // The label column gets what the others leave of 80: widths 10 and 8 with two blanks each take
  // 22, leaving 58. The test keeps the unsigned subtraction from wrapping when they take more than
  // 80.
  const std::size_t room = rest < 80 ? 80 - rest : 0;
  for (const auto& row : rows) width[0] = std::max(width[0], std::min(row[0].size(), room));
  for (const auto& row : rows) {
    // A label too long for its column gets a line to itself, and its values follow on the next
    // line behind blanks, still aligned with the other rows.
    if (row[0].size() > width[0]) std::fprintf(out, "%s\n", row[0].c_str());
    std::string line = row[0].size() > width[0] ? std::string(width[0], ' ') : row[0];
    line.resize(width[0], ' ');
    // Blanks go before each cell, so the values are right-aligned with at least two between
    // columns. The count cannot wrap, as width[c] is the largest size in that column.
    for (std::size_t c = 1; c < row.size(); ++c)
      line += std::string(width[c] + 2 - row[c].size(), ' ') + row[c];
    std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace ga_ik::lab
