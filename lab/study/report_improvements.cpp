// The improvements' rows report reads, each checked against its run, and
// the runs' marks on the ladders they give.
#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "lab/study/internal/report_reading.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab::internal {

namespace {

// Where an improvement's row goes: its group's marks, and what the
// group's runs have had so far, to check each run against its row.
struct Climb {
  const std::vector<SeededRun>* runs;
  LadderMarks* marks;
  const LabSettings* settings;
  Search search;
  float most;  // the largest reach error of any pair of genes
  // Of each run's improvements read, the last: its evaluations (0: none
  // yet) and its best, the least among them.
  std::vector<std::uint64_t> last;
  std::vector<float> least;
  // Where the improvements are kept: each as it came and its run's place.
  bool keep = false;
  std::vector<Improvement> records;
  std::vector<std::uint32_t> record_runs;
};

// A climb's kept improvements run after run, each run's in the order read
// (which its checks made the order it made them).
KeptImprovements kept_in_order(Climb& climb) {
  KeptImprovements kept;
  const std::size_t runs = climb.runs->size();
  kept.starts.assign(runs + 1, 0);
  for (const std::uint32_t r : climb.record_runs) ++kept.starts[r + 1];
  for (std::size_t r = 0; r < runs; ++r) kept.starts[r + 1] += kept.starts[r];
  std::vector<std::size_t> next(kept.starts.begin(), kept.starts.end() - 1);
  kept.records.resize(climb.records.size());
  for (std::size_t i = 0; i < climb.records.size(); ++i)
    kept.records[next[climb.record_runs[i]]++] = climb.records[i];
  climb.records = {};
  climb.record_runs = {};
  return kept;
}

// Why an improvement is one no run of the climb makes after those read
// before it, if it is: a run's records come in the order it made them,
// the first at its first population (its first evaluation for random
// search), each at whole populations, each lower than the one before, and
// one at or below the stop only where the run ended on it.
std::optional<std::string> impossible_improvement(const Climb& climb, std::size_t r,
                                                  const Improvement& improvement) {
  const SeededRun& run = (*climb.runs)[r];
  const std::uint64_t first = climb.search == Search::genetic ? climb.settings->population : 1;
  if (improvement.evaluations < 1 || improvement.evaluations > run.evaluations)
    return "an improvement past the evaluations of its run";
  if (climb.last[r] == 0 && improvement.evaluations != first)
    return "a first improvement after " + whole(improvement.evaluations) +
           " evaluations, not at the run's first " + (first == 1 ? "evaluation" : "population") +
           " (" + whole(first) + ")";
  if (climb.last[r] > 0 && improvement.evaluations == first)
    return "a second first improvement of its run: is a file given twice?";
  if (improvement.evaluations % first != 0)
    return "evaluations that are not whole populations of " + whole(first);
  if (climb.last[r] > 0 &&
      (improvement.evaluations <= climb.last[r] || !(improvement.best < climb.least[r])))
    return "an improvement that does not follow the one before it (the evaluations rise and the "
           "best so far falls)";
  if (improvement.best > climb.most)
    return "a best above every pair's reach error (at most " + exact(climb.most) + ")";
  if (reaches_target(improvement.best, climb.settings->stop) &&
      !(run.solved && improvement.evaluations == run.evaluations))
    return "a best at or below the stop distance before its run ended";
  return std::nullopt;
}

// Where the run of a seed stands among runs in seed order; their count
// where none has it. A whole study's seeds follow one another.
std::size_t run_of(const std::vector<SeededRun>& runs, std::uint64_t seed) {
  const std::uint64_t first = runs.front().seed;
  if (seed >= first && seed - first < std::uint64_t{runs.size()}) {
    const auto r = static_cast<std::size_t>(seed - first);
    if (runs[r].seed == seed) return r;
  }
  const auto at = first_run_from(runs, seed);
  return at != runs.end() && at->seed == seed ? static_cast<std::size_t>(at - runs.begin())
                                              : runs.size();
}

// f and unquoted: room for the row's fields.
Status read_improvement(const std::string& line, const ImprovementsHead& head, const Study& study,
                        std::map<std::string, Climb>& climbs, const Place& place, Fields& f,
                        std::vector<std::string>& unquoted) {
  split_fields(line, f, unquoted);
  const std::size_t lead = head.kind == StudyKind::sweep ? 2 : head.kind == StudyKind::compare;
  std::uint64_t seed = 0, evaluations = 0;
  double best = 0;
  if (f.size() != lead + 3 || !read_whole(f[lead], seed) || !read_whole(f[lead + 1], evaluations) ||
      !read_real(f[lead + 2], best) || !(best >= 0) || best > static_cast<double>(FLT_MAX) ||
      (head.kind == StudyKind::sweep && f[0] != study.vary))
    return Failure{place.at() + ": a broken row"};
  const std::string key(head.kind == StudyKind::runs ? std::string_view() : f[lead - 1]);
  const auto climb = climbs.find(key);
  const std::string of = key.empty() ? std::string() : " of " + quoted(key);
  const std::size_t r = climb == climbs.end() ? 0 : run_of(*climb->second.runs, seed);
  if (climb == climbs.end() || r == climb->second.runs->size())
    return Failure{place.at() + ": an improvement of seed " + whole(seed) + of +
                   ", which no per-run row holds"};
  const Improvement improvement{evaluations, static_cast<float>(best)};
  if (const std::optional<std::string> why = impossible_improvement(climb->second, r, improvement))
    return Failure{place.at() + ": seed " + whole(seed) + of + ": " + *why};
  mark_improvement(*climb->second.marks, study.ladders, r, improvement);
  climb->second.least[r] = improvement.best;
  climb->second.last[r] = improvement.evaluations;
  if (climb->second.keep) {
    climb->second.records.push_back(improvement);
    climb->second.record_runs.push_back(static_cast<std::uint32_t>(r));
  }
  return done();
}

Status read_improvements(const Reading::Later& later, Study& study,
                         std::map<std::string, Climb>& climbs) {
  Fields fields;
  std::vector<std::string> unquoted;
  std::shared_ptr<LineReader> in = later.open;
  if (!in) {
    std::FILE* file = open_file(later.path);
    if (!file) return Failure{"cannot read " + quoted(later.path) + ": " + std::strerror(errno)};
    in = std::make_shared<LineReader>(LineReader{file});
  }
  std::string line;
  const ImprovementsHead* head = later.head;
  Status status =
      head->kind == study.kind
          ? done()
          : Failure{named(later.path) + " holds improvements of " + command_of(head->kind) +
                    " beside the rows of " + command_of(study.kind)};
  for (unsigned long number = 1; status; ++number) {
    const Place place{later.path, later.open ? number + 1 : number};
    Result<LineRead> read = read_line(*in, line, place);
    if (!read) status = Failure{read.error()};
    if (!read || read.value() == LineRead::end) break;
    if (const ImprovementsHead* again = improvements_head(line)) {
      head = again;
      if (head->kind != study.kind)
        status = Failure{place.at() + ": improvements of " + command_of(head->kind) +
                         " beside the rows of " + command_of(study.kind)};
      continue;
    }
    status = read_improvement(line, *head, study, climbs, place, fields, unquoted);
  }
  if (in->file != stdin) std::fclose(in->file);
  return status;
}

// The plan whose study the rows are, as far as the ladders ask.
StudyPlan plan_of(const Study& study, const std::vector<double>& targets,
                  const std::vector<std::uint64_t>& budgets) {
  StudyPlan plan;
  plan.kind = study.kind;
  plan.settings = study.settings;
  plan.vary = study.vary;
  for (const SweepRuns& value : study.values) plan.values.push_back({value.label, value.settings});
  plan.targets = targets;
  plan.budgets = budgets;
  return plan;
}

}  // namespace

