// The tables a study prints, one command's each: runs' (with the exact
// answer and random search's fit), compare's (with the pairs seed by
// seed) and a sweep's, then the two views where the runs' improvements
// are known.
#include <algorithm>
#include <cmath>
#include <span>

#include "lab/statistics/statistics.h"
#include "lab/study/study.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

std::string seeds_text(const Study& study) {
  if (study.partial.empty())
    return whole(study.first_seed) + " to " + whole(study.first_seed + study.count - 1);
  const std::vector<SeededRun>& runs =
      study.kind == StudyKind::sweep ? study.values.front().runs : study.runs;
  return whole(runs.front().seed) + " to " + whole(runs.back().seed) + " of a partial study (" +
         study.partial + ")";
}

bool any_unsolved(const std::vector<SeededRun>& runs) { return solved_count(runs) < runs.size(); }

void print_runs(std::FILE* out, const Study& study) {
  if (study.count == 1 && study.partial.empty())
    std::fprintf(out, "1 run of the genetic algorithm, seed %s\n", whole(study.first_seed).c_str());
  else
    std::fprintf(out, "%s runs of the genetic algorithm, seeds %s\n", whole(study.count).c_str(),
                 seeds_text(study).c_str());
  std::fprintf(out, "%s\n\n", settings_text(study.settings).c_str());
  print_run_lengths(out, study.runs, Search::genetic);
  std::fprintf(out, "\n");
  print_search(out, "genetic algorithm", study.runs, Search::genetic,
               first_attempt_evaluations(study.settings));
  print_interval_note(out);
  print_censoring_note(out, any_unsolved(study.runs), /*any_missing=*/false);
  print_stuck_note(out, stuck_count(study.runs));
}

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

// The key of a pair of genes: their numbers, first gene high.
unsigned pair_key(const BestPair& best) {
  return static_cast<unsigned>(best.first) << GENE_BITS | best.second;
}

// Random search against the law of uniform pairs: the KS test of its solved run
// lengths against 1 - (1 - p)^n, truncated at the budget, and a chi-square
// test of which grid pairs within the stop distance it met.
void print_random_fit(std::FILE* out, const Study& study, const GridResult& grid) {
  const double p = static_cast<double>(grid.within) / static_cast<double>(grid.pairs);
  std::vector<double> lengths;
  for (const SeededRun& run : study.random)
    if (run.solved) lengths.push_back(static_cast<double>(run.evaluations));
  if (lengths.empty()) return;
  const double budget = static_cast<double>(random_search_budget(study.settings));
  const double reached = -std::expm1(budget * std::log1p(-p));
  const Fit ks = kolmogorov_smirnov(lengths, [&](double n) {
    return n <= 0 ? 0.0 : -std::expm1(std::min(n, budget) * std::log1p(-p)) / reached;
  });
  std::fprintf(out, "random search against its law: Kolmogorov-Smirnov D = %s, p = %s (%s runs)\n",
               fixed(ks.statistic, 4).c_str(), general(ks.p, 2).c_str(),
               whole(lengths.size()).c_str());
  const std::vector<unsigned> pairs = grid_pairs_within(study.settings.arm, study.settings.stop);
  if (pairs.size() < 2) return;
  std::vector<std::size_t> hits(pairs.size(), 0);
  for (const SeededRun& run : study.random) {
    if (!run.solved) continue;
    const auto at = std::lower_bound(pairs.begin(), pairs.end(), pair_key(run.best));
    if (at != pairs.end() && *at == pair_key(run.best))
      ++hits[static_cast<std::size_t>(at - pairs.begin())];
  }
  const Fit chi = chi_square_uniform(hits);
  std::fprintf(out, "  pairs it met: chi-square %s on %s degrees of freedom, p = %s\n",
               fixed(chi.statistic, 1).c_str(), whole(pairs.size() - 1).c_str(),
               general(chi.p, 2).c_str());
}

