// The two views of a study: what each target costs, and what each budget
// buys.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "lab/statistics/statistics.h"
#include "lab/study/study.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// The ERT to a target as the tables print it: "-" when no run reached it.
std::string ert_text(double ert) { return std::isfinite(ert) ? rounded(ert, 4) : "-"; }
std::string ert_text(const ExpectedTime& ert) { return ert_text(ert.value); }
std::string ert_interval_text(const ExpectedTime& ert) {
  if (!std::isfinite(ert.value)) return "-";
  return stable(ert.low, ert.low_error) + " to " +
         (std::isfinite(ert.high) ? stable(ert.high, ert.high_error) : "infinity");
}

std::string fitness_text(double value) { return general(value, 3); }

// A difference with its sign: "+0.012", "-0.003".
std::string signed_fixed(double value, int digits) {
  std::string text = value > 0 ? "+" : "";
  return text += fixed(value, digits);
}

// A share to a tenth of a percent, so that 99.96% does not read as all.
std::string share_text(std::size_t part, std::size_t all) {
  if (part == all) return "100%";
  return fixed(std::min(99.9, 100.0 * static_cast<double>(part) / static_cast<double>(all)), 1) +
         "%";
}

// A target as the tables name it, the stop distance marked.
std::string target_text(double target, double stop) {
  return general(target) + (target == stop ? " stop" : "");
}

// One search's fixed-target rows; beside random search's measured expected
// running time, the one its law would give were its pairs uniform draws.
// The expected running time at the stop, where the stop is a target.
std::optional<ExpectedTime> print_targets(std::FILE* out, const std::vector<SeededRun>& runs,
                                          const LadderMarks& marks, const Ladders& ladders,
                                          const LabSettings& settings, std::uint64_t budget,
                                          bool exact) {
  std::vector<std::vector<std::string>> rows = {
      {"target", "reached", "95% interval", "ERT", "95% interval", "median"}};
  if (exact) rows.front().push_back("law");
  std::optional<ExpectedTime> at_stop;
  // Each target's summary, then their expected running times at once, from
  // the samples kept in 32 bits a run while they fit, else as doubles: a
  // target's sorted sample is held only while it is summed up.
  std::vector<Summary> summaries;
  std::vector<std::vector<std::int32_t>> narrow;
  std::vector<std::vector<double>> wide;
  for (std::size_t k = 0; k < ladders.targets.size(); ++k) {
    const SortedSample sample = sorted_sample(
        runs.size(), [&](std::size_t r) { return reached_observation(runs, marks, r, k, budget); });
    std::optional<std::vector<std::int32_t>> values;
    if (wide.empty()) values = narrow_signed_sample(sample);
    if (values) {
      narrow.push_back(std::move(*values));
    } else {
      for (const std::vector<std::int32_t>& v : narrow) wide.emplace_back(v.begin(), v.end());
      narrow.clear();
      wide.push_back(signed_sample(sample));
    }
    summaries.push_back(summarize(sample));
  }
  const std::vector<ExpectedTime> erts =
      wide.empty() ? expected_running_times(narrow) : expected_running_times(wide);
  for (std::size_t k = 0; k < ladders.targets.size(); ++k) {
    const Summary& s = summaries[k];
    const ExpectedTime& ert = erts[k];
    if (ladders.targets[k] == settings.stop) at_stop = ert;
    const std::size_t reached = s.count - s.censored;
    rows.push_back({target_text(ladders.targets[k], settings.stop),
                    whole(reached) + " of " + whole(s.count),
                    share_interval_text(success_interval(reached, s.count)), ert_text(ert),
                    ert_interval_text(ert), reached > 0 ? shown(s.median, 1) : "-"});
    if (exact)
      rows.back().push_back(rounded(1.0 / reaching_share(settings.arm, ladders.targets[k]), 4));
  }
  print_table(out, rows);
  return at_stop;
}

