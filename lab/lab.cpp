#include "lab/lab.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "fitness/fitness.h"
#include "lab/experiments.h"
#include "lab/output.h"
#include "lab/pictures.h"
#include "lab/svg.h"
#include "solver/solver.h"

namespace {

ParsedArguments failure(std::string message) { return {false, {}, std::move(message)}; }

bool parse_number(std::string_view text, unsigned long& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// A progress bar on standard error while it is a terminal, redrawn at most
// ten times a second.
struct ProgressBar {
  bool live;
  const char* label;
  unsigned long total;
  std::chrono::steady_clock::time_point drawn;
};

ProgressBar progress_start(const char* label, unsigned long total) {
  return {isatty(STDERR_FILENO) != 0, label, total, std::chrono::steady_clock::now()};
}

void progress_show(ProgressBar& bar, unsigned long done) {
  if (!bar.live) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < bar.total && now - bar.drawn < std::chrono::milliseconds(100)) return;
  bar.drawn = now;
  const unsigned long width = 40;
  const unsigned long filled = width * done / bar.total;
  std::fprintf(stderr, "\r%s [%s%s] %lu/%lu", bar.label, std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), done, bar.total);
  if (done == bar.total) std::fprintf(stderr, "\r%*s\r", static_cast<int>(width + 50), "");
  std::fflush(stderr);
}

// The output files of the command being run, opened before its work.
std::vector<PendingFile> outputs;

// Writes a file opened by open_outputs, whole or not at all.
bool write_file(const std::string& path, const std::string& text) {
  for (PendingFile& file : outputs) {
    if (file.fd < 0 || file.path != path) continue;
    std::string error;
    if (commit_pending(file, text, error)) return true;
    std::fprintf(stderr, "ga_ik_lab: %s\n", error.c_str());
    return false;
  }
  std::fprintf(stderr, "ga_ik_lab: cannot write %s: not opened\n", path.c_str());
  return false;
}

// Opens every output the options name; false, with a message, when one
// cannot be written.
bool open_outputs(const LabOptions& options) {
  for (const std::string* path : {&options.csv, &options.svg}) {
    if (path->empty()) continue;
    PendingFile file;
    std::string error;
    if (!open_pending(*path, file, error)) {
      std::fprintf(stderr, "ga_ik_lab: %s\n", error.c_str());
      for (PendingFile& opened : outputs) discard_pending(opened);
      outputs.clear();
      return false;
    }
    outputs.push_back(file);
  }
  return true;
}

void print_summary_header() {
  std::printf("%-22s %12s %12s %12s %12s %12s\n", "", "min", "median", "mean", "p90", "max");
}

// Counts print whole but for their median and mean; times to the microsecond.
void print_summary(const char* label, const std::vector<double>& values, bool counts) {
  const Summary s = summarize(values);
  if (counts)
    std::printf("%-22s %12.0f %12.1f %12.1f %12.0f %12.0f\n", label, s.min, s.median, s.mean, s.p90,
                s.max);
  else
    std::printf("%-22s %12.3f %12.3f %12.3f %12.3f %12.3f\n", label, s.min, s.median, s.mean, s.p90,
                s.max);
}

std::vector<GaRun> ga_runs(const LabOptions& options) {
  std::vector<GaRun> runs;
  ProgressBar bar = progress_start("genetic algorithm", options.count);
  for (unsigned long i = 0; i < options.count; ++i) {
    runs.push_back(run_ga(static_cast<unsigned>(options.seed + i)));
    progress_show(bar, i + 1);
  }
  return runs;
}

ArmPose found_pose(const Chromosome& best, const char* color) {
  return {static_cast<double>(decode_gene(best.first)),
          static_cast<double>(decode_gene(best.second)), color, false};
}

int command_runs(const LabOptions& options) {
  const std::vector<GaRun> runs = ga_runs(options);
  std::vector<double> generations, evaluations, draws, milliseconds;
  for (const GaRun& run : runs) {
    generations.push_back(run.generations);
    evaluations.push_back(static_cast<double>(run.evaluations));
    draws.push_back(static_cast<double>(run.draws));
    milliseconds.push_back(run.seconds * 1000.0);
  }
  std::printf("%lu runs of the genetic algorithm, seeds %lu to %lu\n\n", options.count,
              options.seed, options.seed + options.count - 1);
  print_summary_header();
  print_summary("generations", generations, true);
  print_summary("fitness evaluations", evaluations, true);
  print_summary("rand draws", draws, true);
  print_summary("time per run (ms)", milliseconds, false);

  if (options.svg.empty()) return 0;
  Svg svg{960, 480, ""};
  std::vector<ArmPose> poses;
  for (const GaRun& run : runs) poses.push_back(found_pose(run.best, "#1f5fbf"));
  for (const ArmPose& exact : closed_form_poses(closed_form())) poses.push_back(exact);
  draw_arm_panel(svg, 0, 0, 440,
                 "poses found by " + std::to_string(runs.size()) + " runs, exact ones dashed",
                 poses);
  draw_histogram_panel(svg, 460, 0, 500, 460, "generations to a solution", "generations",
                       generations);
  return write_file(options.svg, svg_document(svg)) ? 0 : 1;
}

