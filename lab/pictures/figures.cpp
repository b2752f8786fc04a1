#include "lab/pictures/figures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <utility>

#include "lab/pictures/panels.h"
#include "lab/runs/measures.h"
#include "lab/statistics/statistics.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// Colours told apart by most eyes (Okabe and Ito), for the curves of a sweep.
// Yellow last: it reads poorly on white.
constexpr const char* kPalette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7",
                                    "#d55e00", "#56b4e9", "#000000", "#f0e442"};
// For the values of an ordered (numeric) setting: dark to light in the
// order of the values (viridis), the lightest still readable on white.
constexpr const char* kSequential[] = {"#440154", "#46337e", "#365c8d", "#277f8e",
                                       "#1fa187", "#4ac16d", "#8fc93a", "#b8b01c"};
// The pairs of each scale's colours that a reader with protanopia or
// deuteranopia may not tell apart: closer than 25 in CIELAB once the
// colour-blind eye is simulated (Machado, Oliveira and Fernandes, 2009), as
// the pictures' tests simulate it. Curves of such colours differ in dash.
struct Pair {
  std::size_t a, b;
};
constexpr Pair kPaletteAlike[] = {{0, 3}, {0, 5}, {1, 4}, {1, 7}, {2, 3}, {3, 5}};
constexpr Pair kSequentialAlike[] = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {6, 7}};
// The dashes that tell apart curves whose colours look alike.
constexpr const char* kDashes[] = {"", "6 3", "2 2", "8 3 2 3"};
// Bands of more curves than this run together into grey: only the curves
// are drawn.
constexpr std::size_t kMostBands = 2;
constexpr const char* kFound = "#0072b2";
constexpr const char* kRandom = "#e69f00";
constexpr const char* kNearest = "#009e73";

// A sweep value as a number, for the sweep's axis: N, K/D as a fraction, a
// stop distance; NaN for pairs (target, links) and words (elitism, none).
double numeric_value(const std::string& label) {
  if (label.find(",") != std::string::npos) return std::nan("");
  const std::size_t slash = label.find('/');
  double a = 0, b = 0;
  if (slash != std::string::npos)
    return read_real(label.substr(0, slash), a) && read_real(label.substr(slash + 1), b) && b != 0
               ? a / b
               : std::nan("");
  return read_real(label, a) ? a : std::nan("");
}

// A curve's entries counted by value, evaluations and whether solved: the
// curve holds its distinct values rather than every run.
using Counted = std::map<std::pair<double, bool>, std::size_t>;
void set_counted(Curve& curve, const Counted& counted) {
  for (const auto& [entry, count] : counted) {
    curve.evaluations.push_back(entry.first);
    curve.solved.push_back(entry.second);
    curve.counts.push_back(count);
  }
}

// The runs' curve, each run as cut_run(run, budget) leaves it.
Curve curve_of(const std::string& label, const char* color, const std::vector<SeededRun>& runs,
               std::uint64_t budget = UINT64_MAX) {
  Curve curve{label, color, {}, {}};
  Counted counted;
  for (const SeededRun& whole_run : runs) {
    const SeededRun run = cut_run(whole_run, budget);
    ++counted[{static_cast<double>(run.evaluations), run.solved}];
    curve.stuck += run.stuck ? 1 : 0;
  }
  set_counted(curve, counted);
  return curve;
}

// Whether a curve has runs unsolved.
bool any_unsolved(const Curve& curve) { return curve.solved_total() < curve.total(); }

ArmPose found_pose(const BestPair& best, const char* color) {
  return {static_cast<double>(angle_of(best.first)), static_cast<double>(angle_of(best.second)),
          color, false};
}

