/*
 * Turns parsed options into a finished command and an exit status. run_lab refuses settings under
 * which a run could not end, opens the output files, passes both to the function for the chosen
 * command and tests standard output last. Comparisons and sweeps put their runs in one job list
 * and cut the results apart by position, so job order is what ties a run to its label. A trace is
 * a single run whose rows stream through TraceWriter while it is bred. Failures travel back as a
 * Status, and only run_lab turns one into a message.
 */
#include "lab/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lab/experiments.h"
#include "lab/figures.h"
#include "lab/jobs.h"
#include "lab/outputs.h"
#include "lab/replay.h"
#include "lab/statistics.h"
#include "lab/tables.h"
#include "lab/text.h"

namespace ga_ik::lab {

namespace {

// Both ends are included: seed 5 with a count of 3 gives "5 to 7". The count must be at least 1,
// as 0 would put the last seed below the first.
std::string seeds_text(const LabOptions& options) {
  return whole(options.seed) + " to " + whole(options.seed + options.count - 1);
}

// Gathers the runs column by column: entry i of each vector, censored included, belongs to run i,
// so a value and its flag must be pushed together. A failure of run_jobs returns before anything
// is printed.
Status command_runs(const LabOptions& options, OutputFiles& outputs) {
  const LabSettings& settings = options.settings;
  Result<std::vector<SeededRun>> finished =
      run_jobs(seeded_jobs(options.seed, options.count, settings, true), options.jobs);
  if (!finished) return Failure{finished.error()};
  const std::vector<SeededRun>& runs = finished.value();
  std::vector<double> generations, evaluations, draws, milliseconds;
  std::vector<bool> censored;
  for (const SeededRun& run : runs) {
    generations.push_back(run.generations);
    evaluations.push_back(static_cast<double>(run.evaluations));
    draws.push_back(static_cast<double>(run.draws));
    milliseconds.push_back(run.seconds * 1000.0);
    censored.push_back(!run.solved);
  }
  std::FILE* out = outputs.tables();
  std::fprintf(out, "%lu runs of the genetic algorithm, seeds %s: %s\n", options.count,
               seeds_text(options).c_str(), solved_text(runs).c_str());
  std::fprintf(out, "%s\n\n", settings_text(settings).c_str());
  print_summary_header(out);
  const Summary evaluation_summary = summarize(evaluations, censored);
  print_summary(out, "generations", summarize(generations, censored), false);
  print_summary(out, "fitness evaluations", evaluation_summary, false);
  print_summary(out, "rand draws", summarize(draws, censored), false);
  // An unsolved run's counts only bound what a solution would have taken, but its time is complete
  // as measured, so this row goes without the flags.
  print_summary(out, "time per run (ms)", summarize(milliseconds), true);
  std::fprintf(out, "\n");
  print_intervals(out, "evaluations", evaluation_summary);

  Status written = done();
  if (!options.csv.empty()) {
    std::string csv = std::string(kRunColumns) + "\n";
    for (const SeededRun& run : runs) append_run_row(csv, "", run, true);
    written = outputs.write(options.csv, csv);
  }
  // The picture is attempted even after a failed CSV, since the arguments of first_failure are
  // evaluated before it is called.
  if (!options.svg.empty())
    written = first_failure(written, outputs.write(options.svg, runs_figure(runs, settings)));
  return written;
}

// Called after the run, since the totals and the best pose are known only then. The counts are
// cast because %llu needs unsigned long long, which a 64-bit count type need not be.
void print_trace_head(std::FILE* out, const SeededRun& run, const LabSettings& settings) {
  std::fprintf(out, "seed %u: %d generations, %s\n%llu fitness evaluations, %llu rand draws\n",
               run.seed, run.generations, run.solved ? "solved" : "unsolved",
               static_cast<unsigned long long>(run.evaluations),
               static_cast<unsigned long long>(run.draws));
  std::fprintf(out, "%s\n", settings_text(settings).c_str());
  std::fprintf(out, "best: theta1 %.7g, theta2 %.7g, fitness %.6f\n\n",
               static_cast<double>(decode_gene(run.best.first)),
               static_cast<double>(decode_gene(run.best.second)),
               static_cast<double>(run.best.fitness));
  std::fprintf(out, "%10s %10s %10s %10s %10s %10s\n", "generation", "best", "mean", "worst",
               "theta1", "theta2");
}

// The widths repeat those of the heading in print_trace_head; change both together or the columns
// drift apart.
void print_trace_row(std::FILE* out, const TraceRow& row) {
  std::fprintf(out, "%10d %10.6f %10.6f %10.6f %10.7g %10.7g\n", row.generation,
               static_cast<double>(row.best), row.mean, static_cast<double>(row.worst),
               static_cast<double>(row.theta1), static_cast<double>(row.theta2));
}

// Bytes gathered before they go to a file: a long trace is written as it
// is made, never held whole.
constexpr std::size_t kChunk = 1 << 20;

// What a trace writes as it goes: its CSV and page in chunks, the summary
// its picture draws, and the rows its table shows (the first, each that
// improved the best, and the last), kept in a temporary file.
struct TraceWriter {
  const LabOptions& options;
  OutputFiles& outputs;
  std::string csv, csv_end, page;
  ReplayStream stream;
  TraceSummary summary;
  std::FILE* table;
  TraceRow last{};
  bool any = false, last_shown = false;
  Status csv_written = done(), page_written = done();

