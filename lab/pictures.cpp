/*
 * Draws each panel as SVG shapes inside a group placed at (x, y), so coordinates within a panel
 * start at its own corner. A panel first finds the range of its data, derives a scale from it and
 * then emits shapes in paint order, later ones covering earlier ones. The plots of fitness and
 * counts share log_axis, which widens the range to whole decades. The panels of counts raise
 * values below 1 to 1 before taking a logarithm, since zero has none. Each svg_group_begin needs
 * its svg_group_end at the end of the function.
 */
#include "lab/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fitness/fitness.h"
#include "solver/solver.h"

namespace {

constexpr double kMargin = 48.0;  // room for axis labels inside a panel

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string number(double value, const char* format = "%g") {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

void draw_title(Svg& svg, double width, std::string_view title) {
  svg_text(svg, width / 2, 18, title, 14, "middle");
}

// A logarithmic axis from 10^low to 10^high mapped onto [from, to].
struct LogAxis {
  int low, high;
  double from, to;
  // The value must be above zero. On an axis from 10^-3 to 10^2, 0.1 lies at t = (-1 + 3) / 5 =
  // 0.4 of the way. Passing from greater than to makes the axis run upwards, as SVG's y grows
  // downwards.
  double at(double value) const {
    const double t = (std::log10(value) - low) / (high - low);
    return from + t * (to - from);
  }
};

// Rounds the range outwards to powers of ten: 0.002 to 40 becomes low = -3 and high = 2.
LogAxis log_axis(double smallest, double largest, double from, double to) {
  int low = static_cast<int>(std::floor(std::log10(smallest)));
  int high = static_cast<int>(std::ceil(std::log10(largest)));
  // Equal ends, such as 1 and 1, would make LogAxis::at divide by zero, so the axis spans at least
  // one decade.
  if (high <= low) high = low + 1;
  return {low, high, from, to};
}

const char* kAxis = "#555555";
const char* kGrid = "#dddddd";

}  // namespace

std::vector<ArmPose> closed_form_poses(const ClosedForm& exact) {
  // The dashed flag does more than style the links: draw_arm_panel also draws these poses thinner,
  // and their tips as hollow circles in the inset.
  return {{exact.pose[0].theta1, exact.pose[0].theta2, "#888888", true},
          {exact.pose[1].theta1, exact.pose[1].theta2, "#888888", true}};
}

void draw_arm_panel(Svg& svg, double x, double y, double size, std::string_view title,
                    const std::vector<ArmPose>& poses, const Arm& arm, double stop) {
  svg_group_begin(svg, x, y);
  draw_title(svg, size, title);
  // World coordinates a tenth beyond the reach on both axes, y upwards.
  const double top = 28.0;
  const double side = size - top;
  const double reach_out = arm.link1 + arm.link2;
  const double reach_in = std::abs(arm.link1 - arm.link2);
  // The target's distance counts too, so a target beyond the arm's reach still falls inside the
  // panel.
  const double world = 1.1 * std::max(reach_out, std::hypot(arm.target_x, arm.target_y));
  // The square shows world units from -world to world. With both links 1 and the target within
  // reach, world is 2.2, and a side of 400 gives about 91 pixels to the unit.
  const double scale = side / (2 * world);
  const double cx = size / 2;
  const double cy = top + side / 2;
  auto px = [&](double wx) { return cx + wx * scale; };
  // World y points up and SVG y points down, hence the minus.
  auto py = [&](double wy) { return cy - wy * scale; };

  svg_circle(svg, cx, cy, reach_out * scale, {kAxis, 1.0, "#eef4fb"});
  // The white disc is painted over the tinted one, which leaves the ring of reachable points.
  // Links of equal length give it radius 0.
  svg_circle(svg, cx, cy, reach_in * scale, {kAxis, 1.0, "white"});
  svg_line(svg, px(-world), py(0), px(world), py(0), {kGrid, 1.0});
  svg_line(svg, px(0), py(-world), px(0), py(world), {kGrid, 1.0});
  svg_text(svg, px(reach_out) - 2, py(0) - 4, number(reach_out), 10, "end", kAxis);
  svg_text(svg, px(reach_in) + 2, py(0) - 4, number(reach_in), 10, "start", kAxis);

  for (const ArmPose& pose : poses) {
    // The elbow depends on theta1 alone; arm_tip gives the far end of the second link.
    const double ex = arm.link1 * std::cos(pose.theta1);
    const double ey = arm.link1 * std::sin(pose.theta1);
    const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
    const double tx = tip.x;
    const double ty = tip.y;
    const Style link{pose.color, pose.dashed ? 1.5 : 3.0, "none", pose.dashed ? "5 4" : ""};
    svg_polyline(svg, {{px(0), py(0)}, {px(ex), py(ey)}, {px(tx), py(ty)}}, link);
    svg_circle(svg, px(ex), py(ey), 3, {pose.color, 1.0, pose.color});
  }
  svg_circle(svg, px(0), py(0), 4, {"black", 1.0, "black"});
  const double target_x = arm.target_x, target_y = arm.target_y;
  svg_circle(svg, px(target_x), py(target_y), 5, {"#cc0000", 2.0, "none"});
  svg_text(svg, px(target_x) + 8, py(target_y) - 6,
           "target (" + number(target_x) + ", " + number(target_y) + ")", 11, "start", "#cc0000");

  // At this scale the poses coincide; an inset shows the tips around the
  // target, with the circle of the stopping distance.
  const double inset = 130.0;
  const double ix = 6.0;
  const double iy = size - inset - 6.0;
  // The inset's scale follows the stop distance, so the dashed circle has the same radius for any
  // positive stop: 65 / 1.6, about 41 pixels.
  const double half = 1.6 * stop;  // world units from the target to the inset's edge
  auto qx = [&](double wx) { return ix + inset / 2 + (wx - target_x) / half * inset / 2; };
  auto qy = [&](double wy) { return iy + inset / 2 - (wy - target_y) / half * inset / 2; };
  // Drawn after the poses, so its white fill hides any links that run through this corner.
  svg_rect(svg, ix, iy, inset, inset, {kAxis, 1.0, "white"});
  svg_circle(svg, qx(target_x), qy(target_y), stop / half * inset / 2,
             {"#cc0000", 1.0, "none", "4 3"});
  svg_line(svg, qx(target_x) - 5, qy(target_y), qx(target_x) + 5, qy(target_y), {"#cc0000", 1.5});
  svg_line(svg, qx(target_x), qy(target_y) - 5, qx(target_x), qy(target_y) + 5, {"#cc0000", 1.5});
  for (const ArmPose& pose : poses) {
    const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
    const double tx = tip.x;
    const double ty = tip.y;
    // Tips beyond the inset's edge are left out, since nothing here clips them. A dashed pose gets
    // a hollow circle of radius 4, so a filled dot of radius 3 at the same tip still shows within
    // it.
    if (std::abs(tx - target_x) < half && std::abs(ty - target_y) < half)
      svg_circle(svg, qx(tx), qy(ty), pose.dashed ? 4 : 3,
                 {pose.color, 1.0, pose.dashed ? "none" : pose.color, "", 0.8});
  }
  svg_text(svg, ix + 4, iy + 12, "tips near the target", 9, "start", kAxis);
  svg_group_end(svg);
}

void draw_fitness_panel(Svg& svg, double x, double y, double width, double height,
                        const std::vector<TraceRow>& rows, double stop) {
  svg_group_begin(svg, x, y);
  draw_title(svg, width, "fitness by generation (log scale)");
  const double left = kMargin + 12, right = width - 16, top = 30, bottom = height - kMargin;
  // Starting both ends at stop keeps the stop line within the axis, even when there are no rows.
  double smallest = stop, largest = stop;
  for (const TraceRow& row : rows) {
    smallest = std::min(smallest, static_cast<double>(row.best));
    largest = std::max(largest, static_cast<double>(row.worst));
  }
  // A best fitness of 0 has no logarithm, so the axis starts no lower than 1e-4 and the best curve
  // is raised to the same floor below. Bottom comes before top to make larger values stand higher.
  const LogAxis axis = log_axis(std::max(smallest, 1e-4), largest, bottom, top);
  // At least 1, because gx divides by it and a trace may hold generation 0 alone.
  const int last = rows.empty() ? 1 : std::max(rows.back().generation, 1);
  auto gx = [&](int generation) { return left + (right - left) * generation / last; };

  for (int power = axis.low; power <= axis.high; ++power) {
    const double gy = axis.at(std::pow(10.0, power));
    svg_line(svg, left, gy, right, gy, {kGrid, 1.0});
    svg_text(svg, left - 6, gy + 4, "1e" + std::to_string(power), 10, "end", kAxis);
  }
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, left, bottom + 16, "0", 10, "middle", kAxis);
  svg_text(svg, right, bottom + 16, std::to_string(last), 10, "end", kAxis);
  svg_text(svg, (left + right) / 2, bottom + 32, "generation", 11, "middle");