// One search's fixed-budget rows, up to the first budget every run had
// solved by; random search's median under uniform pairs and the 95% range of a median
// of this many searches beside its measured ones.
void print_budgets(std::FILE* out, const LadderMarks& marks, const Ladders& ladders,
                   const LabSettings& settings, bool exact) {
  std::vector<std::vector<std::string>> rows = {{"evaluations", "25%", "median", "75%", "solved"}};
  if (exact) {
    rows.front().push_back("law median");
    rows.front().push_back("95% range");
  }
  std::size_t j = 0;
  for (; j < ladders.budgets.size(); ++j) {
    const std::uint64_t budget = ladders.budgets[j];
    std::optional<std::vector<double>> bests = bests_after(marks, j);
    const std::size_t solved = solved_after(marks, j, settings.stop);
    if (bests) {
      constexpr double kQuartiles[] = {0.25, 0.5, 0.75};
      const std::vector<double> q = sample_quantiles(std::move(*bests), kQuartiles);
      rows.push_back({whole(budget), fitness_text(q[0]), fitness_text(q[1]), fitness_text(q[2]),
                      share_text(solved, marks.count)});
    } else {
      rows.push_back({whole(budget), "-", "-", "-", share_text(solved, marks.count)});
    }
    if (exact) {
      const ErrorRange range = random_median_range(settings.arm, budget, marks.count);
      // Below the stop, the law of a search that goes on is not that of
      // one that ended there.
      const auto law = [&](float value) {
        return reaches_target(value, settings.stop) ? "< " + general(settings.stop)
                                                    : fitness_text(static_cast<double>(value));
      };
      rows.back().push_back(law(random_best_quantile(settings.arm, budget, 0.5)));
      rows.back().push_back(reaches_target(range.high, settings.stop)
                                ? law(range.high)
                                : law(range.low) + " to " + law(range.high));
    }
    if (solved == marks.count) break;
  }
  print_table(out, rows);
  if (j + 1 < ladders.budgets.size())
    std::fprintf(out, "  every run solved by %s evaluations: the budgets past it say the same\n",
                 whole(ladders.budgets[j]).c_str());
}

// Each run's area under its share of targets reached, up to budget.
std::vector<double> areas(const LadderMarks& marks, double budget) {
  std::vector<double> sample;
  sample.reserve(marks.count);
  std::vector<double> reached(marks.targets);
  for (std::size_t r = 0; r < marks.count; ++r) {
    for (std::size_t k = 0; k < marks.targets; ++k)
      reached[k] = static_cast<double>(reached_at(marks, r, k));
    sample.push_back(climb_area(reached, budget));
  }
  return sample;
}

struct Area {
  double value;
  std::optional<MeanInterval> interval;
};
Area area_of(const LadderMarks& marks, double budget) {
  const std::vector<double> sample = areas(marks, budget);
  double sum = 0.0;
  for (const double area : sample) sum += area;
  return {sample.empty() ? 0.0 : sum / static_cast<double>(sample.size()),
          mean_interval_of_values(sample)};
}
std::string area_interval_text(const Area& area) {
  if (!area.interval) return "-";
  return fixed(area.interval->low, 3) + " to " + fixed(area.interval->high, 3);
}

// The budget the areas of a study are taken to: the least of its searches'
// or values', so that none is measured with more than another had.
double area_budget(const Study& study) {
  if (study.kind == StudyKind::sweep) return static_cast<double>(budget_range(study.values).least);
  const std::uint64_t ga = unsolved_evaluations(study.settings);
  return static_cast<double>(
      study.kind == StudyKind::compare ? std::min(ga, random_search_budget(study.settings)) : ga);
}

// The budget a sweep's tables read its values at: the least, as the
// areas, unless the budget is what varies.
std::uint64_t table_budget(const Study& study) {
  return study.kind == StudyKind::sweep && is_budget_setting(study.vary)
             ? UINT64_MAX
             : static_cast<std::uint64_t>(area_budget(study));
}