// The line that says searches or values set side by side are cut at the
// least of their budgets, when those differ.
void print_cut_note(std::FILE* out, const char* whose, std::uint64_t least, std::uint64_t largest) {
  if (least < largest)
    std::fputs(
        wrapped("", std::string(whose) + " budgets differ (" + whole(least) + " to " +
                        whole(largest) + " evaluations): every run is cut at " + whole(least) + ".")
            .c_str(),
        out);
}

void print_compare(std::FILE* out, const Study& study) {
  const GridResult grid = exhaustive_grid(study.settings.arm, study.settings.stop);
  std::fprintf(out, "fitness evaluations to a solution, seeds %s\n", seeds_text(study).c_str());
  std::fprintf(out, "%s\n", settings_text(study.settings).c_str());
  // The GA's unsolved runs end at a whole population, random search's at
  // the budget itself: side by side, both are read at the lesser.
  const std::uint64_t ga_budget = unsolved_evaluations(study.settings),
                      random_budget = random_search_budget(study.settings),
                      least = std::min(ga_budget, random_budget);
  print_cut_note(out, "The two searches'", least, std::max(ga_budget, random_budget));
  // Both read at least, run by run.
  const std::vector<SeededRun>&ga = study.runs, &random = study.random;
  std::fprintf(out, "\n");
  std::vector<std::string> bounds;
  print_summary_header(out);
  print_summary(out, "genetic algorithm", ga, Measure::evaluations, nullptr, least);
  print_summary(out, "  distinct", ga, Measure::distinct, &bounds, least);
  print_summary(out, "random search", random, Measure::evaluations, nullptr, least);
  print_summary(out, "  distinct", random, Measure::distinct, &bounds, least);
  print_bounds_note(out, bounds);
  std::fprintf(out, "\n");
  print_search(out, "genetic algorithm", ga, Search::genetic,
               first_attempt_evaluations(study.settings), least);
  print_search(out, "random search", random, Search::random, HUGE_VAL, least);
  print_interval_note(out);
  const auto unsolved = [least](const SeededRun& run) { return !cut_run(run, least).solved; };
  print_censoring_note(out,
                       std::any_of(ga.begin(), ga.end(), unsolved) ||
                           std::any_of(random.begin(), random.end(), unsolved),
                       /*any_missing=*/false);
  print_stuck_note(out, stuck_count(ga, least));
  if (grid.within > 0) {
    std::fprintf(out, "random search expects %llu / %llu = %.1f evaluations under any budget\n",
                 static_cast<unsigned long long>(grid.pairs),
                 static_cast<unsigned long long>(grid.within),
                 static_cast<double>(grid.pairs) / static_cast<double>(grid.within));
    print_random_fit(out, study, grid);
  }
  print_exact(out, grid, study.settings);
}

// The fewest pairs solved on both sides whose spread of log ratios the
// advice on seeds rests on.
constexpr std::size_t kMinSpreadPairs = 10;

// A difference with its sign, to a tenth: "+12.5", "-3.0".
std::string signed_text(double value) {
  std::string text = value > 0 ? "+" : "";
  return text += fixed(value, 1);
}

// The median ratio where it is known, else where it may lie: censored
// pairs leave a ratio anywhere below (a unsolved) or above (b unsolved).
std::string median_ratio_text(const Paired& p) {
  const std::string interval =
      p.has_median_interval
          ? " (95% interval " + rounded(p.median_low, 3) + " to " +
                (std::isfinite(p.median_high) ? rounded(p.median_high, 3) : "infinity") + ")"
          : "";
  if (p.median_least == p.median_most) return rounded(p.median_ratio, 3) + interval;
  if (p.median_least == 0 && !std::isfinite(p.median_most))
    return "unknown: pairs unsolved on a side reach it";
  if (!std::isfinite(p.median_most))
    return "at least " + rounded(p.median_least, 3) + ", pairs unsolved on a side reaching it" +
           interval;
  if (p.median_least == 0)
    return "at most " + rounded(p.median_most, 3) + ", pairs unsolved on a side reaching it" +
           interval;
  return "between " + rounded(p.median_least, 3) + " and " + rounded(p.median_most, 3) +
         ", pairs unsolved on a side reaching it" + interval;
}