// A sweep's curves told apart. Numbers are ordered, so their curves go
// from dark to light in the order of the values; other values (pairs,
// words) take the palette in turn. Each curve takes the first dash that no
// curve before it of a colour alike (or the same, past eight values) has.
void colour_curves(std::vector<Curve>& curves, const std::vector<SweepRuns>& values) {
  std::vector<double> numbers;
  for (const SweepRuns& value : values) numbers.push_back(numeric_value(value.label));
  const bool ordered = !numbers.empty() && std::all_of(numbers.begin(), numbers.end(),
                                                       [](double n) { return std::isfinite(n); });
  const std::size_t n = curves.size();
  const std::span<const Pair> alike =
      ordered ? std::span<const Pair>(kSequentialAlike) : std::span<const Pair>(kPaletteAlike);
  // Each curve's place in its scale, and the curves in the order they take
  // their dashes: by value where ordered.
  std::vector<std::size_t> colour(n), order(n);
  for (std::size_t v = 0; v < n; ++v) {
    const auto rank = static_cast<std::size_t>(
        std::count_if(numbers.begin(), numbers.end(), [&](double x) { return x < numbers[v]; }));
    const std::size_t shades = std::size(kSequential);
    colour[v] = !ordered ? v % std::size(kPalette)
                : n < 2  ? 0
                         : (rank * (shades - 1) + (n - 1) / 2) / (n - 1);
    curves[v].color = ordered ? kSequential[colour[v]] : kPalette[colour[v]];
    order[v] = v;
  }
  if (ordered)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
  const auto look_alike = [&](std::size_t a, std::size_t b) {
    return a == b || std::any_of(alike.begin(), alike.end(), [&](const Pair& pair) {
             return (pair.a == a && pair.b == b) || (pair.a == b && pair.b == a);
           });
  };
  std::vector<std::size_t> dash(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t v = order[k];
    const auto taken = [&](std::size_t d) {
      for (std::size_t j = 0; j < k; ++j)
        if (dash[order[j]] == d && look_alike(colour[order[j]], colour[v])) return true;
      return false;
    };
    while (dash[v] + 1 < std::size(kDashes) && taken(dash[v])) ++dash[v];
    curves[v].dash = kDashes[dash[v]];
  }
}

// The restart curve's band at some 60 of its cut-offs, evenly spread on
// its log axis: a bootstrap at every one of thousands would cost the
// picture more than the runs.
std::vector<RestartBandPoint> restart_band_of(const std::vector<Observation>& sample,
                                              const std::vector<RestartPoint>& curve) {
  constexpr std::size_t kPoints = 60;
  std::vector<double> cutoffs;
  if (curve.size() < 2) return {};
  const double first = std::log(curve.front().cutoff), last = std::log(curve.back().cutoff);
  const double step = (last - first) / kPoints;
  for (const RestartPoint& point : curve) {
    if (cutoffs.empty() || point.cutoff == curve.back().cutoff ||
        std::log(point.cutoff) >= std::log(cutoffs.back()) + step)
      cutoffs.push_back(point.cutoff);
  }
  const std::vector<MeanInterval> ends = restart_band(sample, cutoffs);
  std::vector<RestartBandPoint> band;
  for (std::size_t i = 0; i < cutoffs.size(); ++i)
    band.push_back({cutoffs[i], ends[i].low, ends[i].high});
  return band;
}

// Where a figure's panels go, at its size: one under another on a page or
// in a column, two to a row on a slide (the arm's panel a row of its own),
// or the one asked for alone.
class Panels {
 public:
  struct Place {
    double x, y, width, height;
  };
  Panels(std::span<const std::string_view> names, std::string_view only, FigureSize size)
      : size_(size) {
    double x = 0, y = 0, row = 0;
    for (const std::string_view name : names) {
      if (!only.empty() && name != only) continue;
      const auto [w, h] = size_of(name);
      if (x > 0 && x + w > width()) {  // the row is full
        x = 0;
        y += row;
        row = 0;
      }
      places_.push_back({name, {x, y, w, h}});
      x += w;
      row = std::max(row, h);
      if (size_ != FigureSize::slide) {
        x = 0;
        y += h;
        row = 0;
      }
    }
    height_ = y + row;
    // On a slide a panel alone in its row takes the whole row.
    if (size_ == FigureSize::slide && !places_.empty() && places_.back().second.x == 0)
      places_.back().second.width = width();
  }
  bool draws(std::string_view name) const {
    return std::any_of(places_.begin(), places_.end(),
                       [&](const auto& p) { return p.first == name; });
  }
  Place at(std::string_view name) const {
    for (const auto& [named, place] : places_)
      if (named == name) return place;
    return {0, 0, 0, 0};
  }
  Svg svg() const {
    const double inches = size_ == FigureSize::page     ? 6.5
                          : size_ == FigureSize::column ? 3.3
                                                        : 13.333;
    // The titles leave the letter its room alone too, so that a panel
    // alone is drawn as it is in the whole figure.
    return {width(), height_, "", inches, kLetterRoom};
  }
  // Letters the panels (a), (b), ... in the order drawn, each in its
  // top-left corner, where the figure has several: a caption names them.
  void letter(Svg& svg) const {
    if (!lettered()) return;
    for (std::size_t i = 0; i < places_.size(); ++i) {
      const Place& place = places_[i].second;
      svg_group_begin(svg, place.x, place.y);
      svg_text(svg, 6, 18, "(" + std::string(1, static_cast<char>('a' + i)) + ")", 13);
      svg_group_end(svg);
    }
  }