void print_area_note(std::FILE* out, double budget) {
  std::fprintf(out, "%s",
               wrapped("",
                       "area: the share of (run, target) pairs reached by n evaluations, "
                       "averaged over n from 1 to the budget B = " +
                           grouped(budget) +
                           " on a log scale (the mean over runs and targets of ln(B / t) / "
                           "ln(B) for a target reached at t), with its 95% interval "
                           "(BCa bootstrap of the runs); 1 would be every target at once",
                       0)
                   .c_str());
}

void print_target_note(std::FILE* out) {
  std::fprintf(out, "%s",
               wrapped("",
                       "reached: runs whose best so far reached the target, with the exact "
                       "95% interval; ERT: all evaluations over the runs that reached it, "
                       "with its 95% interval (bootstrap); median: the product-limit "
                       "estimate, \"> x\" where too few runs reached it",
                       0)
                   .c_str());
}

// A search's two views; the expected running time at the stop, where the
// stop is a target.
std::optional<ExpectedTime> print_search_views(std::FILE* out, const char* label,
                                               const std::vector<SeededRun>& runs,
                                               const LadderMarks& marks, const Study& study,
                                               bool exact) {
  std::fprintf(out, "\n%s, fixed target (the evaluations to reach each fitness):\n", label);
  const std::optional<ExpectedTime> at_stop =
      print_targets(out, runs, marks, study.ladders, study.settings, table_budget(study), exact);
  std::fprintf(out, "%s, fixed budget (the best fitness so far after n evaluations):\n", label);
  print_budgets(out, marks, study.ladders, study.settings, exact);
  return at_stop;
}

void print_sweep_views(std::FILE* out, const Study& study) {
  const Ladders& ladders = study.ladders;
  const std::uint64_t least = table_budget(study);
  std::vector<std::vector<std::string>> targets = {{"target"}}, budgets = {{"evaluations"}};
  for (const SweepRuns& value : study.values) {
    targets.front().push_back(value.label);
    budgets.front().push_back(value.label);
  }
  for (std::size_t k = 0; k < ladders.targets.size(); ++k) {
    targets.push_back({general(ladders.targets[k])});
    for (const SweepRuns& value : study.values)
      targets.back().push_back(
          ert_text(expected_evaluations(reached_observations(value.runs, value.marks, k, least))));
  }
  for (std::size_t j = 0; j < ladders.budgets.size(); ++j) {
    budgets.push_back({whole(ladders.budgets[j])});
    bool all_solved = true;
    for (const SweepRuns& value : study.values) {
      const std::optional<std::vector<double>> bests = bests_after(value.marks, j);
      budgets.back().push_back(bests ? fitness_text(sample_quantile(*bests, 0.5)) : "-");
      all_solved =
          all_solved && solved_after(value.marks, j, value.settings.stop) == value.marks.count;
    }
    if (all_solved) break;
  }
  std::fprintf(out,
               "\nfixed target: the expected running time to each target (ERT, all\n"
               "evaluations over the runs that reached it; - none did)\n");
  print_table(out, targets);
  std::fprintf(out, "fixed budget: the median best so far after n evaluations\n");
  print_table(out, budgets);

  const double budget = area_budget(study);
  std::vector<std::size_t> order(study.values.size());
  std::vector<Area> found;
  for (std::size_t v = 0; v < study.values.size(); ++v) {
    order[v] = v;
    found.push_back(area_of(study.values[v].marks, budget));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return found[a].value > found[b].value; });
  // Each value's areas seed by seed against the baseline's: whether a
  // difference of ranks is resolved.
  const std::vector<double> base = areas(study.values[study.baseline].marks, budget);
  std::vector<std::vector<std::string>> ranked = {
      {study.vary, "area", "95% interval", "b - a", "95% interval", "ERT at the stop"}};
  for (const std::size_t v : order) {
    const SweepRuns& value = study.values[v];
    std::string difference = "baseline", interval = "";
    if (v != study.baseline) {
      // The differences where the value's areas lie.
      std::vector<double> d = areas(value.marks, budget);
      d.resize(std::min(d.size(), base.size()));
      for (std::size_t i = 0; i < d.size(); ++i) d[i] -= base[i];
      const MeanDifference m = mean_difference(d);
      difference = signed_fixed(m.mean, 3);
      interval = signed_fixed(m.low, 3) + " to " + signed_fixed(m.high, 3);
    }
    ranked.push_back(
        {value.label, fixed(found[v].value, 3), area_interval_text(found[v]), difference, interval,
         ert_text(expected_evaluations(sorted_sample(value.runs, Measure::evaluations, least)))});
  }
  std::fputs(wrapped("",
                     "the values by their area, the greatest first (b - a: against " + study.vary +
                         " " + study.values[study.baseline].label +
                         ", seed by seed, with its paired t interval)",
                     0)
                 .c_str(),
             out);
  print_table(out, ranked);
  print_area_note(out, budget);
  // Nothing is reached before a first population is scored: a population of
  // N has an area of at most ln(B / N) / ln(B), which ranks sizes as well as
  // searches.
  std::vector<unsigned> sizes;
  for (const SweepRuns& value : study.values) sizes.push_back(value.settings.population);
  if (std::adjacent_find(sizes.begin(), sizes.end(), std::not_equal_to<>()) != sizes.end()) {
    std::string caps;
    for (const SweepRuns& value : study.values) {
      const double n = value.settings.population;
      caps += (caps.empty() ? "" : ", ") + whole(value.settings.population) + " at most " +
              fixed(std::log(budget / n) / std::log(budget), 3);
    }
    std::fputs(wrapped("",
                       "the populations differ: nothing is reached before a first "
                       "population is scored, so a population of N has an area of at most "
                       "ln(B / N) / ln(B): " +
                           caps,
                       0)
                   .c_str(),
               out);
  }
}

}  // namespace

