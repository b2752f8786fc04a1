#include "lab/cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lab/files/output_files.h"
#include "lab/files/pending_file.h"
#include "lab/ioh/ioh.h"
#include "lab/pictures/figures.h"
#include "lab/replay/page.h"
#include "lab/runs/runs.h"
#include "lab/statistics/statistics.h"
#include "lab/study/report.h"
#include "lab/study/study.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"
#include "lab/workers/jobs.h"

namespace ga_ik::lab {

namespace {

// Bytes gathered before they go to a file: a long trace is written as it
// is made, never held whole.
constexpr std::size_t kChunk = 1 << 20;

// The runs a study needs, from the options: each run's improvements go to
// their file as the runs arrive, and only its marks on the ladders stay.
Result<Study> run_study(const LabOptions& options, OutputFiles& outputs) {
  const StudyPlan& plan = options.study;
  const std::vector<Job> jobs = study_jobs(plan);
  const Ladders ladders = study_ladders(plan);
  const std::size_t parts = jobs.size() / plan.count;
  std::vector<LadderMarks> marks(parts, no_marks(ladders));
  std::vector<SeededRun> all(jobs.size());
  std::vector<std::string> leads;
  for (std::size_t k = 0; k < parts; ++k) leads.push_back(improvements_lead(plan, k));
  const bool recorded = !options.improvements.empty();
  std::string csv = recorded ? improvements_csv_header(improvements_lead(plan)) : "";
  const bool kept = !options.ioh.empty();
  std::vector<KeptImprovements> keep(kept ? parts : 0);
  Status written = done();
  const Status ran = run_jobs(
      jobs, options.jobs,
      [&](std::size_t i, const SeededRun& run, std::span<const Improvement> improvements) {
        all[i] = run;
        const std::size_t k = i / plan.count;
        mark_run(marks[k], ladders, run, improvements);
        if (kept) {
          keep[k].records.insert(keep[k].records.end(), improvements.begin(), improvements.end());
          keep[k].starts.push_back(keep[k].records.size());
        }
        if (!recorded) return;
        for (const Improvement& improvement : improvements)
          append_improvement_row(csv, leads[k], run.seed, improvement);
        if (csv.size() < kChunk) return;
        if (written) written = outputs.append(options.improvements, csv);
        csv.clear();
      });
  if (!ran) return Failure{ran.error()};
  if (recorded && written) written = outputs.write(options.improvements, csv);
  if (!written) return Failure{written.error()};
  Study study = study_of(plan, all, ladders, std::move(marks));
  study.kept = std::move(keep);
  return study;
}

// The study's IOHprofiler folder, and where the analyser's expected running
// time will differ from the table's, a note that says by how much.
Status write_ioh_folder(const Study& study, OutputFiles& outputs) {
  if (Status written = write_ioh(study,
                                 [&](const std::string& relative, std::string_view text) {
                                   return outputs.append_in_folder(relative, text);
                                 });
      !written)
    return written;
  for (const IohSet& set : ioh_sets(study)) {
    const IohErts erts = ioh_erts(*set.runs);
    if (erts.lab == erts.analyzer) continue;
    std::fputs(wrapped("ga_ik_lab: note: ",
                       (set.folder.empty() ? "" : set.folder + ": ") +
                           "IOHanalyzer's ERT at the stop will read " + grouped(erts.analyzer) +
                           " where the lab's is " + grouped(erts.lab) +
                           ": it charges every unsolved run the most evaluations of any run (" +
                           grouped(static_cast<double>(erts.most)) + "), not the run's own",
                       2)
                   .c_str(),
               stderr);
  }
  return done();
}

Status write_study(const Study& study, const LabOptions& options, OutputFiles& outputs) {
  print_study(outputs.tables(), study);
  Status written = done();
  if (!options.csv.empty()) {
    written = write_study_csv(
        study, kChunk, [&](std::string_view piece) { return outputs.append(options.csv, piece); });
    if (written) written = outputs.write(options.csv, "");
  }
  if (!options.svg.empty())
    written = first_failure(
        written, outputs.write(options.svg, study_figure(study, options.panel, options.figure)));
  if (!options.ioh.empty() && written) written = write_ioh_folder(study, outputs);
  return written;
}

// runs, compare and sweep: the study's table, CSV and picture.
Status command_study(const LabOptions& options, OutputFiles& outputs) {
  Result<Study> made = run_study(options, outputs);
  if (!made) return Failure{made.error()};
  return write_study(made.value(), options, outputs);
}

void print_trace_head(std::FILE* out, const SeededRun& run, const LabSettings& settings) {
  std::fprintf(out, "seed %u: %d generations, %s\n%llu fitness evaluations, %llu rand draws\n",
               run.seed, run.generations, run.solved ? "solved" : "unsolved",
               static_cast<unsigned long long>(run.evaluations),
               static_cast<unsigned long long>(run.draws));
  std::fprintf(out, "%s\n", settings_text(settings).c_str());
  std::fprintf(out, "best: theta1 %.7g, theta2 %.7g, fitness %.6f\n\n",
               static_cast<double>(angle_of(run.best.first)),
               static_cast<double>(angle_of(run.best.second)),
               static_cast<double>(run.best.fitness));
  std::fprintf(out,
               "The first generation, each that improved the best, and the last; the CSV\n"
               "has every one.\n");
  std::fprintf(out, "%10s %10s %10s %10s %10s %10s\n", "generation", "best", "mean", "worst",
               "theta1", "theta2");
}

void print_trace_row(std::FILE* out, const TraceRow& row) {
  std::fprintf(out, "%10d %10.6f %10.6f %10.6f %10.7g %10.7g\n", row.generation,
               static_cast<double>(row.best), row.mean, static_cast<double>(row.worst),
               static_cast<double>(row.theta1), static_cast<double>(row.theta2));
}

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