 private:
  double width() const {
    return size_ == FigureSize::page ? kArmPanelWidth : size_ == FigureSize::column ? 320 : 640;
  }
  // The arm's panels hold a ring, an inset and a legend; the others a plot.
  std::pair<double, double> size_of(std::string_view name) const {
    const bool arm = name == "poses" || name == "pose";
    switch (size_) {
      case FigureSize::column:
        return {320, arm ? 660 : 320};
      case FigureSize::slide:
        return {arm ? 640 : 320, 360};
      default:
        return {kArmPanelWidth, kArmPanelHeight};
    }
  }
  // Room for "(a)" at 13 px.
  static constexpr double kLetterRoom = 26;
  bool lettered() const { return places_.size() > 1 && places_.size() <= 26; }
  FigureSize size_;
  std::vector<std::pair<std::string_view, Place>> places_;
  double height_ = 0;
};

std::string seeds_text(const std::vector<SeededRun>& runs) {
  return whole(runs.front().seed) + " to " + whole(runs.back().seed);
}

// The panels a figure draws: the views' only where the runs stand on
// ladders.
std::vector<std::string_view> drawn(std::span<const std::string_view> names, bool climbed) {
  std::vector<std::string_view> kept;
  for (const std::string_view name : names)
    if (climbed || !is_view_panel(name)) kept.push_back(name);
  return kept;
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A search or a value as the views draw it.
struct Climber {
  std::string label;
  const char* color;
  const char* dash;
  const std::vector<SeededRun>* runs;
  const LadderMarks* marks;
  std::uint64_t budget;  // where its unsolved runs end
};

// The views' three panels, for the climbers, with random search's exact
// law beside them for the arm given (none: nullptr); with own_budgets (a
// sweep of a budget), each climber read to its own budget, not the least.
void draw_views(Svg& svg, const Panels& panels, const Ladders& ladders,
                const std::vector<Climber>& climbers, double stop, const Arm* law_arm,
                const std::string& seeds, bool own_budgets = false) {
  if (panels.draws("targets")) {
    std::vector<LadderSeries> series;
    std::size_t unreached = 0;
    for (const Climber& climber : climbers) {
      LadderSeries& one =
          series.emplace_back(LadderSeries{climber.label, climber.color, climber.dash, {}, false});
      for (std::size_t k = 0; k < ladders.targets.size(); ++k) {
        const ExpectedTime ert =
            expected_running_time(reached_observations(*climber.runs, *climber.marks, k));
        if (!std::isfinite(ert.value)) ++unreached;
        one.points.push_back({ladders.targets[k], ert.value, ert.low, ert.high});
      }
    }
    if (law_arm) {
      LadderSeries law{"uniform-pairs law 1 / p", kLawColour, "5 3", {}, true};
      for (const double target : ladders.targets)
        law.points.push_back({target, 1.0 / reaching_share(*law_arm, target), kNone, kNone});
      series.push_back(law);
    }
    std::vector<std::string> notes = {"bars: 95% intervals (bootstrap)"};
    if (unreached > 0) notes.push_back("a target no run reached has no point");
    const Panels::Place at = panels.at("targets");
    draw_ladder_panel(
        svg, at.x, at.y, at.width, at.height,
        "expected evaluations to each fitness target, seeds " + seeds +
            "\nexpected evaluations to each fitness target\nERT to each fitness target",
        {"fitness target (log)", "expected evaluations (ERT, log)", "ERT (log)", true, true},
        series, 0.0, notes);
  }
  if (panels.draws("reached")) {
    // Searches of different budgets are read at the least, as the tables
    // and the solved panel read them: past it a search would be given more.
    // A sweep of the budget itself shows each value to its own.
    std::uint64_t least = 0;
    for (const Climber& climber : climbers)
      least = least == 0 ? climber.budget : std::min(least, climber.budget);
    const bool cut =
        !own_budgets && std::any_of(climbers.begin(), climbers.end(),
                                    [&](const Climber& c) { return c.budget != least; });
    std::vector<Curve> curves;
    for (const Climber& climber : climbers) {
      Curve& curve =
          curves.emplace_back(Curve{climber.label, climber.color, {}, {}, 0, climber.dash, false});
      // Each (run, target) pair as the tables read it: reached, or
      // censored at the run's end or the budget; counted by value, so that
      // the curve holds its distinct values rather than every pair.
      Counted counted;
      for (std::size_t k = 0; k < climber.marks->targets; ++k)
        for (std::size_t r = 0; r < climber.runs->size(); ++r) {
          const Observation pair =
              reached_observation(*climber.runs, *climber.marks, r, k, cut ? least : UINT64_MAX);
          ++counted[{pair.value, !pair.censored}];
        }
      set_counted(curve, counted);
      if (curve.solved_total() < curve.total())
        curve.budget = static_cast<double>(cut ? least : climber.budget);
    }
    EcdfLaw law;
    if (law_arm)
      for (const double target : ladders.targets)
        law.chances.push_back(reaching_share(*law_arm, target));
    law.text = ladders.targets.empty()       ? "no target"
               : ladders.targets.size() == 1 ? "1 target, " + general(ladders.targets.front())
                                             : whole(ladders.targets.size()) + " targets, " +
                                                   general(ladders.targets.front()) + " to " +
                                                   general(ladders.targets.back());
    const Panels::Place at = panels.at("reached");
    draw_ecdf_panel(svg, at.x, at.y, at.width, at.height,
                    cut ? "targets reached by n evaluations, cut at the least budget\ntargets "
                          "reached by n, cut at the least budget\ntargets reached by n"
                        : "targets reached by n evaluations, over the runs\ntargets reached by n",
                    curves, law, kTargetsReached);
  }
  if (panels.draws("budgets")) {
    // Bands and unsolved shares for a few curves only, as the other panels
    // draw them.
    const bool few = climbers.size() <= kMostBands;
    std::vector<LadderSeries> series;
    for (const Climber& climber : climbers) {
      LadderSeries& one =
          series.emplace_back(LadderSeries{climber.label, climber.color, climber.dash, {}, false});
      for (std::size_t j = 0; j < ladders.budgets.size(); ++j) {
        const std::optional<std::vector<double>> bests = bests_after(*climber.marks, j);
        const double n = static_cast<double>(ladders.budgets[j]);
        if (bests)
          one.points.push_back({n, sample_quantile(*bests, 0.5),
                                few ? sample_quantile(*bests, 0.25) : kNone,
                                few ? sample_quantile(*bests, 0.75) : kNone});
        if (solved_after(*climber.marks, j, stop) == climber.marks->count) break;
      }
    }
    if (law_arm) {
      // Below the stop the law is of a search that goes on, which these
      // do not.
      LadderSeries law{"uniform-pairs law median", kLawColour, "5 3", {}, true};
      for (const std::uint64_t budget : ladders.budgets) {
        const float median = random_best_quantile(*law_arm, budget, 0.5);
        if (reaches_target(median, stop)) break;
        law.points.push_back(
            {static_cast<double>(budget), static_cast<double>(median), kNone, kNone});
      }
      series.push_back(law);
    }
    // Few budgets are drawn as points with bars (draw_ladder_panel), more
    // as lines through their points.
    const bool points_only = series.empty() || series.front().points.size() < 6;
    std::vector<std::string> notes = {
        points_only ? (few ? "dots: medians at the budgets measured; bars: the middle half of the "
                             "runs\ndots: medians; bars: middle half"
                           : "dots: medians at the budgets measured\ndots: medians")
        : few       ? "dots: the budgets measured; line: median; shaded: the middle half of the "
                      "runs\ndots: budgets; line: median; shaded: middle half"
                    : "dots: the budgets measured; lines: medians\ndots: budgets; lines: medians"};
    // Where runs ended unsolved, each series says how many.
    for (const Climber& climber : climbers) {
      const std::size_t unsolved = climber.runs->size() - solved_count(*climber.runs);
      if (unsolved == 0 || !few) continue;
      const std::string share = percent(unsolved, climber.runs->size()) + "% unsolved";
      notes.push_back(climber.label + ": " + share + " at " +
                      grouped(static_cast<double>(climber.budget)) + " evaluations\n" +
                      climber.label + ": " + share);
    }
    const Panels::Place at = panels.at("budgets");
    draw_ladder_panel(
        svg, at.x, at.y, at.width, at.height,
        "the best so far after n evaluations, seeds " + seeds +
            "\nthe best so far after n evaluations\nbest so far by n",
        {"fitness evaluations (log)", "best fitness so far (log)", "best (log)", false, false},
        series, stop, notes);
  }
}

}  // namespace