void print_views(std::FILE* out, const Study& study) {
  if (study.kind == StudyKind::sweep) {
    print_sweep_views(out, study);
    return;
  }
  print_search_views(out, "genetic algorithm", study.runs, study.marks, study, false);
  std::optional<ExpectedTime> random_at_stop;
  if (study.kind == StudyKind::compare)
    random_at_stop =
        print_search_views(out, "random search", study.random, study.random_marks, study, true);
  print_target_note(out);
  if (study.kind == StudyKind::compare) {
    // The law holds were the pairs uniform draws; the genes are made of
    // rand() % 2 bits, whose low-bit correlations make some pairs come a
    // few percent more often: what the runs measured says by how much. The
    // stop's row has it already, where the stop is a target.
    const ExpectedTime measured =
        random_at_stop ? *random_at_stop
                       : expected_running_time(observations(
                             cut_at(study.random, table_budget(study)), Measure::evaluations));
    const double law = 1.0 / reaching_share(study.settings.arm, study.settings.stop);
    const std::string deviation =
        std::isfinite(measured.value) && std::isfinite(measured.low) && std::isfinite(measured.high)
            ? "; at the stop random search's measured ERT is " + fixed(measured.value / law, 3) +
                  " times the law's (95% interval " + fixed(measured.low / law, 3) + " to " +
                  fixed(measured.high / law, 3) + ")"
            : "";
    std::fprintf(out, "%s",
                 wrapped("",
                         "law: random search's law were its pairs of genes uniform draws, "
                         "from the grid's share of pairs reaching each target; its 95% range "
                         "is where the median of this many searches falls; below the stop, "
                         "where searches end, it is not theirs. Its genes are made of "
                         "rand() % 2 bits, which are not quite uniform" +
                             deviation,
                         0)
                     .c_str());
  }
  const double budget = area_budget(study);
  std::vector<std::vector<std::string>> rows = {{"", "area", "95% interval"}};
  const Area ga = area_of(study.marks, budget);
  rows.push_back({"genetic algorithm", fixed(ga.value, 3), area_interval_text(ga)});
  if (study.kind == StudyKind::compare) {
    const Area random = area_of(study.random_marks, budget);
    rows.push_back({"random search", fixed(random.value, 3), area_interval_text(random)});
  }
  std::fprintf(out, "\n");
  print_table(out, rows);
  print_area_note(out, budget);
}

}  // namespace ga_ik::lab