int command_trace(const LabOptions& options) {
  std::vector<TraceRow> rows;
  const unsigned seed = static_cast<unsigned>(options.seed);
  const GaRun run = trace_ga(seed, rows);
  std::printf("seed %u: %d generations, %llu fitness evaluations, %llu rand draws\n", seed,
              run.generations, static_cast<unsigned long long>(run.evaluations),
              static_cast<unsigned long long>(run.draws));
  std::printf("best: theta1 %.7g, theta2 %.7g, fitness %.6f\n\n",
              static_cast<double>(decode_gene(run.best.first)),
              static_cast<double>(decode_gene(run.best.second)),
              static_cast<double>(run.best.fitness));
  std::printf("%10s %10s %10s %10s %10s %10s\n", "generation", "best", "mean", "worst", "theta1",
              "theta2");
  // The generations that improved the best, and the last; the CSV has them all.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TraceRow& row = rows[i];
    if (i != 0 && i + 1 != rows.size() && row.best >= rows[i - 1].best) continue;
    std::printf("%10d %10.6f %10.6f %10.6f %10.7g %10.7g\n", row.generation,
                static_cast<double>(row.best), row.mean, static_cast<double>(row.worst),
                static_cast<double>(row.theta1), static_cast<double>(row.theta2));
  }

  bool written = true;
  if (!options.csv.empty()) {
    std::string csv = "generation,best,mean,worst,theta1,theta2\n";
    char line[160];
    for (const TraceRow& row : rows) {
      std::snprintf(line, sizeof line, "%d,%.9g,%.17g,%.9g,%.9g,%.9g\n", row.generation,
                    static_cast<double>(row.best), row.mean, static_cast<double>(row.worst),
                    static_cast<double>(row.theta1), static_cast<double>(row.theta2));
      csv += line;
    }
    written = write_file(options.csv, csv) && written;
  }
  if (!options.svg.empty()) {
    Svg svg{960, 480, ""};
    std::vector<ArmPose> poses = {found_pose(run.best, "#1f5fbf")};
    for (const ArmPose& exact : closed_form_poses(closed_form())) poses.push_back(exact);
    draw_arm_panel(svg, 0, 0, 440,
                   "pose found with seed " + std::to_string(seed) + ", exact ones dashed", poses);
    draw_fitness_panel(svg, 460, 0, 500, 460, rows);
    written = write_file(options.svg, svg_document(svg)) && written;
  }
  return written ? 0 : 1;
}

void print_pose(const char* branch, const ClosedFormPose& pose) {
  std::printf("  theta2 %s acos: theta1 %.12f, theta2 %.12f, tip (%.12f, %.12f)\n", branch,
              pose.theta1, pose.theta2, pose.tip_x, pose.tip_y);
  std::printf("    genes by truncation: %.7g, %.7g  error %.6f\n",
              static_cast<double>(decode_gene(pose.truncated1)),
              static_cast<double>(decode_gene(pose.truncated2)),
              static_cast<double>(pose.truncated_error));
  std::printf("    genes by rounding:   %.7g, %.7g  error %.6f\n",
              static_cast<double>(decode_gene(pose.rounded1)),
              static_cast<double>(decode_gene(pose.rounded2)),
              static_cast<double>(pose.rounded_error));
}

int command_compare(const LabOptions& options) {
  const std::vector<GaRun> runs = ga_runs(options);
  std::vector<double> ga, random;
  ProgressBar bar = progress_start("random search", options.count);
  for (unsigned long i = 0; i < options.count; ++i) {
    random.push_back(static_cast<double>(random_search(static_cast<unsigned>(options.seed + i))));
    progress_show(bar, i + 1);
  }
  for (const GaRun& run : runs) ga.push_back(static_cast<double>(run.evaluations));
  const GridResult grid = exhaustive_grid();
  const ClosedForm exact = closed_form();

  std::printf("fitness evaluations to a solution, %lu seeds from %lu\n\n", options.count,
              options.seed);
  print_summary_header();
  print_summary("genetic algorithm", ga, true);
  print_summary("random search", random, true);
  std::printf("random search expects %llu / %llu = %.1f evaluations\n\n",
              static_cast<unsigned long long>(grid.pairs),
              static_cast<unsigned long long>(grid.within),
              static_cast<double>(grid.pairs) / static_cast<double>(grid.within));
  std::printf("exhaustive grid: %llu pairs of valid genes, %llu within %.2f\n",
              static_cast<unsigned long long>(grid.pairs),
              static_cast<unsigned long long>(grid.within), STOP_DISTANCE);
  std::printf("  best pair: theta1 %.7g, theta2 %.7g, error %.6f\n\n",
              static_cast<double>(grid.best_theta1), static_cast<double>(grid.best_theta2),
              static_cast<double>(grid.best_error));
  std::printf("closed form: cos theta2 = %.6f\n", exact.cos_theta2);
  print_pose("= +", exact.pose[0]);
  print_pose("= -", exact.pose[1]);

  if (options.svg.empty()) return 0;
  Svg svg{960, 480, ""};
  std::vector<ArmPose> poses = {found_pose(runs.front().best, "#1f5fbf")};
  for (const ClosedFormPose& pose : exact.pose)
    poses.push_back({static_cast<double>(decode_gene(pose.rounded1)),
                     static_cast<double>(decode_gene(pose.rounded2)), "#2e8b57", false});
  for (const ArmPose& pose : closed_form_poses(exact)) poses.push_back(pose);
  draw_arm_panel(svg, 0, 0, 440, "exact (dashed), nearest genes (green), GA (blue)", poses);
  draw_strip_panel(svg, 460, 0, 500, 460, "evaluations to a solution", "fitness evaluations",
                   {{"genetic algorithm", "#1f5fbf", ga}, {"random search", "#e69a28", random}});
  return write_file(options.svg, svg_document(svg)) ? 0 : 1;
}

}  // namespace