  // Holds text back until it reaches kChunk, 1,048,576 bytes; an empty path means that output was
  // not asked for. After a failed append nothing more is sent, as written keeps the failure, yet
  // the text is still cleared so that a long run does not fill memory.
  void flush(const std::string& path, std::string& text, Status& written) {
    if (path.empty() || text.size() < kChunk) return;
    if (written) written = outputs.append(path, text);
    text.clear();
  }

  void add(const TraceRow& row, const Frame* frame) {
    if (!options.csv.empty()) append_trace_row(csv, row, csv_end);
    if (frame) page += replay_generation(stream, row, *frame);
    if (!options.svg.empty()) add_generation(summary, row);
    // Compared with the row before, so last may be replaced only after this test. With bests of 5,
    // 3, 3 the table gets the first two rows and last_shown ends false, which tells command_trace
    // to print the third itself.
    last_shown = !any || row.best < last.best;
    if (last_shown) print_trace_row(table, row);
    last = row;
    any = true;
    flush(options.csv, csv, csv_written);
    flush(options.html, page, page_written);
  }
};

// The table goes to a temporary file because the heading above it needs totals known only at the
// end of the run. A failed append does not stop the run: the tables are still printed and the
// failure is returned at the end.
Status command_trace(const LabOptions& options, OutputFiles& outputs) {
  const LabSettings& settings = options.settings;
  const unsigned seed = static_cast<unsigned>(options.seed);
  std::FILE* table = std::tmpfile();
  if (!table) return Failure{std::string("cannot make a temporary file: ") + std::strerror(errno)};
  TraceWriter writer{options, outputs, "", "", "", {}, {}, table};
  if (!options.csv.empty()) {
    writer.csv = trace_csv_header();
    // The end of a CSV row depends only on the seed and settings, so it is built once and reused
    // for each generation.
    writer.csv_end = trace_csv_end(seed, settings);
  }
  if (!options.html.empty()) writer.page = replay_head(seed, settings);
  const SeededRun run =
      trace_ga(seed, settings, !options.html.empty(),
               [&](const TraceRow& row, const Frame* frame) { writer.add(row, frame); });

  std::FILE* out = outputs.tables();
  print_trace_head(out, run, settings);
  // The generations that improved the best, and the last; the CSV has them all.
  std::rewind(table);
  // Copies in pieces of up to 65,536 bytes, so a long table is not held in memory. The rewind
  // above is also what C requires between writing a stream and reading it.
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, table)) > 0;)
    std::fwrite(buffer, 1, n, out);
  std::fclose(table);
  if (!writer.last_shown) print_trace_row(out, writer.last);

  Status written = first_failure(writer.csv_written, writer.page_written);
  // Hands over what flush left below kChunk. After a failed append this is skipped, since the file
  // already lacks a part.
  if (!options.csv.empty() && writer.csv_written)
    written = first_failure(written, outputs.write(options.csv, writer.csv));
  if (!options.svg.empty())
    written = first_failure(
        written, outputs.write(options.svg, trace_figure(run, writer.summary, settings)));
  // replay_end takes the stream as the last generation left it, so it can be called only once the
  // run is over.
  if (!options.html.empty() && writer.page_written)
    written = first_failure(
        written, outputs.write(options.html, writer.page + replay_end(writer.stream, run)));
  return written;
}

// Shows what storing an exact angle as a gene costs: the same pose cut down and rounded to genes,
// each with its own reach error.
void print_pose(std::FILE* out, const char* branch, const ClosedFormPose& pose) {
  std::fprintf(out, "  theta2 = %sacos: theta1 %.12f, theta2 %.12f\n", branch, pose.theta1,
               pose.theta2);
  std::fprintf(out, "    tip (%.12f, %.12f)\n", pose.tip_x, pose.tip_y);
  std::fprintf(out, "    genes by truncation: %.7g, %.7g  error %.6f\n",
               static_cast<double>(decode_gene(pose.truncated1)),
               static_cast<double>(decode_gene(pose.truncated2)),
               static_cast<double>(pose.truncated_error));
  std::fprintf(out, "    genes by rounding:   %.7g, %.7g  error %.6f\n",
               static_cast<double>(decode_gene(pose.rounded1)),
               static_cast<double>(decode_gene(pose.rounded2)),
               static_cast<double>(pose.rounded_error));
}