// Each value against the baseline, seed by seed. Values whose unsolved runs
// end at different evaluations (a restart's fresh start costs evaluations
// without a generation) are compared at the least of those budgets, every
// run cut there: counted at its budget, a value with the larger budget would
// look longer only for being allowed more.
void print_pairs(std::FILE* out, const Study& study) {
  const SweepRuns& base = study.values[study.baseline];
  const auto [common, largest] = budget_range(study.values);
  // Each value's runs cut at the common budget, read run by run: their
  // evaluations, censored at it where not solved within it. A stuck run
  // never solves: it counts at the budget, not at the few evaluations it
  // made.
  const auto cut = [budget = common](const SweepRuns& value) {
    return SampleView{value.runs.size(), [&value, budget](std::size_t i) {
                        const SeededRun& run = value.runs[i];
                        return run.solved && run.evaluations <= budget
                                   ? Observation{static_cast<double>(run.evaluations), false}
                                   : Observation{static_cast<double>(budget), true};
                      }};
  };
  std::fprintf(out,
               "\nagainst %s %s, seed by seed\n(b/a: a value's evaluations over the "
               "baseline's on the same seed; unsolved\nand stuck runs count at the budget, "
               "below which they did not solve):\n",
               study.vary.c_str(), base.label.c_str());
  print_cut_note(out, "The values'", common, largest);
  const SampleView a = cut(study.values[study.baseline]);
  // Every value's tests first, so that their p-values are adjusted for how
  // many values are set against the baseline.
  std::vector<std::size_t> compared;
  std::vector<Paired> paired;
  std::vector<Superiority> shorter;
  std::vector<double> wilcoxon, mcnemar_p, logrank_p;
  std::vector<std::pair<std::size_t, std::size_t>> discordant;
  for (std::size_t v = 0; v < study.values.size(); ++v) {
    if (v == study.baseline) continue;
    compared.push_back(v);
    const SampleView b = cut(study.values[v]);
    paired.push_back(compare_paired(a, b));
    wilcoxon.push_back(paired.back().wilcoxon_p);
    std::size_t only_base = 0, only_value = 0;
    for (std::size_t i = 0; i < a.size && i < b.size; ++i) {
      const bool x = !a.at(i).censored, y = !b.at(i).censored;
      only_base += x && !y ? 1 : 0;
      only_value += y && !x ? 1 : 0;
    }
    discordant.push_back({only_base, only_value});
    mcnemar_p.push_back(mcnemar(only_base, only_value).p);
    logrank_p.push_back(logrank_by_seed(a, b).p);
    shorter.push_back(shorter_share(a, b));
  }
  const std::vector<double> wilcoxon_holm = holm(wilcoxon), mcnemar_holm = holm(mcnemar_p),
                            logrank_holm = holm(logrank_p);
  for (std::size_t k = 0; k < compared.size(); ++k) {
    const Paired& p = paired[k];
    const std::size_t n = p.longer + p.shorter + p.tied;
    std::fprintf(
        out, "%s: %s longer, %s shorter, %s tied%s\n", study.values[compared[k]].label.c_str(),
        whole(p.longer).c_str(), whole(p.shorter).c_str(), whole(p.tied).c_str(),
        p.censored_ties > 0 ? (" (" + whole(p.censored_ties) + " unsolved on both)").c_str() : "");
    // The restricted means first: they know censoring and stay right where
    // the two values' solved curves cross.
    std::fprintf(out, "  restricted means to %s evaluations (the area under each solved curve):\n",
                 whole(common).c_str());
    std::fprintf(out, "    b %s, a %s, b - a %s (95%% interval %s to %s)\n",
                 fixed(p.restricted_b, 1).c_str(), fixed(p.restricted_a, 1).c_str(),
                 signed_text(p.restricted_difference).c_str(),
                 signed_text(p.restricted_low).c_str(), signed_text(p.restricted_high).c_str());
    if (std::isfinite(p.crossing))
      std::fputs(
          wrapped("    ", "the solved shares cross near " + grouped(p.crossing) + " evaluations: " +
                              (p.b_ahead_first ? "b solves more before, a after"
                                               : "a solves more before, b after") +
                              "; the tests of ratios below then say little")
              .c_str(),
          out);
    std::fputs(wrapped("  b/a median ", median_ratio_text(p), 4).c_str(), out);
    std::fprintf(out, "  b/a geometric mean %s (%s to %s)\n", rounded(p.geometric_ratio, 3).c_str(),
                 rounded(p.geometric_low, 3).c_str(), rounded(p.geometric_high, 3).c_str());
    std::fprintf(out, "  Wilcoxon signed-rank test of log b/a: p = %s (Holm %s)\n",
                 general(p.wilcoxon_p, 2).c_str(), general(wilcoxon_holm[k], 2).c_str());
    std::fprintf(out, "  Spearman correlation %s\n", fixed(p.spearman, 2).c_str());
    // How many seeds would tell a ratio of 1.1 from 1, from the spread of
    // the log ratios of pairs solved on both sides: a pair cut at the
    // budget has the ratio the budget made, and with it the advice would
    // follow the budget, not the runs. Where most pairs tie (unsolved on
    // both sides, or the same run until a setting first acts) a test of
    // ratios finds nothing on a few seeds whatever their spread says.
    const double seeds = seeds_for_ratio(p.log_spread);
    if (2 * p.tied > n)
      std::fprintf(out, "  seeds to find a 10%% ratio: not advised, %s of %s pairs tie\n",
                   whole(p.tied).c_str(), whole(n).c_str());
    else if (p.solved_pairs < kMinSpreadPairs)
      std::fprintf(out,
                   "  seeds to find a 10%% ratio: not advised, %s of %s pairs solved on both\n",
                   whole(p.solved_pairs).c_str(), whole(n).c_str());
    else if (std::isfinite(seeds))
      std::fputs(wrapped("  seeds to find a 10% ratio with 80% power: ",
                         whole(static_cast<unsigned long long>(seeds)) + " (log ratios' spread " +
                             fixed(p.log_spread, 2) + ", of the " + whole(p.solved_pairs) +
                             " pairs solved on both sides)",
                         4)
                     .c_str(),
                 out);
    std::fprintf(out,
                 "  which solved first, seed by seed (a sign test; the log-rank in strata of\n"
                 "    one seed): p = %s (Holm %s)\n",
                 general(logrank_p[k], 2).c_str(), general(logrank_holm[k], 2).c_str());
    std::fprintf(out, "  shorter than the baseline on a seed: %s (%s to %s), ties half\n",
                 fixed(shorter[k].share, 3).c_str(), fixed(shorter[k].low, 3).c_str(),
                 fixed(shorter[k].high, 3).c_str());
    const std::string solved = "  solved only here " + whole(discordant[k].second) +
                               ", only by the baseline " + whole(discordant[k].first) + ":";
    const std::string test =
        "McNemar p = " + general(mcnemar_p[k], 2) + " (Holm " + general(mcnemar_holm[k], 2) + ")";
    // On one line where it fits in 80 columns; nothing where every pair
    // solved alike.
    if (discordant[k].first + discordant[k].second > 0)
      std::fprintf(out, "%s%s%s\n", solved.c_str(),
                   solved.size() + 1 + test.size() < 80 ? " " : "\n    ", test.c_str());
  }
  std::fprintf(out,
               "The same seed gives every value the same first population; the draws part\n"
               "from the first generation on.\n");
}