  void flush(const std::string& path, std::string& text, Status& written) {
    if (path.empty() || text.size() < kChunk) return;
    if (written) written = outputs.append(path, text);
    text.clear();
  }

  void add(const TraceRow& row, const Frame* frame) {
    if (!options.csv.empty()) append_trace_row(csv, row, csv_end);
    if (frame) page += replay_generation(stream, row, *frame, options.study.settings.slots);
    if (!options.svg.empty()) add_generation(summary, row);
    last_shown = !any || row.best < last.best;
    if (last_shown) print_trace_row(table, row);
    last = row;
    any = true;
    flush(options.csv, csv, csv_written);
    flush(options.html, page, page_written);
  }
};

Status command_trace(const LabOptions& options, OutputFiles& outputs) {
  const LabSettings& settings = options.study.settings;
  const unsigned seed = static_cast<unsigned>(options.study.first_seed);
  std::FILE* table = std::tmpfile();
  if (!table) return Failure{std::string("cannot make a temporary file: ") + std::strerror(errno)};
  TraceWriter writer{options, outputs, "", "", "", {}, {}, table};
  if (!options.csv.empty()) {
    writer.csv = trace_csv_header();
    writer.csv_end = trace_csv_end(seed, settings);
  }
  if (!options.html.empty()) writer.page = replay_head(seed, settings);
  const SeededRun run =
      trace_ga(seed, settings, options.html.empty() ? TraceFrames::without : TraceFrames::with,
               [&](const TraceRow& row, const Frame* frame) { writer.add(row, frame); });

  std::FILE* out = outputs.tables();
  print_trace_head(out, run, settings);
  // The generations that improved the best, and the last; the CSV has them all.
  std::rewind(table);
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, table)) > 0;)
    std::fwrite(buffer, 1, n, out);
  std::fclose(table);
  if (!writer.last_shown) print_trace_row(out, writer.last);

  Status written = first_failure(writer.csv_written, writer.page_written);
  if (!options.csv.empty() && writer.csv_written)
    written = first_failure(written, outputs.write(options.csv, writer.csv));
  if (!options.svg.empty())
    written = first_failure(
        written, outputs.write(options.svg, trace_figure(run, writer.summary, settings,
                                                         options.panel, options.figure)));
  if (!options.html.empty() && writer.page_written)
    written = first_failure(
        written, outputs.write(options.html, writer.page + replay_end(writer.stream, run)));
  return written;
}

Status run_command(const LabOptions& options, OutputFiles& outputs) {
  switch (options.command) {
    case Command::help:
      std::fputs(lab_usage(options.topic).c_str(), stdout);
      return done();
    case Command::version:
      std::fputs(lab_version().c_str(), stdout);
      return done();
    case Command::trace:
      return command_trace(options, outputs);
    case Command::runs:
    case Command::compare:
    case Command::sweep:
      return command_study(options, outputs);
    case Command::report:
      break;  // read before the outputs open: see run_lab
  }
  return done();
}

int report_failure(const std::string& message, int status) {
  std::fprintf(stderr, "ga_ik_lab: %s\n", message.c_str());
  return status;
}