// The grid and the closed form, below the comparison's table.
void print_exact(std::FILE* out, const GridResult& grid, const LabSettings& settings) {
  // A search that succeeds with chance within / pairs on each try needs pairs / within tries on
  // average: 4 pairs out of 1000 give 250.0. With no pair within the distance there is no such
  // mean, and the line is left out.
  if (grid.within > 0)
    std::fprintf(out, "random search expects %llu / %llu = %.1f evaluations\n",
                 static_cast<unsigned long long>(grid.pairs),
                 static_cast<unsigned long long>(grid.within),
                 static_cast<double>(grid.pairs) / static_cast<double>(grid.within));
  std::fprintf(out, "\nexhaustive grid: %llu pairs of valid genes, %llu within %s\n",
               static_cast<unsigned long long>(grid.pairs),
               static_cast<unsigned long long>(grid.within), general(settings.stop).c_str());
  std::fprintf(out, "  best pair: theta1 %.7g, theta2 %.7g, error %.6f\n\n",
               static_cast<double>(grid.best_theta1), static_cast<double>(grid.best_theta2),
               static_cast<double>(grid.best_error));
  const ClosedForm exact = closed_form(settings.arm);
  std::fprintf(out, "closed form: cos theta2 = %.6f\n", exact.cos_theta2);
  print_pose(out, "+", exact.pose[0]);
  print_pose(out, "-", exact.pose[1]);
}

Status command_compare(const LabOptions& options, OutputFiles& outputs) {
  const LabSettings& settings = options.settings;
  std::vector<Job> jobs = seeded_jobs(options.seed, options.count, settings, true);
  for (const Job& job : seeded_jobs(options.seed, options.count, settings, false))
    jobs.push_back(job);
  Result<std::vector<SeededRun>> finished = run_jobs(jobs, options.jobs);
  if (!finished) return Failure{finished.error()};
  const std::vector<SeededRun>& all = finished.value();
  // Relies on the results coming back in the order of the jobs: with a count of 3, entries 0 to 2
  // are the genetic runs and 3 to 5 the random searches over the same seeds.
  const auto middle = all.begin() + static_cast<long>(options.count);
  const std::vector<SeededRun> ga(all.begin(), middle);
  const std::vector<SeededRun> random(middle, all.end());
  const GridResult grid = exhaustive_grid(settings.arm, settings.stop);

  std::FILE* out = outputs.tables();
  std::fprintf(out, "fitness evaluations to a solution, seeds %s\n", seeds_text(options).c_str());
  std::fprintf(out, "%s\n", settings_text(settings).c_str());
  std::fprintf(out, "genetic algorithm: %s; random search: %s\n\n", solved_text(ga).c_str(),
               solved_text(random).c_str());
  print_summary_header(out);
  const Summary ga_summary = evaluations_of(ga);
  const Summary random_summary = evaluations_of(random);
  print_summary(out, "genetic algorithm", ga_summary, false);
  print_summary(out, "random search", random_summary, false);
  std::fprintf(out, "\n");
  print_intervals(out, "genetic algorithm", ga_summary);
  print_intervals(out, "random search", random_summary);
  print_exact(out, grid, settings);

  Status written = done();
  if (!options.csv.empty()) {
    std::string csv = "search," + std::string(kRunColumns) + "\n";
    for (const SeededRun& run : ga) append_run_row(csv, "ga,", run, true);
    for (const SeededRun& run : random) append_run_row(csv, "random,", run, false);
    written = outputs.write(options.csv, csv);
  }
  if (!options.svg.empty())
    written = first_failure(written,
                            outputs.write(options.svg, compare_figure(ga, random, settings, grid)));
  return written;
}

