/*
 * Turns a study plan into the jobs to run, puts their results together as a study, and writes that
 * study as CSV or figures. The jobs and the results share one order, a block of plan.count runs
 * for each search or sweep value, and study_of finds a run's place by its position alone. Ladders
 * come from the plan, or from defaults fitted to its settings where the plan gives none, and the
 * marks climbed on them follow the same order of searches and values. The checks and notes on long
 * runs need only the plan.
 */
#include "lab/study/study.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <span>

#include "lab/statistics/statistics.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

// Rows gather in csv and go out once they reach piece bytes, so a piece may run over by part of a
// row but does not split one. The head goes out with the first piece. The text passed to write is
// cleared right after the call, so write must use or copy it before returning.
Status write_study_csv(const Study& study, std::size_t piece,
                       const std::function<Status(std::string_view)>& write) {
  const std::string whole =
      study_csv_values(study.whole.first_seed, study.whole.count, study.whole.parts);
  std::string csv;
  Status written = done();
  const auto rows = [&](const std::vector<SeededRun>& runs, const std::string& lead, Search search,
                        const LabSettings& settings) {
    for (const SeededRun& run : runs) {
      if (!written) return;  // nothing more is made once a piece could not be written
      append_run_row(csv, lead, run, search, settings, whole);
      if (csv.size() < piece) continue;
      written = write(csv);
      csv.clear();
    }
  };
  switch (study.kind) {
    case StudyKind::compare:
      csv = run_csv_header("search,");
      rows(study.runs, "ga,", Search::genetic, study.settings);
      rows(study.random, "random,", Search::random, study.settings);
      break;
    case StudyKind::sweep:
      csv = run_csv_header(kSweepLead);
      for (const SweepRuns& value : study.values) {
        // The baseline is told by its place in values, not by its label, so value has to stay a
        // reference: the address of a copy would match nothing.
        const bool baseline = &value == &study.values[study.baseline];
        rows(value.runs, study.vary + "," + csv_field(value.label) + "," + (baseline ? "1," : "0,"),
             Search::genetic, value.settings);
      }
      break;
    default:
      csv = run_csv_header("");
      rows(study.runs, "", Search::genetic, study.settings);
  }
  // Sends what is left since the last full piece, which may be empty text when the last row just
  // filled one. After a failure nothing more is written and that failure is returned.
  return written ? write(csv) : written;
}

std::string study_csv(const Study& study) {
  std::string csv;
  // No text reaches SIZE_MAX bytes, so write is called once, at the end, with everything; that is
  // why assigning to csv is enough and nothing is appended.
  const Status whole = write_study_csv(study, SIZE_MAX, [&](std::string_view text) {
    csv = text;
    return done();
  });
  assert(whole);
  return csv;
}

std::string study_figure(const Study& study, std::string_view panel, FigureSize size) {
  const Climbs climbs =
      study.climbed ? Climbs{&study.ladders, &study.marks, &study.random_marks} : Climbs{};
  switch (study.kind) {
    case StudyKind::compare:
      return compare_figure(study.runs, study.random, study.settings,
                            exhaustive_grid(study.settings.arm, study.settings.stop), panel, size,
                            climbs);
    case StudyKind::sweep:
      return sweep_figure(study.vary, study.values, panel, size,
                          study.climbed ? &study.ladders : nullptr);
    default:
      return runs_figure(study.runs, study.settings, panel, size, climbs);
  }
}

// The panel must be one the study's kind has, and a view panel also needs a study that climbed its
// ladders.
bool has_panel(const Study& study, std::string_view panel) {
  const std::span<const std::string_view> names = study_panels(study.kind);
  return std::find(names.begin(), names.end(), panel) != names.end() &&
         (study.climbed || !is_view_panel(panel));
}

// The order here is the one study_of cuts by: a compare of 100 seeds gives jobs 0 to 99 to the
// genetic algorithm and 100 to 199 to random search, and a sweep gives each value its own block in
// turn. Change both together.
std::vector<Job> study_jobs(const StudyPlan& plan) {
  std::vector<Job> jobs;
  if (plan.kind == StudyKind::sweep) {
    for (const SweepValue& value : plan.values)
      for (const Job& job :
           seeded_jobs(plan.first_seed, plan.count, value.settings, Search::genetic))
        jobs.push_back(job);
  } else {
    jobs = seeded_jobs(plan.first_seed, plan.count, plan.settings, Search::genetic);
    if (plan.kind == StudyKind::compare)
      for (const Job& job : seeded_jobs(plan.first_seed, plan.count, plan.settings, Search::random))
        jobs.push_back(job);
  }
  return jobs;
}

