/*
 * Carries out one command of the lab and returns its exit status: a batch of seeded runs, one
 * traced run, a comparison with random search, or a sweep of one setting. run_lab picks the stream
 * for the tables, opens the output files, runs the command and then discards what is still
 * pending. The commands other than the trace lay their searches out as a flat list of jobs, let
 * run_jobs spread it over workers, and find each group of results again by its position in the
 * list. Results then pass through summaries to the tables, and on to the CSV, SVG or HTML text
 * handed to write_file. The file-wide report and outputs are shared state: both must be set before
 * a command prints or writes.
 */
#include "lab/lab.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "fitness/fitness.h"
#include "lab/experiments.h"
#include "lab/output.h"
#include "lab/pictures.h"
#include "lab/replay.h"
#include "lab/statistics.h"
#include "lab/svg.h"
#include "lab/text.h"
#include "lab/workers.h"
#include "solver/solver.h"

namespace {

// Where the tables go: standard output, or standard error when a file is
// written to standard output, so that it holds exactly the file.
std::FILE* report = stdout;

// A progress bar on standard error while it is a terminal, redrawn at most
// ten times a second, in fewer than 80 columns.
struct ProgressBar {
  // False where standard error is not a terminal; progress_show then prints nothing, so logs hold
  // no control characters.
  bool live;
  const char* label;
  unsigned long total;
  // Starts at the bar's creation, so a batch that ends within the first 100 ms never shows a
  // partly filled bar.
  std::chrono::steady_clock::time_point drawn;
};

// The bar keeps the label's pointer, not its text, so the label must outlive the bar; a string
// literal does.
ProgressBar progress_start(const char* label, unsigned long total) {
  return {isatty(STDERR_FILENO) != 0, label, total, std::chrono::steady_clock::now()};
}

void progress_show(ProgressBar& bar, unsigned long done) {
  if (!bar.live) return;
  const auto now = std::chrono::steady_clock::now();
  // The last call is let through however soon it comes, because it is the one that clears the bar.
  if (done < bar.total && now - bar.drawn < std::chrono::milliseconds(100)) return;
  bar.drawn = now;
  const unsigned long width = 40;
  // Multiplying before dividing keeps the fraction in whole numbers: 3 of 7 done gives 120 / 7 =
  // 17 marks of 40.
  const unsigned long filled = width * done / bar.total;
  // The label is cut to 17 characters, so the line takes 61 columns before the counts; two counts
  // of eight digits and the slash bring it to 78.
  std::fprintf(stderr, "\r%.17s [%s%s] %lu/%lu", bar.label, std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), done, bar.total);
  // Blanks 79 columns and returns to the line's start, so that what is printed next on the
  // terminal does not run into the bar.
  if (done == bar.total) std::fprintf(stderr, "\r%79s\r", "");
  std::fflush(stderr);
}

// The output files of the command being run, opened before its work.
std::vector<PendingFile> outputs;

// Writes a file opened by open_outputs whole or not at all, or standard
// output for "-".
bool write_file(const std::string& path, const std::string& text) {
  // A full count from fwrite may only mean that the text is buffered; run_lab flushes at the end
  // and reports a failure that shows up there.
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    std::fprintf(stderr, "ga_ik_lab: cannot write standard output: %s\n", std::strerror(errno));
    return false;
  }
  for (PendingFile& file : outputs) {
    // Entries without an open descriptor are passed over; the first open one with this very path
    // takes the text.
    if (file.fd < 0 || file.path != path) continue;
    std::string error;
    if (commit_pending(file, text, error)) return true;
    std::fprintf(stderr, "ga_ik_lab: %s\n", error.c_str());
    return false;
  }
  // Reached when no open entry has the path: a command can write only what open_outputs has
  // opened.
  std::fprintf(stderr, "ga_ik_lab: cannot write %s: not opened\n", quoted(path).c_str());
  return false;
}

// Opens every output the options name; false, with a message, when one
// cannot be written.
bool open_outputs(const LabOptions& options) {
  // An empty path means the output was not asked for, and "-" needs no opening since write_file
  // sends it to standard output.
  for (const std::string* path : {&options.csv, &options.svg, &options.html}) {
    if (path->empty() || *path == "-") continue;
    PendingFile file;
    std::string error;
    if (!open_pending(*path, file, error)) {
      std::fprintf(stderr, "ga_ik_lab: %s\n", error.c_str());
      // One failure gives up the files opened before it too, so a command never starts with only
      // some of its outputs.
      for (PendingFile& opened : outputs) discard_pending(opened);
      outputs.clear();
      return false;
    }
    outputs.push_back(file);
  }
  return true;
}

