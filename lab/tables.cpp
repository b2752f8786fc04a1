/*
 * Turns runs and their statistics into aligned tables, interval lines and CSV rows. evaluations_of
 * reduces runs to a Summary, which print_summary and print_intervals write with shown, so that a
 * censored value keeps its mark. The CSV functions append to a string the caller owns, and their
 * fields must stay in the order of the column heads.
 */
#include "lab/tables.h"

#include "lab/text.h"

namespace ga_ik::lab {

namespace {

constexpr int kCounts = 0;  // decimals of whole counts
// The median of an even number of counts can fall halfway, as 3.5 between 3 and 4.
constexpr int kHalves = 1;  // medians and means of counts
constexpr int kTimes = 3;   // milliseconds

}  // namespace

std::string shown(const Statistic& s, int digits) {
  return (s.censored ? "> " : "") + fixed(s.value, digits);
}

std::size_t solved_count(const std::vector<SeededRun>& runs) {
  std::size_t solved = 0;
  for (const SeededRun& run : runs) solved += run.solved ? 1 : 0;
  return solved;
}

std::string solved_text(const std::vector<SeededRun>& runs) {
  return whole(solved_count(runs)) + " of " + whole(runs.size()) + " solved";
}

// An unsolved run's evaluations are only a lower bound on what it would have needed, so it enters
// as censored rather than being dropped. The two vectors grow together: the same index means the
// same run.
Summary evaluations_of(const std::vector<SeededRun>& runs) {
  std::vector<double> values;
  std::vector<bool> censored;
  for (const SeededRun& run : runs) {
    values.push_back(static_cast<double>(run.evaluations));
    censored.push_back(!run.solved);
  }
  return summarize(values, censored);
}

void print_summary_header(std::FILE* out) {
  std::fprintf(out, "%-20s %10s %11s %11s %10s %11s\n", "", "min", "median", "mean", "p90", "max");
}

void print_summary(std::FILE* out, const char* label, const Summary& s, bool times) {
  const int whole_digits = times ? kTimes : kCounts;
  const int half_digits = times ? kTimes : kHalves;
  std::fprintf(out, "%-20s %10s %11s %11s %10s %11s\n", label, shown(s.min, whole_digits).c_str(),
               shown(s.median, half_digits).c_str(), shown(s.mean, half_digits).c_str(),
               shown(s.p90, whole_digits).c_str(), shown(s.max, whole_digits).c_str());
}

// The ends of the median's interval are statistics and may print as "> value", while the mean's
// are plain numbers. Without an interval for the mean, its line says unknown and gives the mean as
// shown in brackets, provided there are runs.
void print_intervals(std::FILE* out, const char* label, const Summary& s) {
  if (s.has_median_interval)
    std::fprintf(out, "%s: median %s, 95%% interval %s to %s (order statistics)\n", label,
                 shown(s.median, kHalves).c_str(), shown(s.median_low, kCounts).c_str(),
                 shown(s.median_high, kCounts).c_str());
  if (s.has_mean_interval)
    std::fprintf(out, "%s: mean %s, 95%% interval %.1f to %.1f (bootstrap)\n", label,
                 shown(s.mean, kHalves).c_str(), s.mean_low, s.mean_high);
  else if (s.count > 0)
    std::fprintf(out, "%s: mean unknown, unsolved runs hide it (%s)\n", label,
                 shown(s.mean, kHalves).c_str());
}

// Quotes inside a quoted field are doubled: a"b,c becomes "a""b,c". Other text returns unchanged.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// lead is copied as it stands, so it must bring its own closing comma and any quoting. The fields
// after it follow kRunColumns; a change to one needs the same change to the other.
void append_run_row(std::string& csv, const std::string& lead, const SeededRun& run, bool genetic) {
  const double theta1 = static_cast<double>(decode_gene(run.best.first));
  const double theta2 = static_cast<double>(decode_gene(run.best.second));
  csv += lead;
  // Without generations the field is empty but its comma stays, so the later columns do not shift.
  csv += whole(run.seed) + "," + (run.solved ? "1" : "0") + "," +
         (genetic ? std::to_string(run.generations) : "") + "," + whole(run.evaluations) + "," +
         whole(run.draws) + "," + fixed(run.seconds, 6) + "," + general(theta1, 9) + "," +
         general(theta2, 9) + "," + general(static_cast<double>(run.best.fitness), 9) + "," +
         (elbow_branch(theta2) == 0 ? "plus" : "minus") + "\n";
}

// No comma is added after seed, so settings_csv_header has to begin with its own.
std::string trace_csv_header() {
  return "generation,evaluations,best,mean,std,worst,theta1,theta2,seed" + settings_csv_header() +
         "\n";
}

// Begins with a comma and ends with the newline, which is why append_trace_row adds neither after
// theta2. It depends only on the seed and settings, so one string serves all rows of a run.
std::string trace_csv_end(unsigned seed, const LabSettings& settings) {
  return "," + whole(seed) + settings_csv_values(settings) + "\n";
}

// The evaluations are computed from the generation's number, not read from the row.
void append_trace_row(std::string& csv, const TraceRow& row, const std::string& end) {
  csv += std::to_string(row.generation) + "," + whole(evaluations_after(row.generation)) + "," +
         exact(static_cast<double>(row.best)) + "," + exact(row.mean) + "," + exact(row.std) + "," +
         exact(static_cast<double>(row.worst)) + "," + exact(static_cast<double>(row.theta1)) +
         "," + exact(static_cast<double>(row.theta2)) + end;
}

}  // namespace ga_ik::lab