// Expects the runs in the order of study_jobs, with plan.count of them for each search or value;
// the length of all is not checked. Marks are either empty or in the same order, one for each
// search or value.
Study study_of(const StudyPlan& plan, const std::vector<SeededRun>& all, const Ladders& ladders,
               std::vector<LadderMarks> marks) {
  Study study;
  // Read before the resize below, after which marks is no longer empty whatever was passed.
  study.climbed = !marks.empty();
  study.ladders = ladders;
  // Pads with empty marks so that each index used below exists: one for each sweep value, or 0 and
  // 1 for the two searches of a compare.
  marks.resize(std::max<std::size_t>(marks.size(), plan.values.size() + 2), no_marks(ladders));
  study.kind = plan.kind;
  study.first_seed = plan.first_seed;
  study.count = plan.count;
  // A whole with a count of 0 means the plan is not a part of a larger study, so the study is its
  // own whole, in one part.
  study.whole = plan.whole.count > 0 ? plan.whole : StudyWhole{plan.first_seed, plan.count, 1};
  study.settings = plan.settings;
  study.vary = plan.vary;
  study.baseline = plan.baseline;
  // Cuts out the k-th block: with a count of 100, part(1) copies runs 100 to 199.
  const auto part = [&](std::size_t k) {
    const auto first = all.begin() + static_cast<long>(k * plan.count);
    return std::vector<SeededRun>(first, first + static_cast<long>(plan.count));
  };
  if (plan.kind == StudyKind::sweep) {
    for (std::size_t v = 0; v < plan.values.size(); ++v)
      study.values.push_back(
          {plan.values[v].text, plan.values[v].settings, part(v), std::move(marks[v])});
  } else {
    study.runs = part(0);
    study.marks = std::move(marks[0]);
    if (plan.kind == StudyKind::compare) {
      study.random = part(1);
      study.random_marks = std::move(marks[1]);
    }
  }
  return study;
}

namespace {

// The settings of each search or value of a plan, with the budget each
// ends its unsolved runs at.
struct Searched {
  // Points into the plan, which must outlive the list.
  const LabSettings* settings;
  std::string value;  // a sweep's value, for messages
  std::uint64_t budget;
};
std::vector<Searched> searched(const StudyPlan& plan) {
  if (plan.kind == StudyKind::sweep) {
    std::vector<Searched> values;
    for (const SweepValue& value : plan.values)
      values.push_back({&value.settings, value.text, unsolved_evaluations(value.settings)});
    return values;
  }
  // Both searches of a compare run with the same settings but end their unsolved runs at budgets
  // worked out differently, hence two entries.
  std::vector<Searched> searches = {{&plan.settings, "", unsolved_evaluations(plan.settings)}};
  if (plan.kind == StudyKind::compare)
    searches.push_back({&plan.settings, "", random_search_budget(plan.settings)});
  return searches;
}

}  // namespace

Ladders study_ladders(const StudyPlan& plan) {
  const std::vector<Searched> all = searched(plan);
  Ladders ladders{plan.targets, plan.budgets};
  if (ladders.targets.empty()) {
    std::vector<LabSettings> settings;
    for (const Searched& search : all) settings.push_back(*search.settings);
    ladders.targets = default_targets(settings);
  }
  // One ladder serves the whole study, so it is made for the longest budget: with values that end
  // at 1000 and 4000 evaluations, the defaults are those for 4000.
  if (ladders.budgets.empty()) {
    std::uint64_t longest = 0;
    for (const Searched& search : all) longest = std::max(longest, search.budget);
    ladders.budgets = default_budgets(longest);
  }
  return ladders;
}

