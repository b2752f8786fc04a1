// What the playground's page asks of the core: a run traced generation by
// generation, its trace CSV, and studies of many seeds with the lab's own
// statistics, table, picture and CSV. The page writes a command line of
// ga_ik_lab into the request, each word ended by a NUL, calls one of these
// and reads the answer: on success what it asked for, on failure the lab's
// message for that command line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitness/fitness.h"
#include "fitness/internal/turns.h"
#include "lab/arguments/arguments.h"
#include "lab/replay/record.h"
#include "lab/runs/runs.h"
#include "lab/runs/worked.h"
#include "lab/study/study.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace ga_ik::lab {
namespace {

std::string request;  // the page's command line
std::string answer;   // what the page reads back

// The traced run: its seed and settings (a plan's first seed) and a replay
// record for every generation.
StudyPlan played;
std::string records;

// The study under way: its plan (which its searches' settings point into),
// the searches and the runs made; once all are made, the study.
StudyPlan studied;
std::vector<Job> study_work;
std::vector<SeededRun> study_runs;
Ladders study_climb;                    // the study's ladders
std::vector<LadderMarks> study_marks;   // where each search or value's runs stand on them
std::vector<Improvement> improvements;  // the last run's
Study finished;

// What the page lowered of the request's settings, said beside its run,
// and the lab's notes on the settings asked for (runs that may take long).
std::string capped;
std::vector<std::string> notes;

// The command line in the request, parsed and checked as ga_ik_lab does
// before it runs anything; the answer holds the failure.
Result<LabOptions> read_request(bool trace) {
  std::vector<const char*> argv{"ga_ik_lab"};
  for (std::size_t at = 0; at < request.size();) {
    argv.push_back(request.c_str() + at);
    const std::size_t end = request.find('\0', at);
    at = end == std::string::npos ? request.size() : end + 1;
  }
  Result<LabOptions> options = parse_lab_arguments(static_cast<int>(argv.size()), argv.data());
  if (options) {
    const Command command = options.value().command;
    const bool fits = trace ? command == Command::trace
                            : command == Command::runs || command == Command::compare ||
                                  command == Command::sweep;
    if (!fits)
      options = Failure{trace ? "the page traces with trace" : "a study is runs, compare or sweep"};
  }
  const int held = options ? max_replay_generations(options.value().study.settings) : 0;
  capped.clear();
  notes.clear();
  if (options) notes = long_run_notes(options.value().study);
  // The generations a run can reach: its budget of generations, or fewer
  // where its budget of evaluations ends it first (each generation costs
  // a population's evaluations).
  const auto reach = [](const LabSettings& s) {
    const auto generations = static_cast<std::uint64_t>(s.max_generations);
    return s.max_evaluations > 0 ? std::min(generations, s.max_evaluations / s.population)
                                 : generations;
  };
  if (options && trace &&
      reach(options.value().study.settings) > static_cast<std::uint64_t>(held)) {
    StudyPlan& plan = options.value().study;
    // A budget the student gave is theirs to change; the default one the
    // page lowers to what it holds, and says so.
    if (plan.bounded) {
      options = Failure{"the page holds at most " + whole(static_cast<unsigned>(held)) +
                        " generations: give --max-generations " +
                        whole(static_cast<unsigned>(held)) + " or fewer"};
    } else {
      plan.settings.max_generations = held;
      plan.bounded = true;
      capped = "the page holds at most " + whole(static_cast<unsigned>(held)) +
               " generations of a population of " + whole(plan.settings.population) +
               ": this run's budget is --max-generations " + whole(static_cast<unsigned>(held));
    }
  }
  if (options)
    if (Status can = check_runs_can_end(options.value().study); !can)
      options = Failure{can.error()};
  if (options && !trace)
    if (Status can = check_ladders(options.value().study); !can) options = Failure{can.error()};
  if (!options) answer = options.error();
  return options;
}

// What a refused request returns, as ga_ik_lab's exit status for a bad
// command line.
constexpr int kRefused = 2;

// The notes as a JSON array.
std::string notes_json() {
  std::string json = "[";
  for (const std::string& note : notes) json += (json.size() > 1 ? "," : "") + json_string(note);
  return json + "]";
}

// Tells the page how far the traced run has come, at most a few times a
// second of its work.
extern "C" __attribute__((import_module("ga_ik"), import_name("play_progress"))) void play_progress(
    unsigned generations);
constexpr unsigned kProgressEvery = 1u << 16;

std::string table_text(const Study& study) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (!out) return "";
  print_study(out, study);
  std::fclose(out);
  std::string table(text, size);
  std::free(text);
  return table;
}

}  // namespace
}  // namespace ga_ik::lab