  // Long runs are drawn from every k-th generation and the last one.
  const std::size_t stride = std::max<std::size_t>(1, rows.size() / 3000);
  Points best, mean, worst;
  auto add = [&](const TraceRow& row) {
    best.push_back({gx(row.generation), axis.at(std::max(static_cast<double>(row.best), 1e-4))});
    mean.push_back({gx(row.generation), axis.at(row.mean)});
    worst.push_back({gx(row.generation), axis.at(static_cast<double>(row.worst))});
  };
  for (std::size_t i = 0; i < rows.size(); i += stride) add(rows[i]);
  // The last row is added only when the stride missed it. With 7000 rows and stride 2, 6999 % 2 is
  // 1, so it is added; with 10000 rows and stride 3, 9999 % 3 is 0 and the loop has already drawn
  // it.
  if (!rows.empty() && (rows.size() - 1) % stride != 0) add(rows.back());
  svg_polyline(svg, worst, {"#e8a0a0", 1.0});
  svg_polyline(svg, mean, {"#e69a28", 1.0});
  // The best curve comes last and thickest, so that it stays visible where the three meet.
  svg_polyline(svg, best, {"#1f5fbf", 2.0});
  const double stop_y = axis.at(stop);
  svg_line(svg, left, stop_y, right, stop_y, {"#cc0000", 1.0, "none", "4 3"});
  svg_text(svg, right - 4, stop_y - 4, "stop at " + number(stop), 10, "end", "#cc0000");
  svg_text(svg, left + 8, top + 14, "worst", 10, "start", "#c06060");
  svg_text(svg, left + 50, top + 14, "mean", 10, "start", "#e69a28");
  svg_text(svg, left + 90, top + 14, "best", 10, "start", "#1f5fbf");
  svg_group_end(svg);
}