// A statistic as a table shows it: "> value" when censored.
std::string shown(const Statistic& s, const char* pattern) {
  // A censored 1000 under the pattern for counts reads "> 1000": the true value is known only to
  // lie above it.
  return (s.censored ? "> " : "") + number(s.value, pattern);
}

constexpr const char* kCounts = "%.0f";
constexpr const char* kHalves = "%.1f";  // medians and means of counts
// Used for milliseconds, so three decimals show microseconds.
constexpr const char* kTimes = "%.3f";

// The column widths here and in print_summary must stay the same, or the heads no longer stand
// over their numbers.
void print_summary_header() {
  std::fprintf(report, "%-20s %10s %11s %11s %10s %11s\n", "", "min", "median", "mean", "p90",
               "max");
}

// With times set, all columns get three decimals. Otherwise min, p90 and max print as whole counts
// while median and mean keep one decimal: the mean of 10 and 13 evaluations is 11.5.
void print_summary(const char* label, const Summary& s, bool times) {
  const char* whole = times ? kTimes : kCounts;
  const char* half = times ? kTimes : kHalves;
  std::fprintf(report, "%-20s %10s %11s %11s %10s %11s\n", label, shown(s.min, whole).c_str(),
               shown(s.median, half).c_str(), shown(s.mean, half).c_str(),
               shown(s.p90, whole).c_str(), shown(s.max, whole).c_str());
}

// The 95% intervals of a summary's median and mean, one line each.
void print_intervals(const char* label, const Summary& s) {
  // The two parts are independent: a summary may have an interval for its median and none for its
  // mean, which then gets the line that says why. An empty summary prints nothing for its mean.
  if (s.has_median_interval)
    std::fprintf(report, "%s: median %s, 95%% interval %s to %s (order statistics)\n", label,
                 shown(s.median, kHalves).c_str(), shown(s.median_low, kCounts).c_str(),
                 shown(s.median_high, kCounts).c_str());
  if (s.has_mean_interval)
    std::fprintf(report, "%s: mean %s, 95%% interval %.1f to %.1f (bootstrap)\n", label,
                 shown(s.mean, kHalves).c_str(), s.mean_low, s.mean_high);
  else if (s.count > 0)
    std::fprintf(report, "%s: mean unknown, unsolved runs hide it (%s)\n", label,
                 shown(s.mean, kHalves).c_str());
}

std::string solved_text(const std::vector<SeededRun>& runs) {
  std::size_t solved = 0;
  for (const SeededRun& run : runs) solved += run.solved ? 1 : 0;
  return std::to_string(solved) + " of " + std::to_string(runs.size()) + " solved";
}

// An unsolved run enters as censored: its evaluations are only a lower bound on what a solution
// would have taken. The two vectors must stay parallel, one entry per run in each.
Summary evaluations_of(const std::vector<SeededRun>& runs) {
  std::vector<double> values;
  std::vector<bool> censored;
  for (const SeededRun& run : runs) {
    values.push_back(static_cast<double>(run.evaluations));
    censored.push_back(!run.solved);
  }
  return summarize(values, censored);
}

// What the settings are, in the words of the options, for a table's head;
// a sweep leaves out the setting it varies.
std::string settings_text(const LabSettings& s, std::string_view varied = "") {
  const Arm& arm = s.breeding.arm;
  // The names must match the option words held in LabOptions::vary, since the loop below drops a
  // part by comparing them. The stored tail_draw is one above the tail shown: 6 is printed as tail
  // 5.
  const std::pair<std::string_view, std::string> parts[] = {
      {"target", number(arm.target_x) + "," + number(arm.target_y)},
      {"links", number(arm.link1) + "," + number(arm.link2)},
      {"mutation", std::to_string(s.mutation_k) + "/" + std::to_string(s.mutation_d)},
      {"tail", std::to_string(s.breeding.tail_draw - 1)},
      {"elitism", s.breeding.elitism ? "on" : "off"},
      {"stop", number(s.stop)},
  };
  std::string text;
  for (const auto& [name, value] : parts) {
    // The default empty name equals none of the parts, so outside a sweep all of them are listed.
    if (name == varied) continue;
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + value;
  }
  return text;
}

