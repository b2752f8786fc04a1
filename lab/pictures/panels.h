// The lab's pictures, each a panel drawn into an Svg at (x, y).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lab/pictures/svg.h"
#include "lab/runs/runs.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

// Random search's law for uniform pairs, in every panel that draws it.
inline constexpr const char* kLawColour = "#8a5a00";

struct ArmPose {
  double theta1, theta2;
  const char* color;
  bool dashed;  // an exact pose: thin and dashed, drawn over the others
};

// A panel's size in a figure for a page: the ring's square and a column
// beside it for the inset and the legend; the panels stand one under
// another, so that at 6.5 inches wide (a page's text width) 11-pixel text
// is 8.3 points. Figures for a column and for slides lay out narrower
// panels (FigureSize).
inline constexpr double kArmPanelWidth = 620;
inline constexpr double kArmPanelHeight = 480;

// The arm's reachable ring, the target and the given poses, with an inset
// of the tips near the target (equal tips drawn once, sized by their count)
// and the circle of the stop distance. notes are lines for the legend. In
// a panel as wide as the page's (620), or a wide and low one (640 by 360),
// the inset and the legend stand beside the ring; in a narrow one, below it.
void draw_arm_panel(Svg& svg, double x, double y, std::string_view title,
                    const std::vector<ArmPose>& poses, const Arm& arm, double stop,
                    const std::vector<std::string>& notes, double width = kArmPanelWidth,
                    double height = kArmPanelHeight);

// What the fitness panel draws of a run, in memory that does not grow with
// it: every generation below kExactGenerations, then bins a thousandth of a
// decade of generation + 1 wide (about 7,400 at most, finer than a pixel),
// each with the first, last and range of its best and the sum and range
// of its mean and worst.
inline constexpr int kExactGenerations = 1000;
struct FitnessBin {
  int first, last, count;  // generations first to last, count of them
  float best_first, best_last, best_min, best_max;
  double mean_sum, mean_min, mean_max;
  double worst_sum, worst_min, worst_max;
};
struct TraceSummary {
  std::vector<FitnessBin> bins;
};
// Adds the next generation's row.
void add_generation(TraceSummary& summary, const TraceRow& row);

// Best, mean and worst fitness by generation on log scales (the generation
// axis is logarithmic once a run is long), with the stop distance: for
// each pixel column the range of the mean and worst as bands and their
// averages as lines, and the best as the steps it takes. A run solved in
// its first population is a point. The last generation stands a little
// inside the frame, so that a solving step is seen.
// restart: the generations between fresh starts, each marked (0: none);
// solved: the run's last best, where it reached the stop, is marked.
struct TraceMarks {
  int restart = 0;
  bool solved = false;
};
void draw_fitness_panel(Svg& svg, double x, double y, double width, double height,
                        const TraceSummary& trace, double stop, TraceMarks marks = {});

// A histogram of run lengths in bins of equal width on a logarithmic axis,
// with a count scale, the unsolved runs as a bar of their own beside the
// axis, and the median marked as the table gives it ("> x" when unsolved
// runs hide it).
void draw_histogram_panel(Svg& svg, double x, double y, double width, double height,
                          std::string_view title, std::string_view x_label,
                          const std::vector<Observation>& sample);

// One search's evaluations to a solution; unsolved runs never count as
// solved. budget is the evaluations a run may make (0: unbounded).
struct Curve {
  std::string label;
  const char* color;
  std::vector<double> evaluations;
  std::vector<bool> solved;
  double budget = 0;
  const char* dash = "";  // of its line, as SVG writes dashes; "" for a solid line
  bool band = true;       // whether its DKW band is drawn
  std::size_t stuck = 0;  // of the unsolved runs, those that ended stuck
  // How many runs each entry stands for, where entries are counted alike
  // rather than held one by one; none: one each.
  std::vector<std::size_t> counts = {};

  std::size_t count(std::size_t i) const { return counts.empty() ? 1 : counts[i]; }
  std::size_t total() const;
  std::size_t solved_total() const;
};
// The share of runs solved within n evaluations against n on a log axis,
// one step curve per search with its 95% DKW band, each ending at its
// budget, which is marked; the legend below says each curve's count, its
// unsolved share and its stuck runs. With a success chance p above 0, the
// law of random search, 1 - (1 - p)^n, is drawn dashed up to the budget
// and its expectation 1 / p marked.
//
// The same panel draws the share of (run, target) pairs reached by n, with
// the words for pairs and the law averaged over the targets' chances.
struct EcdfLaw {
  std::vector<double> chances;  // none: no law; one: 1 - (1 - p)^n; more: their mean
  std::string text;             // what the law rests on, for the legend
};
struct EcdfWords {
  std::string_view y, y_short, y_shortest;  // the share's axis, in shorter forms
  std::string_view done, undone;            // "solved", "unsolved"
};
inline constexpr EcdfWords kRunsSolved = {"share of runs solved within n evaluations",
                                          "share of runs solved", "solved", "solved", "unsolved"};
inline constexpr EcdfWords kTargetsReached = {"share of (run, target) pairs reached by n",
                                              "share of targets reached", "reached", "reached",
                                              "not reached"};
void draw_ecdf_panel(Svg& svg, double x, double y, double width, double height,
                     std::string_view title, const std::vector<Curve>& curves,
                     const EcdfLaw& law = {}, const EcdfWords& words = kRunsSolved);

// The two views' other panels: series of points on log scales, each with
// its range (NaN: none), joined by a line; a law is dashed and has no
// range. The expected running time against the target, the target axis
// falling from left to right and ranges as bars; or the best so far against
// the evaluations, ranges (the quartiles) as a band. A dashed line marks
// the stop (0: none), and notes close the legend.
struct LadderPoint {
  double x, y, low, high;
};
struct LadderSeries {
  std::string label;
  const char* color;
  const char* dash = "";
  std::vector<LadderPoint> points;
  bool law = false;
};
struct LadderAxes {
  std::string_view x, y, y_short;
  bool falling_x;  // the largest x on the left
  bool bars;       // ranges as bars; else as a band
};
void draw_ladder_panel(Svg& svg, double x, double y, double width, double height,
                       std::string_view title, const LadderAxes& axes,
                       const std::vector<LadderSeries>& series, double stop,
                       const std::vector<std::string>& notes);

// One value of a sweep: the quartiles and median of its evaluations, the
// runs that ended unsolved, and, for a numeric setting, where
// it stands on the axis.
struct SweepRow {
  std::string label;
  Statistic low, median, high;
  std::size_t unsolved, runs;  // runs that ended unsolved, of all
  double position;             // the value as a number; NaN for a setting that has none
};
// Median and quartiles against the value, on a log scale, the unsolved
// share written above each value. Numeric values stand on a numeric axis,
// logarithmic when they span a factor of four or more.
void draw_sweep_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view setting,
                      const std::vector<SweepRow>& rows);

// The expected running time with a restart every c evaluations against c,
// both on log axes, with its 95% band at some cut-offs (ends beyond the
// axis drawn at its edge), the best cut-off and the time of the runs as they
// ran, named by as_run ("without restarts", or the restarts they made).
struct RestartBandPoint {
  double cutoff, low, high;
};
void draw_restart_panel(Svg& svg, double x, double y, double width, double height,
                        const std::vector<RestartPoint>& curve,
                        const std::vector<RestartBandPoint>& band, double as_run,
                        std::string_view as_run_name = "without restarts");

// The closed-form poses, thin and dashed, for any arm panel.
std::vector<ArmPose> closed_form_poses(const ClosedForm& exact);

}  // namespace ga_ik::lab