void draw_histogram_panel(Svg& svg, double x, double y, double width, double height,
                          std::string_view title, std::string_view x_label,
                          const std::vector<double>& values) {
  // Counts like these have a long tail, so the bins are equal on a log scale:
  // four to a decade, from 1 (a value of 0 counts as 1) to the largest.
  svg_group_begin(svg, x, y);
  draw_title(svg, width, title);
  const double left = kMargin, right = width - 16, top = 30, bottom = height - kMargin;
  double largest = 1.0;
  for (const double value : values) largest = std::max(largest, value);
  // The slight stretch gives a largest value that is an exact power of ten a decade of its own.
  // For 1000 the axis ends at 10^4 and the value opens bin 12; without it the axis would end at
  // 10^3 and the value would be clamped into bin 11 with smaller ones.
  const LogAxis axis = log_axis(1.0, largest * 1.000001, left, right);
  const int per_decade = 4;
  const int bins = per_decade * (axis.high - axis.low);
  std::vector<int> counts(static_cast<std::size_t>(bins), 0);
  for (const double value : values) {
    // A value of 50 gives 1.699 * 4 = 6.8 and so bin 6, which runs from about 31.6 to 56.2.
    const double position = (std::log10(std::max(value, 1.0)) - axis.low) * per_decade;
    ++counts[static_cast<std::size_t>(std::clamp(static_cast<int>(position), 0, bins - 1))];
  }
  // At least 1, so that an empty list of values draws an empty frame instead of dividing by zero.
  // counts itself is never empty, as the axis spans at least one decade.
  const int tallest = std::max(1, *std::max_element(counts.begin(), counts.end()));
  const double bar = (right - left) / bins;
  for (int i = 0; i < bins; ++i) {
    const double h = (bottom - top) * counts[static_cast<std::size_t>(i)] / tallest;
    // The bar is narrowed by a pixel on each side to leave a gap between neighbours.
    if (h > 0)
      svg_rect(svg, left + i * bar + 1, bottom - h, bar - 2, h, {"#1f5fbf", 0.5, "#7fa6e0"});
  }
  for (int power = axis.low; power <= axis.high; ++power) {
    const double gx = axis.at(std::pow(10.0, power));
    svg_text(svg, gx, bottom + 16, "1e" + std::to_string(power), 10, "middle", kAxis);
  }
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, left - 6, top + 4, std::to_string(tallest), 10, "end", kAxis);
  svg_text(svg, left - 6, bottom, "0", 10, "end", kAxis);
  svg_text(svg, (left + right) / 2, bottom + 32, x_label, 11, "middle");
  svg_text(svg, 18, (top + bottom) / 2, "runs", 11, "middle");
  svg_group_end(svg);
}