const char* lab_usage() {
  return "usage: ga_ik_lab COMMAND [OPTIONS]\n"
         "\n"
         "The genetic algorithm of ga_ik beside random search, the exhaustive grid\n"
         "and the closed-form solution of the arm. Runs are seeded S, S+1, ...\n"
         "\n"
         "commands:\n"
         "  runs     N runs: generations, fitness evaluations, rand draws, time\n"
         "  trace    one run generation by generation\n"
         "  compare  evaluations to a solution: the GA beside random search, with\n"
         "           the exhaustive grid and the closed form\n"
         "\n"
         "options:\n"
         "  --count N    runs (runs, compare; default 100)\n"
         "  --seed S     first seed (default 1)\n"
         "  --csv FILE   every generation as CSV (trace)\n"
         "  --svg FILE   a picture: the arm, and the histogram (runs), the fitness\n"
         "               by generation (trace) or the evaluations (compare)\n"
         "  --help       this text\n";
}

ParsedArguments parse_lab_arguments(int argc, const char* const* argv) {
  LabOptions options;
  if (argc < 2) return failure("missing command (runs, trace or compare); see --help");
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
      return {true, options, ""};

  const std::string_view command = argv[1];
  if (command == "runs") {
    options.command = Command::runs;
  } else if (command == "trace") {
    options.command = Command::trace;
  } else if (command == "compare") {
    options.command = Command::compare;
  } else {
    return failure("unknown command '" + std::string(command) + "'; see --help");
  }

  const bool counts = options.command != Command::trace;
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool known = option == "--seed" || option == "--svg" || (option == "--count" && counts) ||
                       (option == "--csv" && options.command == Command::trace);
    if (!known)
      return failure("unknown option '" + std::string(option) + "' for " + std::string(command));
    if (i + 1 >= argc) return failure("option " + std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    if (option == "--svg" || option == "--csv") {
      if (value.empty()) return failure("option " + std::string(option) + " needs a file name");
      (option == "--svg" ? options.svg : options.csv) = value;
      continue;
    }
    unsigned long number = 0;
    if (!parse_number(value, number))
      return failure("option " + std::string(option) + " needs a whole number, not '" +
                     std::string(value) + "'");
    if (option == "--seed") {
      if (number > UINT_MAX) return failure("--seed must be at most " + std::to_string(UINT_MAX));
      options.seed = number;
    } else {
      options.count = number;
    }
  }
  const unsigned long limit = options.command == Command::compare ? MAX_COMPARE : MAX_RUNS;
  if (counts && (options.count == 0 || options.count > limit))
    return failure("--count must be from 1 to " + std::to_string(limit));
  if (!counts) options.count = 1;
  if (options.seed + options.count - 1 > UINT_MAX)
    return failure("seeds " + std::to_string(options.seed) + " and on run past " +
                   std::to_string(UINT_MAX));
  if (!options.svg.empty() && !options.csv.empty() && same_file(options.svg, options.csv))
    return failure("--csv and --svg name the same file");
  return {true, options, ""};
}

namespace {

int run_command(const LabOptions& options) {
  switch (options.command) {
    case Command::help:
      std::fputs(lab_usage(), stdout);
      return 0;
    case Command::runs:
      return command_runs(options);
    case Command::trace:
      return command_trace(options);
    case Command::compare:
      return command_compare(options);
  }
  return 0;
}

}  // namespace

int run_lab(const LabOptions& options) {
  if (options.command != Command::help && !open_outputs(options)) return 1;
  const int status = run_command(options);
  for (PendingFile& file : outputs) discard_pending(file);
  outputs.clear();
  // Without a picture standard output is the whole result: a failure to
  // write it is a failure of the command.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "ga_ik_lab: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