void print_sweep(std::FILE* out, const Study& study) {
  std::fprintf(
      out, "%s over %s, seeds %s for each\n", study.vary.c_str(),
      (whole(study.values.size()) + (study.values.size() == 1 ? " value" : " values")).c_str(),
      seeds_text(study).c_str());
  std::fprintf(out, "%s\n", settings_text(study.settings, study.vary).c_str());
  // Values set side by side are read at the least of their budgets,
  // unless the budget is what varies.
  const BudgetRange budgets = budget_range(study.values);
  const std::uint64_t least = is_budget_setting(study.vary) ? budgets.largest : budgets.least;
  print_cut_note(out, "The values'", least, budgets.largest);
  std::fprintf(out, "\n");
  std::vector<std::vector<std::string>> rows = {
      {study.vary, "solved", "median", "95% interval", "mean", "p90", "ERT"}};
  bool censored = false, missing = false;
  std::vector<ExpectedTime> erts;  // the bootstrap is dear: once a value
  for (std::size_t v = 0; v < study.values.size(); ++v) {
    const SweepRuns& value = study.values[v];
    // The value's runs read at least, one by one.
    const SortedSample sample = sorted_sample(value.runs, Measure::evaluations, least);
    const Summary s = summarize(sample);
    const ExpectedTime& ert = erts.emplace_back(expected_running_time(sample));
    censored = censored || s.censored > 0;
    missing = missing || !s.has_median_interval;
    rows.push_back(
        {value.label, whole(s.count - s.censored) + " of " + whole(s.count), shown(s.median, 1),
         s.has_median_interval ? shown(s.median_ci.low, 0) + " to " + shown(s.median_ci.high, 0)
                               : "-",
         shown(s.mean, 1), shown(s.p90, 1), std::isfinite(ert.value) ? fixed(ert.value, 0) : "-"});
  }
  print_table(out, rows);
  std::fprintf(out,
               "\nevaluations to a solution; ERT: all evaluations over the runs solved, the\n"
               "cost of a solution with restarts at the budget, with its 95%% interval\n"
               "(bootstrap):\n");
  for (std::size_t v = 0; v < study.values.size(); ++v) {
    const ExpectedTime& ert = erts[v];
    std::fprintf(out, "  %s: %s to %s\n", study.values[v].label.c_str(),
                 std::isfinite(ert.low) ? stable(ert.low, ert.low_error).c_str() : "-",
                 std::isfinite(ert.high) ? stable(ert.high, ert.high_error).c_str() : "-");
  }
  print_censoring_note(out, censored, missing);
  std::size_t stuck = 0;
  std::string stuck_values;
  for (std::size_t v = 0; v < study.values.size(); ++v) {
    const std::vector<SeededRun>& runs = study.values[v].runs;
    const auto count = static_cast<std::size_t>(std::count_if(
        runs.begin(), runs.end(), [&](const SeededRun& run) { return cut_run(run, least).stuck; }));
    if (count == 0) continue;
    stuck += count;
    stuck_values.append(stuck_values.empty() ? "" : ", ")
        .append(study.vary + " " + study.values[v].label + ": " + whole(count));
  }
  if (stuck > 0) {
    std::fputs(wrapped("", "runs stuck, of each value: " + stuck_values, 2).c_str(), out);
    print_stuck_note(out, stuck);
  }
  if (study.values.size() > 1) print_pairs(out, study);
}

}  // namespace

void print_study(std::FILE* out, const Study& study) {
  switch (study.kind) {
    case StudyKind::compare:
      print_compare(out, study);
      break;
    case StudyKind::sweep:
      print_sweep(out, study);
      break;
    default:
      print_runs(out, study);
  }
  if (study.climbed) print_views(out, study);
}

}  // namespace ga_ik::lab