// Per-run CSV: the columns after any leading ones of the command.
constexpr const char* kRunColumns =
    "seed,solved,generations,evaluations,draws,seconds,theta1,theta2,fitness,branch";

// A field quoted for CSV when it holds a comma or a quote.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  // A quote inside the field is doubled and the whole is wrapped in quotes, so 2,3 becomes "2,3"
  // and a"b becomes "a""b".
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Appends one line in the order of kRunColumns. The lead is copied as it stands: it must end in a
// comma and fill exactly the columns the command put before kRunColumns in its header. For random
// search the generations field is left empty but keeps its comma, so the later columns do not
// shift.
void append_run_row(std::string& csv, const std::string& lead, const SeededRun& run, bool genetic) {
  const double theta1 = static_cast<double>(decode_gene(run.best.first));
  const double theta2 = static_cast<double>(decode_gene(run.best.second));
  char line[256];
  std::snprintf(line, sizeof line, "%u,%d,%s,%llu,%llu,%.6f,%.9g,%.9g,%.9g,%s\n", run.seed,
                run.solved ? 1 : 0, genetic ? std::to_string(run.generations).c_str() : "",
                static_cast<unsigned long long>(run.evaluations),
                static_cast<unsigned long long>(run.draws), run.seconds, theta1, theta2,
                static_cast<double>(run.best.fitness),
                elbow_branch(theta2) == 0 ? "plus" : "minus");
  csv += lead;
  csv += line;
}

// One seeded search to run: the settings, the seed and which search.
struct Job {
  // Not owned: the settings must stay alive and in place until run_jobs has returned.
  const LabSettings* settings;
  unsigned seed;
  // True runs run_ga, false random_search, both with the same seed and settings.
  bool genetic;
};

// Runs every job in the workers the options ask for; false, with a message
// naming the seeds a failed worker held, when one fails.
bool run_jobs(const std::vector<Job>& jobs, unsigned workers, std::vector<SeededRun>& runs) {
  // The callers rely on runs coming back in the order of jobs: compare splits the results in two
  // and sweep cuts them into blocks purely by index.
  ProgressBar bar = progress_start("runs", jobs.size());
  WorkerFailure failure;
  const bool ok = run_in_workers<SeededRun>(
      jobs.size(), workers,
      [&](std::size_t i) {
        const Job& job = jobs[i];
        return job.genetic ? run_ga(job.seed, *job.settings)
                           : random_search(job.seed, *job.settings);
      },
      [&](std::size_t done) { progress_show(bar, done); }, runs, failure);
  // With no job held there is no seed to name, and the indices first and last are not used.
  if (!ok && failure.held == 0) {
    std::fprintf(stderr, "ga_ik_lab: %s\n", failure.reason.c_str());
  } else if (!ok) {
    const unsigned first = jobs[failure.first].seed;
    const unsigned last = jobs[failure.last].seed;
    // Two held jobs can share a seed. In a comparison of seeds 1 and 2 the jobs have seeds 1, 2,
    // 1, 2, so a worker holding jobs 0 and 2 is reported as seed 1, once.
    const std::string seeds =
        failure.held == 1 || first == last
            ? "seed " + std::to_string(first)
            : "seeds " + std::to_string(first) + " and " + std::to_string(last);
    std::fprintf(stderr, "ga_ik_lab: a worker failed on %s: %s\n", seeds.c_str(),
                 failure.reason.c_str());
  }
  return ok;
}

// Gives consecutive seeds: seed 5 and count 3 make 5, 6 and 7. Each job stores the address of the
// settings passed in, so a temporary must not be passed.
std::vector<Job> seeded_jobs(const LabOptions& options, const LabSettings& settings, bool genetic) {
  std::vector<Job> jobs;
  for (unsigned long i = 0; i < options.count; ++i)
    jobs.push_back({&settings, static_cast<unsigned>(options.seed + i), genetic});
  return jobs;
}

// Colours told apart by most eyes (Okabe and Ito), for the curves of a sweep.
constexpr const char* kPalette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7",
                                    "#56b4e9", "#d55e00", "#f0e442", "#000000"};