void print_sweep(std::FILE* out, const LabOptions& options, const std::vector<SweepRuns>& values) {
  std::fprintf(out, "%s over %zu values, seeds %s for each\n", options.vary.c_str(),
               options.values.size(), seeds_text(options).c_str());
  std::fprintf(out, "%s\n\n", settings_text(options.settings, options.vary).c_str());
  std::fprintf(out, "%-11s %12s %11s %19s %11s %10s\n", options.vary.c_str(), "solved", "median",
               "95% interval", "mean", "p90");
  for (const SweepRuns& value : values) {
    const Summary s = evaluations_of(value.runs);
    const std::string interval =
        s.has_median_interval ? shown(s.median_low, 0) + " to " + shown(s.median_high, 0) : "-";
    // A value too long for its column gets a line of its own, never cut.
    const bool long_label = value.label.size() > 11;
    if (long_label) std::fprintf(out, "%s\n", value.label.c_str());
    // The c_str() pointers into temporaries hold through the call, because temporaries live to the
    // end of the full expression. The solved column counts the uncensored runs: 100 runs with 3
    // censored read "97 of 100".
    std::fprintf(out, "%-11s %12s %11s %19s %11s %10s\n", long_label ? "" : value.label.c_str(),
                 (whole(s.count - s.censored) + " of " + whole(s.count)).c_str(),
                 shown(s.median, 1).c_str(), interval.c_str(), shown(s.mean, 1).c_str(),
                 shown(s.p90, 0).c_str());
  }
  std::fprintf(out, "\nevaluations to a solution; the same seeds for every value\n");
}

Status command_sweep(const LabOptions& options, OutputFiles& outputs) {
  std::vector<Job> jobs;
  for (const SweepValue& value : options.values)
    for (const Job& job : seeded_jobs(options.seed, options.count, value.settings, true))
      jobs.push_back(job);
  Result<std::vector<SeededRun>> finished = run_jobs(jobs, options.jobs);
  if (!finished) return Failure{finished.error()};
  const std::vector<SeededRun>& all = finished.value();
  std::vector<SweepRuns> values;
  for (std::size_t v = 0; v < options.values.size(); ++v) {
    // Jobs were added value by value, so the results are cut the same way: with a count of 100,
    // the value at index 2 owns entries 200 to 299.
    const auto first = all.begin() + static_cast<long>(v * options.count);
    values.push_back({options.values[v].text,
                      std::vector<SeededRun>(first, first + static_cast<long>(options.count))});
  }
  print_sweep(outputs.tables(), options, values);

  Status written = done();
  if (!options.csv.empty()) {
    std::string csv = "setting,value," + std::string(kRunColumns) + "\n";
    for (const SweepRuns& value : values) {
      const std::string lead = options.vary + "," + csv_field(value.label) + ",";
      for (const SeededRun& run : value.runs) append_run_row(csv, lead, run, true);
    }
    written = outputs.write(options.csv, csv);
  }
  if (!options.svg.empty())
    written =
        first_failure(written, outputs.write(options.svg, sweep_figure(options.vary, values)));
  return written;
}

// help and version print straight to stdout and leave outputs unused. The results of fputs are
// ignored here because run_lab tests the stream's error flag afterwards.
Status run_command(const LabOptions& options, OutputFiles& outputs) {
  switch (options.command) {
    case Command::help:
      std::fputs(lab_usage().c_str(), stdout);
      return done();
    case Command::version:
      std::fputs(lab_version().c_str(), stdout);
      return done();
    case Command::runs:
      return command_runs(options, outputs);
    case Command::trace:
      return command_trace(options, outputs);
    case Command::compare:
      return command_compare(options, outputs);
    case Command::sweep:
      return command_sweep(options, outputs);
  }
  return done();
}

int report_failure(const std::string& message, int status) {
  std::fprintf(stderr, "ga_ik_lab: %s\n", message.c_str());
  return status;
}

}  // namespace

// In a sweep the settings to check are those of each value, not options.settings, and the first
// that fails ends the check with its value named in the message. One GridCache serves the whole
// loop.
Status check_runs_can_end(const LabOptions& options) {
  GridCache grids;
  if (options.command != Command::sweep)
    return runs_can_end(options.settings, options.bounded, grids);
  for (const SweepValue& value : options.values)
    if (Status can = runs_can_end(value.settings, options.bounded, grids); !can)
      return Failure{"with " + options.vary + " " + quoted(value.text) + ": " + can.error()};
  return done();
}

// Exit status: 0 for success, 2 for settings refused before any work, 1 for a failure after that.
// help and version skip the check, as they start no run.
int run_lab(const LabOptions& options) {
  if (options.command != Command::help && options.command != Command::version)
    if (Status can = check_runs_can_end(options); !can) return report_failure(can.error(), 2);
  // Opened before any run starts, so a path that cannot be opened costs no computing time, and
  // after the check, so refused settings open no file.
  Result<OutputFiles> outputs = OutputFiles::open({options.csv, options.svg, options.html});
  if (!outputs) return report_failure(outputs.error(), 1);
  // Not returned at once: buffered text may fail only at the flush, and such a failure is reported
  // in place of this one.
  const Status status = run_command(options, outputs.value());
  // Without a file standard output is the whole result: a failure to write
  // it is a failure of the command.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    return report_failure(std::string("cannot write standard output: ") + std::strerror(errno), 1);
  return status ? 0 : report_failure(status.error(), 1);
}

}  // namespace ga_ik::lab