void draw_strip_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view x_label,
                      const std::vector<Series>& series) {
  svg_group_begin(svg, x, y);
  draw_title(svg, width, title);
  const double left = 130, right = width - 16, top = 30, bottom = height - kMargin;
  // smallest starts huge so that the first value replaces it, while largest starts at 1, the floor
  // for plotted values.
  double smallest = 1e300, largest = 1.0;
  for (const Series& s : series)
    for (const double value : s.values) {
      smallest = std::min(smallest, std::max(value, 1.0));
      largest = std::max(largest, value);
    }
  // True only when no series holds a value; the axis then runs from 1 to 10.
  if (smallest > largest) smallest = 1.0;
  const LogAxis axis = log_axis(smallest, largest, left, right);
  for (int power = axis.low; power <= axis.high; ++power) {
    const double gx = axis.at(std::pow(10.0, power));
    svg_line(svg, gx, top, gx, bottom, {kGrid, 1.0});
    svg_text(svg, gx, bottom + 16, "1e" + std::to_string(power), 10, "middle", kAxis);
  }
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, (left + right) / 2, bottom + 32, x_label, 11, "middle");

  // Each series gets an equal band of the height; the guard avoids dividing by zero when there are
  // none.
  const double row = (bottom - top) / static_cast<double>(std::max<std::size_t>(series.size(), 1));
  for (std::size_t s = 0; s < series.size(); ++s) {
    const double middle = top + row * (static_cast<double>(s) + 0.5);
    svg_text(svg, left - 8, middle + 4, series[s].label, 11, "end");
    for (std::size_t i = 0; i < series[s].values.size(); ++i) {
      // A fixed spread of heights keeps equal values apart.
      const double jitter = (static_cast<double>((i * 37) % 21) / 20.0 - 0.5) * row * 0.6;
      svg_circle(svg, axis.at(std::max(series[s].values[i], 1.0)), middle + jitter, 2.5,
                 {"none", 0.0, series[s].color, "", 0.6});
    }
    const Summary summary = summarize(series[s].values);
    // Only the mark's position is raised to 1; the label prints the median as it is.
    const double mx = axis.at(std::max(summary.median.value, 1.0));
    svg_line(svg, mx, middle - row * 0.4, mx, middle + row * 0.4, {"black", 2.0});
    svg_text(svg, mx + 4, middle - row * 0.4 + 10, "median " + number(summary.median.value, "%.0f"),
             10);
  }
  svg_group_end(svg);
}

void draw_sweep_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view setting,
                      const std::vector<SweepRow>& rows) {
  svg_group_begin(svg, x, y);
  draw_title(svg, width, title);
  // The top margin is larger than in the other plots to fit the key between the title and the
  // frame.
  const double left = kMargin + 24, right = width - 16, top = 44, bottom = height - kMargin;
  double smallest = 1e300, largest = 1.0;
  for (const SweepRow& row : rows) {
    smallest = std::min(smallest, std::max(row.low.value, 1.0));
    largest = std::max(largest, row.high.value);
  }
  // Without rows, smallest is still 1e300, so the range is reset to start at 1.
  if (smallest > largest) smallest = 1.0;
  const LogAxis axis = log_axis(smallest, largest, bottom, top);
  for (int power = axis.low; power <= axis.high; ++power) {
    const double gy = axis.at(std::pow(10.0, power));
    svg_line(svg, left, gy, right, gy, {kGrid, 1.0});
    svg_text(svg, left - 6, gy + 4, number(std::pow(10.0, power), "%.0f"), 10, "end", kAxis);
  }
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, (left + right) / 2, bottom + 34, setting, 11, "middle");
  svg_text(svg, 16, (top + bottom) / 2, "evaluations", 11, "middle");
  svg_text(svg, right, top - 6, "dot: median; bar: quartiles; above: share unsolved", 10, "end",
           kAxis);
  // Rows are spaced evenly by their order, not by the value of the setting, and each is centred in
  // its slot: with four rows the first stands at an eighth of the width.
  const double step = (right - left) / static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SweepRow& row = rows[i];
    const double cx = left + step * (static_cast<double>(i) + 0.5);
    // low and high are pixel heights from here on, so high is the smaller number and high - 8 lies
    // above the bar.
    const double low = axis.at(std::max(row.low.value, 1.0));
    const double high = axis.at(std::max(row.high.value, 1.0));
    // A censored upper quartile makes the bar dashed, and a censored median makes the dot white
    // instead of red.
    svg_line(svg, cx, low, cx, high, {"#1f5fbf", 6.0, "none", row.high.censored ? "3 2" : ""});
    svg_circle(svg, cx, axis.at(std::max(row.median.value, 1.0)), 5,
               {"black", 1.0, row.median.censored ? "white" : "#cc0000"});
    svg_text(svg, cx, bottom + 16, row.label, 10, "middle");
    // The share is a fraction, so 0.25 prints as "25% unsolved"; a row with none unsolved gets no
    // label.
    if (row.unsolved > 0)
      svg_text(svg, cx, high - 8, number(100 * row.unsolved, "%.0f%% unsolved"), 9, "middle",
               "#cc0000");
  }
  svg_group_end(svg);
}