// Entry i of evaluations and of solved describe the same run; an unsolved run keeps its
// evaluations and is marked false.
Curve curve_of(const std::string& label, const char* color, const std::vector<SeededRun>& runs) {
  Curve curve{label, color, {}, {}};
  for (const SeededRun& run : runs) {
    curve.evaluations.push_back(static_cast<double>(run.evaluations));
    curve.solved.push_back(run.solved);
  }
  return curve;
}

ArmPose found_pose(const Chromosome& best, const char* color) {
  return {static_cast<double>(decode_gene(best.first)),
          static_cast<double>(decode_gene(best.second)), color, false};
}

// A failed batch returns 1 before any table or file is made. After that, a failed write turns the
// status to 1 but does not stop the outputs that follow.
int command_runs(const LabOptions& options) {
  const LabSettings& settings = options.settings;
  std::vector<SeededRun> runs;
  if (!run_jobs(seeded_jobs(options, settings, true), options.jobs, runs)) return 1;
  std::vector<double> generations, evaluations, draws, milliseconds;
  std::vector<bool> censored;
  for (const SeededRun& run : runs) {
    generations.push_back(run.generations);
    evaluations.push_back(static_cast<double>(run.evaluations));
    draws.push_back(static_cast<double>(run.draws));
    milliseconds.push_back(run.seconds * 1000.0);
    censored.push_back(!run.solved);
  }
  std::fprintf(report, "%lu runs of the genetic algorithm, seeds %lu to %lu: %s\n", options.count,
               options.seed, options.seed + options.count - 1, solved_text(runs).c_str());
  std::fprintf(report, "%s\n\n", settings_text(settings).c_str());
  print_summary_header();
  // Kept in a variable because it serves twice, as a row of the table and for the intervals
  // printed below it.
  const Summary evaluation_summary = summarize(evaluations, censored);
  print_summary("generations", summarize(generations, censored), false);
  print_summary("fitness evaluations", evaluation_summary, false);
  print_summary("rand draws", summarize(draws, censored), false);
  // Times are summarised without censoring: an unsolved run's time is still fully measured,
  // whereas its generations, evaluations and draws stop short of a solution.
  print_summary("time per run (ms)", summarize(milliseconds), true);
  std::fprintf(report, "\n");
  print_intervals("evaluations", evaluation_summary);

  bool written = true;
  if (!options.csv.empty()) {
    std::string csv = std::string(kRunColumns) + "\n";
    for (const SeededRun& run : runs) append_run_row(csv, "", run, true);
    written = write_file(options.csv, csv);
  }
  if (!options.svg.empty()) {
    // The extra 520 holds a gap of 10, the histogram's 500 and a margin of 10.
    Svg svg{ARM_PANEL_WIDTH + 520, ARM_PANEL_HEIGHT, ""};
    std::vector<ArmPose> poses;
    int branches[2] = {0, 0};
    for (const SeededRun& run : runs) {
      poses.push_back(found_pose(run.best, "#1f5fbf"));
      // Counted while poses holds nothing but found poses; the exact ones are added afterwards and
      // so stay out of the legend's numbers. Index 0 is the +acos elbow, as in the CSV's "plus".
      ++branches[elbow_branch(poses.back().theta2)];
    }
    const ClosedForm exact = closed_form(settings.breeding.arm);
    for (const ArmPose& pose : closed_form_poses(exact)) poses.push_back(pose);
    draw_arm_panel(svg, 0, 0, "poses found by " + std::to_string(runs.size()) + " runs", poses,
                   settings.breeding.arm, settings.stop,
                   {"", "blue: the poses found", "amber dashes: the exact poses",
                    "elbow theta2 = +acos: " + std::to_string(branches[0]) + " runs",
                    "elbow theta2 = -acos: " + std::to_string(branches[1]) + " runs",
                    "dots: equal tips, with counts"});
    draw_histogram_panel(svg, ARM_PANEL_WIDTH + 10, 0, 500, ARM_PANEL_HEIGHT,
                         "generations to a solution", "generations", generations);
    // write_file stands before the && so that it is called even when an earlier write failed; the
    // other way round, the picture would be skipped.
    written = write_file(options.svg, svg_document(svg)) && written;
  }
  return written ? 0 : 1;
}