std::string runs_figure(const std::vector<SeededRun>& runs, const LabSettings& settings,
                        std::string_view panel, FigureSize size, const Climbs& climbs) {
  const Panels panels(drawn(kRunsPanels, climbs.ladders != nullptr), panel, size);
  Svg svg = panels.svg();
  std::vector<ArmPose> poses;
  int branches[2] = {0, 0};
  for (const SeededRun& run : runs) {
    if (!run.solved) continue;  // an unsolved run's best is no solution
    poses.push_back(found_pose(run.best, kFound));
    ++branches[elbow_branch(poses.back().theta2)];
  }
  for (const ArmPose& pose : closed_form_poses(closed_form(settings.arm))) poses.push_back(pose);
  const std::size_t solved = solved_count(runs);
  if (panels.draws("poses"))
    draw_arm_panel(
        svg, panels.at("poses").x, panels.at("poses").y,
        "poses found by the " + whole(solved) + " solved runs\nposes of the " + whole(solved) +
            " solved runs",
        poses, settings.arm, settings.stop,
        {"", "blue: the poses found", "amber dashes: the exact poses",
         "the elbow's two ways to bend:",
         "  plus: " + std::to_string(branches[0]) + " runs, minus: " + std::to_string(branches[1]),
         "dots: tips, sized by count; a", "number counts them, a bare", "dot holds one tip"},
        panels.at("poses").width, panels.at("poses").height);
  if (panels.draws("generations"))
    draw_histogram_panel(svg, panels.at("generations").x, panels.at("generations").y,
                         panels.at("generations").width, panels.at("generations").height,
                         "generations of the runs", "generations",
                         observations(runs, Measure::generations));
  const double budget = static_cast<double>(unsolved_evaluations(settings));
  Curve curve = curve_of("genetic algorithm", kFound, runs);
  curve.budget = solved < runs.size() ? budget : 0;
  if (panels.draws("solved"))
    draw_ecdf_panel(svg, panels.at("solved").x, panels.at("solved").y, panels.at("solved").width,
                    panels.at("solved").height, "runs solved by n evaluations", {curve});
  const std::vector<Observation> sample = observations(runs, Measure::evaluations);
  const std::vector<RestartPoint> restarts =
      restart_curve(sample, first_attempt_evaluations(settings));
  if (panels.draws("restarts"))
    draw_restart_panel(svg, panels.at("restarts").x, panels.at("restarts").y,
                       panels.at("restarts").width, panels.at("restarts").height, restarts,
                       restart_band_of(sample, restarts), expected_evaluations(sample),
                       settings.restart > 0
                           ? "as run (a restart every " +
                                 whole(static_cast<unsigned>(settings.restart)) + " generations):"
                           : std::string("without restarts"));
  if (climbs.ladders)
    draw_views(
        svg, panels, *climbs.ladders,
        {{"genetic algorithm", kFound, "", &runs, climbs.ga, unsolved_evaluations(settings)}},
        settings.stop, nullptr, seeds_text(runs));
  panels.letter(svg);
  return svg_document(svg);
}

