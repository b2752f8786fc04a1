// The lab's pictures, each a panel drawn into an Svg at (x, y).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lab/experiments.h"
#include "lab/statistics.h"
#include "lab/svg.h"

struct ArmPose {
  double theta1, theta2;
  const char* color;
  bool dashed;
};

// The arm's reachable ring, the target and the given poses, on a square
// panel of the given size, with an inset of the tips near the target and
// the circle of the stop distance.
void draw_arm_panel(Svg& svg, double x, double y, double size, std::string_view title,
                    const std::vector<ArmPose>& poses, const Arm& arm = ARM,
                    double stop = STOP_DISTANCE);

// Best, mean and worst fitness by generation on a log scale, with the
// stopping distance.
void draw_fitness_panel(Svg& svg, double x, double y, double width, double height,
                        const std::vector<TraceRow>& rows, double stop = STOP_DISTANCE);

// A histogram of the values in bins of equal width on a logarithmic axis.
void draw_histogram_panel(Svg& svg, double x, double y, double width, double height,
                          std::string_view title, std::string_view x_label,
                          const std::vector<double>& values);

// One row of dots per series on a shared log axis, the median marked.
struct Series {
  const char* label;
  const char* color;
  std::vector<double> values;
};
void draw_strip_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view x_label,
                      const std::vector<Series>& series);

// One value of a sweep: the quartiles and median of its evaluations and
// the share of its runs that ended unsolved.
struct SweepRow {
  std::string label;
  Statistic low, median, high;
  double unsolved;
};
// Median and quartiles against the value, on a log scale, the unsolved
// share written above each value.
void draw_sweep_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view setting,
                      const std::vector<SweepRow>& rows);

// The closed-form poses, drawn dashed in grey, for any arm panel.
std::vector<ArmPose> closed_form_poses(const ClosedForm& exact);