// Runs the single search in this process through trace_ga, without workers, and uses only the
// first seed of the options.
int command_trace(const LabOptions& options) {
  const LabSettings& settings = options.settings;
  std::vector<TraceRow> rows;
  std::vector<Frame> frames;
  const unsigned seed = static_cast<unsigned>(options.seed);
  // Frames are asked for only when the replay page, their one user here, is wanted; otherwise
  // trace_ga gets a null pointer.
  const SeededRun run = trace_ga(seed, rows, settings, options.html.empty() ? nullptr : &frames);
  std::fprintf(report, "seed %u: %d generations, %s\n%llu fitness evaluations, %llu rand draws\n",
               seed, run.generations, run.solved ? "solved" : "unsolved",
               static_cast<unsigned long long>(run.evaluations),
               static_cast<unsigned long long>(run.draws));
  std::fprintf(report, "%s\n", settings_text(settings).c_str());
  std::fprintf(report, "best: theta1 %.7g, theta2 %.7g, fitness %.6f\n\n",
               static_cast<double>(decode_gene(run.best.first)),
               static_cast<double>(decode_gene(run.best.second)),
               static_cast<double>(run.best.fitness));
  std::fprintf(report, "%10s %10s %10s %10s %10s %10s\n", "generation", "best", "mean", "worst",
               "theta1", "theta2");
  // The generations that improved the best, and the last; the CSV has them all.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TraceRow& row = rows[i];
    // Lower is better, so a row is shown when its best fell below that of the row before. Bests of
    // 3, 3, 1, 1, 1 show rows 0, 2 and 4: the first, the improvement and the last.
    if (i != 0 && i + 1 != rows.size() && row.best >= rows[i - 1].best) continue;
    std::fprintf(report, "%10d %10.6f %10.6f %10.6f %10.7g %10.7g\n", row.generation,
                 static_cast<double>(row.best), row.mean, static_cast<double>(row.worst),
                 static_cast<double>(row.theta1), static_cast<double>(row.theta2));
  }

  bool written = true;
  if (!options.csv.empty()) {
    // Every row carries the seed and settings, so that traces of several
    // runs concatenate and still tell one from another.
    const Arm& arm = settings.breeding.arm;
    char settings_columns[256];
    // Built once, as the settings are the same on each row. It opens with a comma and ends with
    // the newline because it is glued to the end of each row's own part; its order must follow the
    // second half of the header.
    std::snprintf(settings_columns, sizeof settings_columns,
                  ",%u,%.15g,%.15g,%.15g,%.15g,%u/%u,%u,%s,%.15g\n", seed, arm.target_x,
                  arm.target_y, arm.link1, arm.link2, settings.mutation_k, settings.mutation_d,
                  settings.breeding.tail_draw - 1, settings.breeding.elitism ? "on" : "off",
                  settings.stop);
    std::string csv =
        "generation,evaluations,best,mean,std,worst,theta1,theta2,"
        "seed,target_x,target_y,link1,link2,mutation,tail,elitism,stop\n";
    char line[200];
    for (const TraceRow& row : rows) {
      // Nine significant digits are enough to read a float back exactly, and 17 a double. No
      // newline here: settings_columns brings it.
      std::snprintf(line, sizeof line, "%d,%llu,%.9g,%.17g,%.17g,%.9g,%.9g,%.9g", row.generation,
                    static_cast<unsigned long long>(evaluations_after(row.generation)),
                    static_cast<double>(row.best), row.mean, row.std,
                    static_cast<double>(row.worst), static_cast<double>(row.theta1),
                    static_cast<double>(row.theta2));
      csv += line;
      csv += settings_columns;
    }
    written = write_file(options.csv, csv) && written;
  }
  if (!options.svg.empty()) {
    Svg svg{ARM_PANEL_WIDTH + 520, ARM_PANEL_HEIGHT, ""};
    std::vector<ArmPose> poses = {found_pose(run.best, "#1f5fbf")};
    for (const ArmPose& exact : closed_form_poses(closed_form(settings.breeding.arm)))
      poses.push_back(exact);
    draw_arm_panel(
        svg, 0, 0, "the best pose of seed " + std::to_string(seed), poses, settings.breeding.arm,
        settings.stop,
        {"",
         "blue: the best pose, fitness " + number(static_cast<double>(run.best.fitness), "%.3f"),
         "amber dashes: the exact poses",
         std::to_string(run.generations) + " generations, " +
             (run.solved ? "solved" : "unsolved")});
    draw_fitness_panel(svg, ARM_PANEL_WIDTH + 10, 0, 500, ARM_PANEL_HEIGHT, rows, settings.stop);
    written = write_file(options.svg, svg_document(svg)) && written;
  }
  // Comes last and keeps an earlier failure: the page is still written, but the status stays 1.
  if (!options.html.empty())
    written = write_file(options.html, replay_page(run, rows, frames, settings)) && written;
  return written ? 0 : 1;
}