// Looks only at the targets the plan itself gives, not at the defaults of study_ladders, and stops
// at the first search or value that fails. A sweep's message names that value.
Status check_ladders(const StudyPlan& plan) {
  GridCache grids;
  for (const Searched& search : searched(plan))
    if (Status can = check_targets(*search.settings, plan.targets, grids); !can)
      return search.value.empty()
                 ? can
                 : Failure{"with " + plan.vary + " " + quoted(search.value) + ": " + can.error()};
  return done();
}

// The same leads stand in kImprovementsHeads, by which report knows such a file; one changed alone
// would have its head refused as unknown columns.
std::string improvements_lead(const StudyPlan& plan) {
  switch (plan.kind) {
    case StudyKind::compare:
      return "search,";
    case StudyKind::sweep:
      return "setting,value,";
    default:
      return "";
  }
}

// Here k counts searches or values in the order of study_jobs, and for a sweep must be below the
// number of values. The fields have to match the columns of the lead above, which has no baseline
// mark, unlike the rows of write_study_csv.
std::string improvements_lead(const StudyPlan& plan, std::size_t k) {
  switch (plan.kind) {
    case StudyKind::compare:
      return k == 0 ? "ga," : "random,";
    case StudyKind::sweep:
      return plan.vary + "," + csv_field(plan.values[k].text) + ",";
    default:
      return "";
  }
}

std::string improvements_csv_header(const std::string& lead) {
  return lead + "seed,evaluations,best\n";
}

void append_improvement_row(std::string& csv, const std::string& lead, unsigned seed,
                            const Improvement& improvement) {
  csv += lead;
  csv += whole(seed);
  csv += ',';
  csv += whole(improvement.evaluations);
  csv += ',';
  csv += exact(improvement.best);
  csv += '\n';
}

// A bounded plan gets no notes, since its runs are cut off anyway. Otherwise one setting can earn
// two, for its few pairs and for its mutation rate.
std::vector<std::string> long_run_notes(const StudyPlan& plan) {
  std::vector<std::string> notes;
  if (plan.bounded) return notes;
  const auto note = [&](const LabSettings& settings, const std::string& value) {
    const std::string with = value.empty() ? "" : "with " + plan.vary + " " + value + ": ";
    // Fewer pairs within the stop distance than this make runs long.
    constexpr std::uint64_t kFewPairs = 3;
    const LabSettings defaults;
    const std::uint64_t within = exhaustive_grid(settings.arm, settings.stop).within;
    if (within > 0 && within <= kFewPairs)
      notes.push_back(with + "only " + whole(within) + (within == 1 ? " pair" : " pairs") +
                      " of genes within stop " + general(settings.stop) +
                      ": runs may take long (--max-generations or --max-evaluations bounds them)");
    // Zero comes first because it has a message of its own. Other rates are compared by
    // cross-multiplying in 64 bits, which avoids a rounded division: 1/200 against 1/100 becomes
    // 100 < 200, so it is the lower rate.
    if (settings.mutation_k == 0)
      notes.push_back(with +
                      "mutation 0 flips no bit: a run whose population has converged "
                      "never ends (--max-generations bounds it)");
    else if (std::uint64_t{settings.mutation_k} * defaults.mutation_d <
             std::uint64_t{defaults.mutation_k} * settings.mutation_d)
      notes.push_back(with + "mutation " + whole(settings.mutation_k) + "/" +
                      whole(settings.mutation_d) + " flips fewer bits than ga_ik's " +
                      whole(defaults.mutation_k) + "/" + whole(defaults.mutation_d) +
                      ": runs may take long");
  };
  if (plan.kind != StudyKind::sweep) {
    note(plan.settings, "");
  } else {
    for (const SweepValue& value : plan.values) note(value.settings, value.text);
  }
  return notes;
}

// A sweep is refused at its first value whose runs cannot end, and the message names that value.
Status check_runs_can_end(const StudyPlan& plan) {
  GridCache grids;
  if (plan.kind != StudyKind::sweep) return runs_can_end(plan.settings, plan.bounded, grids);
  for (const SweepValue& value : plan.values)
    if (Status can = runs_can_end(value.settings, plan.bounded, grids); !can)
      return Failure{"with " + plan.vary + " " + quoted(value.text) + ": " + can.error()};
  return done();
}

}  // namespace ga_ik::lab