// Whether standard output and the stream of the tables took every byte.
Status streams_written(std::FILE* tables) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    return Failure{std::string("cannot write standard output: ") + std::strerror(errno)};
  if (tables != stdout && (std::fflush(tables) != 0 || std::ferror(tables) != 0))
    return Failure{std::string("cannot write the tables to standard error: ") +
                   std::strerror(errno)};
  return done();
}

bool runs_a_study(Command command) {
  return command == Command::runs || command == Command::compare || command == Command::sweep;
}

}  // namespace

Status place_outputs(LabOptions& options) {
  const std::pair<const char*, std::string*> files[] = {{"--csv", &options.csv},
                                                        {"--svg", &options.svg},
                                                        {"--html", &options.html},
                                                        {"--improvements", &options.improvements}};
  for (const auto& [option, path] : files) {
    if (names_standard_output(*path)) *path = "-";
    if (names_standard_error_file(*path))
      return Failure{std::string(option) + " " + quoted(*path) +
                     " is standard error's file: written anew it would lose the messages "
                     "there; give another file"};
  }
  if (!options.ioh.empty()) {
    if (names_standard_output(options.ioh))
      return Failure{"--ioh " + quoted(options.ioh) + " is standard output: give a folder"};
    std::string folder = options.ioh;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (const auto& [option, path] : files)
      if (!path->empty() && *path != "-" && same_file(*path, folder))
        return Failure{std::string(option) + " and --ioh name the same place"};
  }
  for (std::size_t a = 0; a < std::size(files); ++a) {
    for (std::size_t b = a + 1; b < std::size(files); ++b) {
      const std::string& one = *files[a].second;
      const std::string& other = *files[b].second;
      if (one.empty() || other.empty()) continue;
      const std::string both = std::string(files[a].first) + " and " + files[b].first;
      if (one == "-" && other == "-") return Failure{both + " cannot both go to standard output"};
      if (one != "-" && other != "-" && same_file(one, other))
        return Failure{both + " name the same file"};
    }
  }
  return done();
}

int run_lab(const LabOptions& given) {
  LabOptions options = given;
  if (Status placed = place_outputs(options); !placed) return report_failure(placed.error(), 2);
  if (runs_a_study(options.command) || options.command == Command::trace) {
    if (Status can = check_runs_can_end(options.study); !can) return report_failure(can.error(), 2);
    if (Status can = check_ladders(options.study); !can) return report_failure(can.error(), 2);
    for (const std::string& note : long_run_notes(options.study))
      std::fputs(wrapped("ga_ik_lab: note: ", note, 2).c_str(), stderr);
  }
  // A report's files are read whole first: rows no command could have made
  // are a bad command line, like a bad setting.
  std::optional<Study> reported;
  if (options.command == Command::report) {
    Result<Study> read = read_study(options.files, options.baseline, options.study.targets,
                                    options.study.budgets, options.partial, !options.ioh.empty());
    if (!read) return report_failure(read.error(), 2);
    reported = std::move(read.value());
    if (!options.ioh.empty() && !reported->climbed)
      return report_failure(
          "--ioh " + quoted(options.ioh) +
              ": the folder holds every run's improvements; give their file (the --improvements "
              "the rows' command wrote) among the files",
          2);
    if (!reported->climbed)
      std::fputs(wrapped("ga_ik_lab: note: ",
                         "no fixed-target or fixed-budget view: they need the runs' improvements "
                         "(the file --improvements wrote), which are not among the files",
                         2)
                     .c_str(),
                 stderr);
    if (!options.panel.empty() && !has_panel(*reported, options.panel)) {
      // The views' panels need the runs' improvements: say which file is
      // missing rather than that the panel is.
      return report_failure(
          "--panel " + quoted(options.panel) +
              (is_view_panel(options.panel) && !reported->climbed
                   ? ": the panel needs the runs' improvements; give their file (the "
                     "--improvements the rows' command wrote) among the files"
                   : ": the rows' picture has no such panel"),
          2);
    }
  }
  Result<OutputFiles> outputs = OutputFiles::open(
      {options.csv, options.svg, options.html, options.improvements}, options.ioh);
  if (!outputs) return report_failure(outputs.error(), 1);
  Status status = reported ? write_study(*reported, options, outputs.value())
                           : run_command(options, outputs.value());
  // The tables and a file on standard output are results as much as the
  // files: a failure to write them fails the command, and then no file
  // takes the place of its target.
  status = first_failure(status, streams_written(outputs.value().tables()));
  if (status) status = outputs.value().place();
  return status ? 0 : report_failure(status.error(), 1);
}

}  // namespace ga_ik::lab