using namespace ga_ik;
using namespace ga_ik::lab;

// The request's room for size bytes, which the page fills.
EXPORT(request_room) char* request_room(unsigned size) {
  request.assign(size, '\0');
  return request.data();
}
EXPORT(answer_data) const char* answer_data() { return answer.data(); }
EXPORT(answer_size) unsigned answer_size() { return static_cast<unsigned>(answer.size()); }

// trace ...: runs it and keeps its generations; the answer is the run and
// its settings as the replay page's JSON (without its frames).
EXPORT(play) int play() {
  Result<LabOptions> options = read_request(true);
  if (!options) return kRefused;
  played = options.value().study;
  records.clear();
  unsigned steps = 0;
  const SeededRun run =
      trace_ga(static_cast<unsigned>(played.first_seed), played.settings, TraceFrames::with,
               [&steps](const TraceRow& row, const Frame* frame) {
                 records += replay_record(row, *frame, played.settings.slots);
                 if (++steps % kProgressEvery == 0)
                   play_progress(static_cast<unsigned>(row.generation));
               });
  answer = "{\"seed\":" + whole(run.seed) + "," + settings_json(played.settings) +
           ",\"generations\":" + std::to_string(run.generations) +
           ",\"solved\":" + (run.solved ? "true" : "false") +
           ",\"stuck\":" + (run.stuck ? "true" : "false") +
           (capped.empty() ? std::string() : ",\"note\":" + json_string(capped)) +
           ",\"notes\":" + notes_json() + ",\"evaluations\":" + std::to_string(run.evaluations) +
           ",\"draws\":" + std::to_string(run.draws) + "}";
  return 0;
}
EXPORT(records_data) const char* records_data() { return records.data(); }
EXPORT(records_size) unsigned records_size() { return static_cast<unsigned>(records.size()); }

// trace ...: how the run's step + 1 was bred from step, draw by draw (see
// lab/runs/worked.h), as JSON; refused where the run has no step + 1.
EXPORT(work) int work(unsigned step) {
  Result<LabOptions> options = read_request(true);
  if (!options) return kRefused;
  const StudyPlan& plan = options.value().study;
  const Result<WorkedStep> worked =
      work_step(static_cast<unsigned>(plan.first_seed), plan.settings, step);
  if (!worked) {
    answer = worked.error();
    return kRefused;
  }
  answer = worked_json(worked.value());
  return 0;
}

// Hands the page a piece of the trace CSV, which it keeps as it comes.
extern "C" __attribute__((import_module("ga_ik"), import_name("csv_piece"))) void csv_piece(
    const char* data, unsigned size);

// The played run's trace CSV, as trace --csv writes it, handed to the page
// some 4 MB at a time: a run of millions of generations makes hundreds of
// megabytes, which neither side needs to hold whole.
EXPORT(trace_csv) int trace_csv() {
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  answer = trace_csv_header();
  const std::string end = trace_csv_end(static_cast<unsigned>(played.first_seed), played.settings);
  trace_ga(static_cast<unsigned>(played.first_seed), played.settings, TraceFrames::without,
           [&end](const TraceRow& row, const Frame*) {
             append_trace_row(answer, row, end);
             if (answer.size() < kPiece) return;
             csv_piece(answer.data(), static_cast<unsigned>(answer.size()));
             answer.clear();
           });
  csv_piece(answer.data(), static_cast<unsigned>(answer.size()));
  answer.clear();
  return 0;
}