// The branch is the sign put before acos, "+" or "-". The exact angles come first, then the two
// gene pairs near them, by truncation and by rounding, each with its own error, so the cost of
// either way can be read off.
void print_pose(const char* branch, const ClosedFormPose& pose) {
  std::fprintf(report, "  theta2 = %sacos: theta1 %.12f, theta2 %.12f\n", branch, pose.theta1,
               pose.theta2);
  std::fprintf(report, "    tip (%.12f, %.12f)\n", pose.tip_x, pose.tip_y);
  std::fprintf(report, "    genes by truncation: %.7g, %.7g  error %.6f\n",
               static_cast<double>(decode_gene(pose.truncated1)),
               static_cast<double>(decode_gene(pose.truncated2)),
               static_cast<double>(pose.truncated_error));
  std::fprintf(report, "    genes by rounding:   %.7g, %.7g  error %.6f\n",
               static_cast<double>(decode_gene(pose.rounded1)),
               static_cast<double>(decode_gene(pose.rounded2)),
               static_cast<double>(pose.rounded_error));
}

int command_compare(const LabOptions& options) {
  const LabSettings& settings = options.settings;
  const Arm& arm = settings.breeding.arm;
  // The genetic jobs come first and the random ones after them, on the same seeds. With a count of
  // 3, jobs 0 to 2 are genetic and 3 to 5 random; the split below depends on this order.
  std::vector<Job> jobs = seeded_jobs(options, settings, true);
  for (const Job& job : seeded_jobs(options, settings, false)) jobs.push_back(job);
  std::vector<SeededRun> all;
  if (!run_jobs(jobs, options.jobs, all)) return 1;
  const std::vector<SeededRun> ga(all.begin(), all.begin() + static_cast<long>(options.count));
  const std::vector<SeededRun> random(all.begin() + static_cast<long>(options.count), all.end());
  const GridResult grid = exhaustive_grid(arm, settings.stop);

  std::fprintf(report, "fitness evaluations to a solution, seeds %lu to %lu\n", options.seed,
               options.seed + options.count - 1);
  std::fprintf(report, "%s\n", settings_text(settings).c_str());
  std::fprintf(report, "genetic algorithm: %s; random search: %s\n\n", solved_text(ga).c_str(),
               solved_text(random).c_str());
  print_summary_header();
  const Summary ga_summary = evaluations_of(ga);
  const Summary random_summary = evaluations_of(random);
  print_summary("genetic algorithm", ga_summary, false);
  print_summary("random search", random_summary, false);
  std::fprintf(report, "\n");
  print_intervals("genetic algorithm", ga_summary);
  print_intervals("random search", random_summary);
  // This is the mean of a geometric distribution whose chance per draw is within / pairs: 4 pairs
  // in 10,000 would give 2,500 evaluations. Where no pair is within the stop the line is left out,
  // as the division would have no answer.
  if (grid.within > 0)
    std::fprintf(report, "random search expects %llu / %llu = %.1f evaluations\n",
                 static_cast<unsigned long long>(grid.pairs),
                 static_cast<unsigned long long>(grid.within),
                 static_cast<double>(grid.pairs) / static_cast<double>(grid.within));
  std::fprintf(report, "\nexhaustive grid: %llu pairs of valid genes, %llu within %g\n",
               static_cast<unsigned long long>(grid.pairs),
               static_cast<unsigned long long>(grid.within), settings.stop);
  std::fprintf(report, "  best pair: theta1 %.7g, theta2 %.7g, error %.6f\n\n",
               static_cast<double>(grid.best_theta1), static_cast<double>(grid.best_theta2),
               static_cast<double>(grid.best_error));
  const ClosedForm exact = closed_form(arm);
  std::fprintf(report, "closed form: cos theta2 = %.6f\n", exact.cos_theta2);
  print_pose("+", exact.pose[0]);
  print_pose("-", exact.pose[1]);

  bool written = true;
  if (!options.csv.empty()) {
    // The added first column is filled by the leads "ga," and "random," below, which keep the two
    // searches apart in one file.
    std::string csv = "search," + std::string(kRunColumns) + "\n";
    for (const SeededRun& run : ga) append_run_row(csv, "ga,", run, true);
    for (const SeededRun& run : random) append_run_row(csv, "random,", run, false);
    written = write_file(options.csv, csv);
  }
  if (!options.svg.empty()) {
    Svg svg{ARM_PANEL_WIDTH + 560, ARM_PANEL_HEIGHT, ""};
    std::vector<ArmPose> poses;
    for (const ClosedFormPose& pose : exact.pose)
      poses.push_back({static_cast<double>(decode_gene(pose.rounded1)),
                       static_cast<double>(decode_gene(pose.rounded2)), "#2e8b57", false});
    // The first genetic run is the one with options.seed, which the legend names. It needs a count
    // of at least one.
    poses.push_back(found_pose(ga.front().best, "#1f5fbf"));
    for (const ArmPose& pose : closed_form_poses(exact)) poses.push_back(pose);
    draw_arm_panel(svg, 0, 0, "exact poses, nearest genes and a GA run", poses, arm, settings.stop,
                   {"", "amber dashes: the exact poses", "green: their nearest gene pairs",
                    "blue: the GA's pose, seed " + std::to_string(options.seed)});
    // The last argument is the chance that one uniformly drawn pair solves, the inverse of the
    // expectation printed above, or 0 where no pair of the grid does.
    draw_ecdf_panel(
        svg, ARM_PANEL_WIDTH + 10, 0, 550, ARM_PANEL_HEIGHT,
        "runs solved by n evaluations, seeds " + std::to_string(options.seed) + " to " +
            std::to_string(options.seed + options.count - 1),
        {curve_of("genetic algorithm", "#1f5fbf", ga),
         curve_of("random search", "#e69a28", random)},
        grid.within > 0 ? static_cast<double>(grid.within) / static_cast<double>(grid.pairs) : 0.0);
    written = write_file(options.svg, svg_document(svg)) && written;
  }
  return written ? 0 : 1;
}