std::string trace_figure(const SeededRun& run, const TraceSummary& trace,
                         const LabSettings& settings, std::string_view panel, FigureSize size) {
  const Panels panels(kTracePanels, panel, size);
  Svg svg = panels.svg();
  std::vector<ArmPose> poses = {found_pose(run.best, kFound)};
  for (const ArmPose& exact : closed_form_poses(closed_form(settings.arm))) poses.push_back(exact);
  if (panels.draws("pose"))
    draw_arm_panel(
        svg, panels.at("pose").x, panels.at("pose").y, "the best pose of seed " + whole(run.seed),
        poses, settings.arm, settings.stop,
        {"", "blue: the best pose,", "  fitness " + fixed(static_cast<double>(run.best.fitness), 3),
         "amber dashes: the exact poses",
         std::to_string(run.generations) + " generations, " + (run.solved ? "solved" : "unsolved")},
        panels.at("pose").width, panels.at("pose").height);
  if (panels.draws("fitness"))
    draw_fitness_panel(svg, panels.at("fitness").x, panels.at("fitness").y,
                       panels.at("fitness").width, panels.at("fitness").height, trace,
                       settings.stop, {settings.restart, run.solved});
  panels.letter(svg);
  return svg_document(svg);
}

std::string compare_figure(const std::vector<SeededRun>& ga, const std::vector<SeededRun>& random,
                           const LabSettings& settings, const GridResult& grid,
                           std::string_view panel, FigureSize size, const Climbs& climbs) {
  const Panels panels(drawn(kComparePanels, climbs.ladders != nullptr), panel, size);
  Svg svg = panels.svg();
  const ClosedForm exact = closed_form(settings.arm);
  std::vector<ArmPose> poses;
  for (const ClosedFormPose& pose : exact.pose)
    poses.push_back({static_cast<double>(decode_gene(pose.rounded1)),
                     static_cast<double>(decode_gene(pose.rounded2)), kNearest, false});
  poses.push_back(found_pose(ga.front().best, kFound));
  for (const ArmPose& pose : closed_form_poses(exact)) poses.push_back(pose);
  if (panels.draws("poses"))
    draw_arm_panel(svg, panels.at("poses").x, panels.at("poses").y,
                   "exact poses, nearest genes and a GA run\nposes: exact, nearest, a GA run",
                   poses, settings.arm, settings.stop,
                   {"", "amber dashes: the exact poses", "green: their nearest genes",
                    "blue: the GA's pose, seed " + whole(ga.front().seed),
                    "a number by a dot counts", "the tips there"},
                   panels.at("poses").width, panels.at("poses").height);
  const double p =
      grid.within > 0 ? static_cast<double>(grid.within) / static_cast<double>(grid.pairs) : 0.0;
  // A restart's fresh start costs evaluations without a generation, so
  // under a budget of generations the two searches' budgets can differ.
  const std::uint64_t ga_budget = unsolved_evaluations(settings);
  const std::uint64_t random_budget = random_search_budget(settings);
  const std::uint64_t common = std::min(ga_budget, random_budget);
  Curve genetic = curve_of("genetic algorithm", kFound, ga, common);
  Curve searched = curve_of("random search", kRandom, random, common);
  const bool bounded = any_unsolved(genetic) || any_unsolved(searched);
  genetic.budget = searched.budget = bounded ? static_cast<double>(common) : 0.0;
  const bool cut = bounded && ga_budget != random_budget;
  // Shorter forms for a narrow panel, after line ends.
  const std::string seeds = "seeds " + seeds_text(ga);
  const std::string title =
      cut ? "runs solved by n evaluations, " + seeds + ", both cut at the lesser budget\n" +
                "runs solved by n, " + seeds + ", cut at the lesser budget\n" +
                "runs solved by n, cut at the lesser budget"
          : "runs solved by n evaluations, " + seeds + "\nruns solved by n, " + seeds;
  if (panels.draws("solved"))
    draw_ecdf_panel(svg, panels.at("solved").x, panels.at("solved").y, panels.at("solved").width,
                    panels.at("solved").height, title, {genetic, searched},
                    {p > 0 ? std::vector<double>{p} : std::vector<double>{},
                     "p = " + whole(grid.within) + "/" + grouped(static_cast<double>(grid.pairs)) +
                         ", the pairs within " + general(settings.stop)});
  if (climbs.ladders)
    draw_views(svg, panels, *climbs.ladders,
               {{"genetic algorithm", kFound, "", &ga, climbs.ga, ga_budget},
                {"random search", kRandom, "", &random, climbs.random, random_budget}},
               settings.stop, &settings.arm, seeds_text(ga));
  panels.letter(svg);
  return svg_document(svg);
}