std::vector<SeededRun>::const_iterator first_run_from(const std::vector<SeededRun>& runs,
                                                      std::uint64_t seed) {
  return std::lower_bound(
      runs.begin(), runs.end(), seed,
      [](const SeededRun& run, std::uint64_t wanted) { return run.seed < wanted; });
}

Status climb(const Reading& reading, Study& study, const std::vector<double>& targets,
             const std::vector<std::uint64_t>& budgets, bool keep) {
  const StudyPlan plan = plan_of(study, targets, budgets);
  if (Status can = check_ladders(plan); !can) return can;
  study.ladders = study_ladders(plan);
  std::map<std::string, Climb> climbs;
  const auto add = [&](const std::string& key, const std::vector<SeededRun>& runs,
                       LadderMarks& marks, const LabSettings& settings, Search search) {
    marks = no_marks(study.ladders);
    start_runs(marks, runs.size());
    const std::vector<float>& errors = grid_errors(settings.arm);
    climbs[key] = {&runs,
                   &marks,
                   &settings,
                   search,
                   *std::max_element(errors.begin(), errors.end()),
                   std::vector<std::uint64_t>(runs.size(), 0),
                   std::vector<float>(runs.size(), INFINITY),
                   keep,
                   {},
                   {}};
  };
  if (study.kind == StudyKind::sweep) {
    for (SweepRuns& value : study.values)
      add(value.label, value.runs, value.marks, value.settings, Search::genetic);
  } else {
    add(study.kind == StudyKind::compare ? "ga" : "", study.runs, study.marks, study.settings,
        Search::genetic);
    if (study.kind == StudyKind::compare)
      add("random", study.random, study.random_marks, study.settings, Search::random);
  }
  for (const Reading::Later& later : reading.improvements)
    if (Status read = read_improvements(later, study, climbs); !read) return read;
  for (auto& [key, found] : climbs) {
    const std::string of = key.empty() ? std::string() : " of " + quoted(key);
    for (std::size_t r = 0; r < found.runs->size(); ++r) {
      const SeededRun& run = (*found.runs)[r];
      if (found.last[r] == 0)
        return Failure{"no improvement of seed " + whole(run.seed) + of +
                       " in the files of improvements"};
      // The row's fitness is the last population's best: the best so far
      // when the run solved, and never above it (a fresh start, or a
      // population without its elite, can lose the best so far).
      if (run.solved ? found.least[r] != run.best.fitness : found.least[r] > run.best.fitness)
        return Failure{"the improvements of seed " + whole(run.seed) + of + " end at " +
                       exact(found.least[r]) + " where its row's fitness is " +
                       exact(run.best.fitness)};
      end_run(*found.marks, study.ladders, r, run);
    }
  }
  if (keep) {
    if (study.kind == StudyKind::sweep) {
      for (const SweepRuns& value : study.values)
        study.kept.push_back(kept_in_order(climbs[value.label]));
    } else {
      study.kept.push_back(kept_in_order(climbs[study.kind == StudyKind::compare ? "ga" : ""]));
      if (study.kind == StudyKind::compare) study.kept.push_back(kept_in_order(climbs["random"]));
    }
  }
  study.climbed = true;
  return done();
}

}  // namespace ga_ik::lab::internal