// runs, compare or sweep ...: starts the study, answering its runs and the
// lab's notes as {"runs", "notes"}; its searches are made by study_step, a
// few at a time, so that the page can show its progress.
EXPORT(study_begin) int study_begin() {
  Result<LabOptions> options = read_request(false);
  if (!options) return kRefused;
  studied = options.value().study;
  study_work = study_jobs(studied);
  study_runs.clear();
  study_runs.reserve(study_work.size());
  study_climb = study_ladders(studied);
  study_marks.assign(study_work.size() / studied.count, no_marks(study_climb));
  answer = "{\"runs\":" + std::to_string(study_work.size()) + ",\"notes\":" + notes_json() + "}";
  return 0;
}
EXPORT(study_step) unsigned study_step(unsigned count) {
  const std::size_t before = study_runs.size();
  for (unsigned i = 0; i < count && study_runs.size() < study_work.size(); ++i) {
    const std::size_t part = study_runs.size() / studied.count;
    improvements.clear();
    study_runs.push_back(run_job(study_work[study_runs.size()], improvements));
    mark_run(study_marks[part], study_climb, study_runs.back(), improvements);
  }
  if (study_runs.size() == study_work.size() && study_runs.size() > before)
    finished = study_of(studied, study_runs, study_climb, study_marks);
  return static_cast<unsigned>(study_runs.size());
}
// Once every search is made: the command's table, picture (SVG) or per-run CSV.
EXPORT(study_table) int study_table() {
  answer = table_text(finished);
  return 0;
}
EXPORT(study_svg) int study_svg() {
  answer = study_figure(finished);
  return 0;
}
EXPORT(study_csv) int study_csv() {
  answer = ga_ik::lab::study_csv(finished);
  return 0;
}

// The fitness of every pair of valid genes on ga_ik's arm, as scoring gives
// it and as reach_error gives it, pair (first, second) at 2 * (first *
// (kLargestValidNumber + 1) + second): for checking this build's arithmetic
// against a native one.
EXPORT(grid_fitness) int grid_fitness() {
  const unsigned numbers = kLargestValidNumber + 1;
  std::vector<float> values(2 * numbers * numbers);
  Population population{};
  unsigned filled = 0, first_index = 0;
  const auto score = [&] {
    score_population(population, kGaIkArm);
    for (unsigned i = 0; i < filled; ++i) values[2 * (first_index + i)] = population[i].fitness;
    first_index += filled;
    filled = 0;
  };
  for (unsigned first = 0; first < numbers; ++first)
    for (unsigned second = 0; second < numbers; ++second) {
      const float theta1 = angle_of(static_cast<std::uint16_t>(first));
      const float theta2 = angle_of(static_cast<std::uint16_t>(second));
      population[filled] = {encode_angle(theta1), encode_angle(theta2), 0.0f, 0.0f};
      values[2 * (first * numbers + second) + 1] = reach_error(theta1, theta2, kGaIkArm);
      if (++filled == POPULATION_SIZE) score();
    }
  if (filled > 0) {
    for (unsigned i = filled; i < POPULATION_SIZE; ++i) population[i] = population[0];
    score();
  }
  answer.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
  return 0;
}

// The cosine and sine of every angle n / 128 of the gene grid, a gene or
// two summed, as this build's std::cos and std::sin give them: the native
// C library's values, which the link puts in their place.
EXPORT(grid_turns) int grid_turns() {
  std::vector<double> turns;
  for (unsigned n = 0; n < internal::kTurnSteps; ++n) {
    const double angle = static_cast<double>(n) / kGeneScale;
    turns.push_back(std::cos(angle));
    turns.push_back(std::sin(angle));
  }
  answer.assign(reinterpret_cast<const char*>(turns.data()), turns.size() * sizeof(double));
  return 0;
}