// The value at a quantile (nearest rank) of the evaluations, censored ones
// last.
Statistic quantile(const std::vector<SeededRun>& runs, double q) {
  // False sorts before true, so solved runs come first by evaluations and unsolved ones after
  // them, even those with fewer evaluations.
  std::vector<std::pair<bool, double>> ranked;
  for (const SeededRun& run : runs)
    ranked.push_back({!run.solved, static_cast<double>(run.evaluations)});
  std::sort(ranked.begin(), ranked.end());
  // For solved runs at 100 and 300 and unsolved ones at 50 and 1000, the order is 100, 300, 50,
  // 1000. A q of 0.25 gives rank 1, so 100; 0.75 gives rank 3, so 50, marked censored.
  const std::size_t rank =
      static_cast<std::size_t>(std::ceil(q * static_cast<double>(runs.size())));
  // A q of 0 would give rank 0 and is raised to the first. The runs must not be empty, since one
  // element is always read.
  const auto& at = ranked[std::max<std::size_t>(rank, 1) - 1];
  return {at.second, at.first};
}

int command_sweep(const LabOptions& options) {
  std::vector<Job> jobs;
  // Each value is taken by reference because its jobs keep the address of its settings; a copy
  // would be gone before run_jobs reads them. The jobs form one block of count seeds per value, so
  // job i belongs to value i / count.
  for (const SweepValue& value : options.values)
    for (const Job& job : seeded_jobs(options, value.settings, true)) jobs.push_back(job);
  std::vector<SeededRun> all;
  if (!run_jobs(jobs, options.jobs, all)) return 1;

  std::fprintf(report, "%s over %zu values, seeds %lu to %lu for each\n", options.vary.c_str(),
               options.values.size(), options.seed, options.seed + options.count - 1);
  std::fprintf(report, "%s\n\n", settings_text(options.settings, options.vary).c_str());
  std::fprintf(report, "%-11s %12s %11s %19s %11s %10s\n", options.vary.c_str(), "solved", "median",
               "95% interval", "mean", "p90");
  std::vector<SweepRow> picture;
  for (std::size_t v = 0; v < options.values.size(); ++v) {
    // Cuts out the block of value v: with 10 seeds each, value 2 has runs 20 to 29.
    const auto first = all.begin() + static_cast<long>(v * options.count);
    const std::vector<SeededRun> runs(first, first + static_cast<long>(options.count));
    const Summary s = evaluations_of(runs);
    const std::string interval = s.has_median_interval ? shown(s.median_low, kCounts) + " to " +
                                                             shown(s.median_high, kCounts)
                                                       : "-";
    // Counted here rather than taken from solved_text, since the picture needs the number itself
    // for the unsolved share.
    std::size_t solved = 0;
    for (const SeededRun& run : runs) solved += run.solved ? 1 : 0;
    // The value's text is cut to 11 characters so that a long one cannot push the columns aside;
    // the CSV has it whole.
    std::fprintf(report, "%-11.11s %12s %11s %19s %11s %10s\n", options.values[v].text.c_str(),
                 (std::to_string(solved) + " of " + std::to_string(runs.size())).c_str(),
                 shown(s.median, kHalves).c_str(), interval.c_str(), shown(s.mean, kHalves).c_str(),
                 shown(s.p90, kCounts).c_str());
    // The row carries both quartiles around the median, then the share of unsolved runs: 8 solved
    // of 10 gives 0.2.
    picture.push_back(
        {options.values[v].text, quantile(runs, 0.25), s.median, quantile(runs, 0.75),
         static_cast<double>(runs.size() - solved) / static_cast<double>(runs.size())});
  }
  std::fprintf(report, "\nevaluations to a solution; the same seeds for every value\n");

  bool written = true;
  if (!options.csv.empty()) {
    std::string csv = "setting,value," + std::string(kRunColumns) + "\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
      // A value may be a pair such as 2,3, so it is quoted; bare, its comma would split it over
      // two columns.
      const std::string lead =
          options.vary + "," + csv_field(options.values[i / options.count].text) + ",";
      append_run_row(csv, lead, all[i], true);
    }
    written = write_file(options.csv, csv);
  }
  if (!options.svg.empty()) {
    Svg svg{1140, 480, ""};
    std::vector<Curve> curves;
    for (std::size_t v = 0; v < options.values.size(); ++v) {
      const auto first = all.begin() + static_cast<long>(v * options.count);
      // The palette has eight colours and starts again after them: the ninth value, v = 8, is
      // drawn in the first colour.
      curves.push_back(
          curve_of(options.vary + " " + options.values[v].text, kPalette[v % std::size(kPalette)],
                   std::vector<SeededRun>(first, first + static_cast<long>(options.count))));
    }
    // The chance of a random draw is passed as 0, since a sweep computes no grid.
    draw_ecdf_panel(svg, 0, 0, 570, 480, "runs solved by n evaluations", curves, 0.0);
    draw_sweep_panel(
        svg, 570, 0, 570, 480,
        "evaluations by " + options.vary + ", " + std::to_string(options.count) + " seeds each",
        options.vary, picture);
    written = write_file(options.svg, svg_document(svg)) && written;
  }
  return written ? 0 : 1;
}

