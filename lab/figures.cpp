/*
 * Composes the SVG picture of each command from panels drawn elsewhere. Each function converts
 * runs into what the panels take, such as poses, curves or rows, places the panels side by side on
 * one canvas and returns the finished document. Poses found by a run come from its decoded genes,
 * exact ones from the closed form of the same arm, so both can share a panel. The runs and
 * comparison pictures need at least one run, while a sweep may be empty.
 */
#include "lab/figures.h"

#include <iterator>

#include "lab/pictures.h"
#include "lab/tables.h"
#include "lab/text.h"

namespace ga_ik::lab {

namespace {

// Colours told apart by most eyes (Okabe and Ito), for the curves of a sweep.
constexpr const char* kPalette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7",
                                    "#56b4e9", "#d55e00", "#f0e442", "#000000"};
// The captions below name these colours in words, blue for found poses and green for the nearest
// genes, so a change here needs a change there.
constexpr const char* kFound = "#1f5fbf";
constexpr const char* kRandom = "#e69a28";
constexpr const char* kNearest = "#2e8b57";

// Entry i of both vectors describes the same run. An unsolved run is kept with its evaluations and
// a false flag, not dropped, so the curve still knows how many runs there were.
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

// Takes the ends of the range from the first and last run, so the runs must be in seed order and
// not empty.
std::string seeds_text(const std::vector<SeededRun>& runs) {
  return whole(runs.front().seed) + " to " + whole(runs.back().seed);
}

}  // namespace

std::string runs_figure(const std::vector<SeededRun>& runs, const LabSettings& settings) {
  Svg svg{kArmPanelWidth + 520, kArmPanelHeight, ""};
  std::vector<ArmPose> poses;
  std::vector<double> generations;
  int branches[2] = {0, 0};
  for (const SeededRun& run : runs) {
    poses.push_back(found_pose(run.best, kFound));
    // The index follows the captions below: 0 counts the +acos elbow, 1 the -acos elbow. Only
    // found poses are counted; the exact ones join the list after this loop.
    ++branches[elbow_branch(poses.back().theta2)];
    generations.push_back(run.generations);
  }
  for (const ArmPose& pose : closed_form_poses(closed_form(settings.arm))) poses.push_back(pose);
  draw_arm_panel(svg, 0, 0, "poses found by " + whole(runs.size()) + " runs", poses, settings.arm,
                 settings.stop,
                 {"", "blue: the poses found", "amber dashes: the exact poses",
                  "elbow theta2 = +acos: " + std::to_string(branches[0]) + " runs",
                  "elbow theta2 = -acos: " + std::to_string(branches[1]) + " runs",
                  "dots: equal tips, with counts"});
  // The canvas is 520 wider than the arm panel: a gap of 10, this panel's 500 and a margin of 10.
  // Change the three together.
  draw_histogram_panel(svg, kArmPanelWidth + 10, 0, 500, kArmPanelHeight,
                       "generations to a solution", "generations", generations);
  return svg_document(svg);
}

std::string trace_figure(const SeededRun& run, const TraceSummary& trace,
                         const LabSettings& settings) {
  Svg svg{kArmPanelWidth + 520, kArmPanelHeight, ""};
  std::vector<ArmPose> poses = {found_pose(run.best, kFound)};
  for (const ArmPose& exact : closed_form_poses(closed_form(settings.arm))) poses.push_back(exact);
  draw_arm_panel(
      svg, 0, 0, "the best pose of seed " + whole(run.seed), poses, settings.arm, settings.stop,
      {"", "blue: the best pose, fitness " + fixed(static_cast<double>(run.best.fitness), 3),
       "amber dashes: the exact poses",
       std::to_string(run.generations) + " generations, " + (run.solved ? "solved" : "unsolved")});
  draw_fitness_panel(svg, kArmPanelWidth + 10, 0, 500, kArmPanelHeight, trace, settings.stop);
  return svg_document(svg);
}

std::string compare_figure(const std::vector<SeededRun>& ga, const std::vector<SeededRun>& random,
                           const LabSettings& settings, const GridResult& grid) {
  Svg svg{kArmPanelWidth + 560, kArmPanelHeight, ""};
  const ClosedForm exact = closed_form(settings.arm);
  std::vector<ArmPose> poses;
  // Uses the rounded genes, not the truncated ones, since the caption promises the nearest pairs;
  // there is one for each of the two branches.
  for (const ClosedFormPose& pose : exact.pose)
    poses.push_back({static_cast<double>(decode_gene(pose.rounded1)),
                     static_cast<double>(decode_gene(pose.rounded2)), kNearest, false});
  poses.push_back(found_pose(ga.front().best, kFound));
  for (const ArmPose& pose : closed_form_poses(exact)) poses.push_back(pose);
  draw_arm_panel(svg, 0, 0, "exact poses, nearest genes and a GA run", poses, settings.arm,
                 settings.stop,
                 {"", "amber dashes: the exact poses", "green: their nearest gene pairs",
                  "blue: the GA's pose, seed " + whole(ga.front().seed)});
  // The chance that one random pair of valid genes solves the task: 4 pairs within out of 1000
  // give 0.004. It is 0 when the grid holds none, the same value sweep_figure passes, which has no
  // grid.
  const double p =
      grid.within > 0 ? static_cast<double>(grid.within) / static_cast<double>(grid.pairs) : 0.0;
  draw_ecdf_panel(
      svg, kArmPanelWidth + 10, 0, 550, kArmPanelHeight,
      "runs solved by n evaluations, seeds " + seeds_text(ga),
      {curve_of("genetic algorithm", kFound, ga), curve_of("random search", kRandom, random)}, p);
  return svg_document(svg);
}

std::string sweep_figure(const std::string& vary, const std::vector<SweepRuns>& values) {
  Svg svg{1140, 480, ""};
  std::vector<Curve> curves;
  std::vector<SweepRow> rows;
  for (std::size_t v = 0; v < values.size(); ++v) {
    const std::vector<SeededRun>& runs = values[v].runs;
    // The palette has eight colours and starts again after the last, so the ninth value shares its
    // colour with the first and only the label tells them apart.
    curves.push_back(
        curve_of(vary + " " + values[v].label, kPalette[v % std::size(kPalette)], runs));
    const Summary s = evaluations_of(runs);
    // The last field is the share of unsolved runs: 3 censored out of 100 give 0.03. Each value
    // needs at least one run, or this divides 0 by 0.
    rows.push_back({values[v].label, s.q1, s.median, s.q3,
                    static_cast<double>(s.censored) / static_cast<double>(s.count)});
  }
  draw_ecdf_panel(svg, 0, 0, 570, 480, "runs solved by n evaluations", curves, 0.0);
  // Read from the first value alone, which holds for all because command_sweep gives each value
  // the same count. The test for empty keeps front() from being called on an empty vector.
  const std::size_t count = values.empty() ? 0 : values.front().runs.size();
  draw_sweep_panel(svg, 570, 0, 570, 480,
                   "evaluations by " + vary + ", " + whole(count) + " seeds each", vary, rows);
  return svg_document(svg);
}

}  // namespace ga_ik::lab