BudgetRange budget_range(const std::vector<SweepRuns>& values) {
  BudgetRange range{UINT64_MAX, 0};
  for (const SweepRuns& value : values) {
    range.least = std::min(range.least, unsolved_evaluations(value.settings));
    range.largest = std::max(range.largest, unsolved_evaluations(value.settings));
  }
  return range;
}

std::string sweep_figure(const std::string& vary, const std::vector<SweepRuns>& values,
                         std::string_view panel, FigureSize size, const Ladders* ladders) {
  const Panels panels(drawn(kSweepPanels, ladders != nullptr), panel, size);
  Svg svg = panels.svg();
  std::vector<Curve> curves;
  std::vector<SweepRow> rows;
  // A sweep of the budget itself shows each value to its own budget.
  const bool of_budgets = is_budget_setting(vary);
  const auto [common, largest] = budget_range(values);
  bool cut = false;
  for (std::size_t v = 0; v < values.size(); ++v) {
    const std::vector<SeededRun>& runs = values[v].runs;
    const std::uint64_t budget = of_budgets ? unsolved_evaluations(values[v].settings) : common;
    curves.push_back(curve_of(vary + " " + values[v].label, "", runs, budget));
    curves.back().band = values.size() <= kMostBands;
    if (any_unsolved(curves.back())) {
      curves.back().budget = static_cast<double>(budget);
      cut = cut || budget < largest;
    }
    const Summary s = summarize(sorted_sample(runs, Measure::evaluations));
    rows.push_back({values[v].label, s.q1, s.median, s.q3, s.censored, s.count,
                    numeric_value(values[v].label)});
  }
  colour_curves(curves, values);
  if (panels.draws("solved"))
    draw_ecdf_panel(svg, panels.at("solved").x, panels.at("solved").y, panels.at("solved").width,
                    panels.at("solved").height,
                    cut && !of_budgets
                        ? "runs solved by n evaluations, all cut at the least budget\n"
                          "runs solved by n, all cut at the least budget"
                        : "runs solved by n evaluations",
                    curves);
  const std::size_t count = values.empty() ? 0 : values.front().runs.size();
  if (panels.draws("medians"))
    draw_sweep_panel(svg, panels.at("medians").x, panels.at("medians").y,
                     panels.at("medians").width, panels.at("medians").height,
                     "evaluations by " + vary + ", " + whole(count) + " seeds each", vary, rows);
  if (ladders) {
    std::vector<Climber> climbers;
    double stop = values.front().settings.stop;
    for (std::size_t v = 0; v < values.size(); ++v) {
      climbers.push_back({curves[v].label, curves[v].color, curves[v].dash, &values[v].runs,
                          &values[v].marks, unsolved_evaluations(values[v].settings)});
      stop = std::max(stop, values[v].settings.stop);
    }
    draw_views(svg, panels, *ladders, climbers, stop, nullptr, seeds_text(values.front().runs),
               of_budgets);
  }
  panels.letter(svg);
  return svg_document(svg);
}

}  // namespace ga_ik::lab