int run_command(const LabOptions& options) {
  // There is no default case, so a compiler that checks enumerations can point out a command added
  // without one. Help and version print to standard output directly, not through report.
  switch (options.command) {
    case Command::help:
      std::fputs(lab_usage().c_str(), stdout);
      return 0;
    case Command::version:
      std::fputs(lab_version().c_str(), stdout);
      return 0;
    case Command::runs:
      return command_runs(options);
    case Command::trace:
      return command_trace(options);
    case Command::compare:
      return command_compare(options);
    case Command::sweep:
      return command_sweep(options);
  }
  return 0;
}

}  // namespace

int run_lab(const LabOptions& options) {
  // One output sent to "-" is enough to move the tables to standard error; mixed in, they would
  // spoil the data for whoever reads it.
  const bool data_on_stdout = options.csv == "-" || options.svg == "-" || options.html == "-";
  report = data_on_stdout ? stderr : stdout;
  // Opened before the work, so that a path that cannot be written fails at once and not after a
  // long batch.
  if (!open_outputs(options)) return 1;
  // The status is held back until the pending files are dealt with, so cleaning up also happens
  // after a failed command.
  const int status = run_command(options);
  // Matters when a command returned early: a file it never came to write is given up here.
  for (PendingFile& file : outputs) discard_pending(file);
  outputs.clear();
  // Without a file standard output is the whole result: a failure to write
  // it is a failure of the command.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // This failure overrides the command's own status, even where all its files were written.
    std::fprintf(stderr, "ga_ik_lab: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
