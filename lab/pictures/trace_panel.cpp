// The trace's panel: best, mean and worst fitness by generation, in memory
// that does not grow with the run.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "lab/pictures/internal/panel_parts.h"
#include "lab/pictures/panels.h"
#include "lab/statistics/statistics.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// The generation axis of a trace: linear for short runs; a long run spends
// most of its generations waiting for one lucky child, so from 100 on a log
// axis of generation + 1 gives the first ones room.
struct GenerationAxis {
  int last;
  bool logarithmic;
  double left, right;
  LogAxis log;
  double at(int generation) const {
    if (last == 0) return (left + right) / 2;  // one generation, in the middle
    if (logarithmic) return log.at(generation + 1.0);
    return left + (right - left) * generation / std::max(last, 1);
  }
};

GenerationAxis generation_axis(int last, double left, double right) {
  return {last, last >= 100, left, right,
          LogAxis{0.0, std::log10(static_cast<double>(last) + 1) + 0.02, left, right}};
}

void draw_generation_ticks(Svg& svg, const GenerationAxis& axis, double top, double bottom) {
  const double middle = (axis.left + axis.right) / 2;
  if (axis.logarithmic) {
    draw_log_ticks_x(svg, axis.log, top, bottom);
    svg_text(svg, middle, bottom + 32, "generation + 1 (log)", 11, "middle");
    return;
  }
  const double step = nice_step(std::max(axis.last, 1));
  for (double g = 0; g <= axis.last; g += step) {
    const double gx = axis.at(static_cast<int>(g));
    svg_line(svg, gx, top, gx, bottom, {kGrid, 1.0});
    svg_text(svg, gx, bottom + 16, internal::tick_label(g), 11, "middle", kAxis);
  }
  svg_text(svg, middle, bottom + 32, "generation", 11, "middle");
}

// The bin of a generation: its own below kExactGenerations, then a
// thousandth of a decade of generation + 1.
int bin_key(int generation) {
  if (generation < kExactGenerations) return generation;
  return kExactGenerations +
         static_cast<int>((std::log10(generation + 1.0) - std::log10(kExactGenerations + 1.0)) *
                          1000.0);
}

// The pixel columns of a trace: for each, the range and average of the
// mean and worst of the generations it holds.
struct Column {
  int count = 0;
  double mean_sum = 0, mean_min = HUGE_VAL, mean_max = -HUGE_VAL;
  double worst_sum = 0, worst_min = HUGE_VAL, worst_max = -HUGE_VAL;
};

void add_bin(Column& column, const FitnessBin& bin) {
  column.count += bin.count;
  column.mean_sum += bin.mean_sum;
  column.worst_sum += bin.worst_sum;
  column.mean_min = std::min(column.mean_min, bin.mean_min);
  column.mean_max = std::max(column.mean_max, bin.mean_max);
  column.worst_min = std::min(column.worst_min, bin.worst_min);
  column.worst_max = std::max(column.worst_max, bin.worst_max);
}

// A band from low to high along the columns, as one closed polygon.
template <class Low, class High>
Points band(const std::vector<std::pair<double, const Column*>>& columns, Low low, High high) {
  Points outline;
  for (const auto& [x, column] : columns) outline.push_back({x, low(*column)});
  for (auto it = columns.rbegin(); it != columns.rend(); ++it)
    outline.push_back({it->first, high(*it->second)});
  return outline;
}

template <class FitnessY>
void draw_fitness_curves(Svg& svg, const TraceSummary& trace, const GenerationAxis& axis,
                         FitnessY fy) {
  const std::size_t count = static_cast<std::size_t>(axis.right - axis.left) + 1;
  std::vector<Column> columns(count);
  for (const FitnessBin& bin : trace.bins)
    add_bin(columns[std::min(count - 1, static_cast<std::size_t>(axis.at(bin.first) - axis.left))],
            bin);
  std::vector<std::pair<double, const Column*>> drawn;
  for (std::size_t c = 0; c < count; ++c)
    if (columns[c].count > 0) drawn.push_back({axis.left + static_cast<double>(c), &columns[c]});
  const Style band_style{"none", 0, "#e8a0a0", "", 0.35};
  svg_polyline(svg,
               band(
                   drawn, [&](const Column& c) { return fy(c.worst_min); },
                   [&](const Column& c) { return fy(c.worst_max); }),
               band_style);
  svg_polyline(svg,
               band(
                   drawn, [&](const Column& c) { return fy(c.mean_min); },
                   [&](const Column& c) { return fy(c.mean_max); }),
               {"none", 0, "#f2c27a", "", 0.45});
  Points mean, worst, best;
  for (const auto& [x, column] : drawn) {
    mean.push_back({x, fy(column->mean_sum / column->count)});
    worst.push_back({x, fy(column->worst_sum / column->count)});
  }
  // The best as the steps it takes; within a bin wider than one generation
  // (finer than a pixel) from its first value to its last.
  for (std::size_t i = 0; i < trace.bins.size(); ++i) {
    const FitnessBin& bin = trace.bins[i];
    const bool changed = i > 0 && bin.best_first != trace.bins[i - 1].best_last;
    const double x = axis.at(bin.first);
    if (changed) best.push_back({x, fy(static_cast<double>(trace.bins[i - 1].best_last))});
    if (i == 0 || changed || bin.best_last != bin.best_first)
      best.push_back({x, fy(static_cast<double>(bin.best_first))});
    if (bin.best_last != bin.best_first || i + 1 == trace.bins.size())
      best.push_back({axis.at(bin.last), fy(static_cast<double>(bin.best_last))});
  }
  svg_polyline(svg, worst, {"#c06060", 1.0});
  svg_polyline(svg, mean, {"#e69a28", 1.0});
  svg_polyline(svg, best, {"#1f5fbf", 2.0});
}

}  // namespace

void add_generation(TraceSummary& summary, const TraceRow& row) {
  const double mean = row.mean, worst = static_cast<double>(row.worst);
  if (!summary.bins.empty() && bin_key(summary.bins.back().first) == bin_key(row.generation)) {
    FitnessBin& bin = summary.bins.back();
    bin.last = row.generation;
    ++bin.count;
    bin.best_last = row.best;
    bin.best_min = std::min(bin.best_min, row.best);
    bin.best_max = std::max(bin.best_max, row.best);
    bin.mean_sum += mean;
    bin.mean_min = std::min(bin.mean_min, mean);
    bin.mean_max = std::max(bin.mean_max, mean);
    bin.worst_sum += worst;
    bin.worst_min = std::min(bin.worst_min, worst);
    bin.worst_max = std::max(bin.worst_max, worst);
    return;
  }
  summary.bins.push_back({row.generation, row.generation, 1, row.best, row.best, row.best, row.best,
                          mean, mean, mean, worst, worst, worst});
}

void draw_fitness_panel(Svg& svg, double x, double y, double width, double height,
                        const TraceSummary& trace, double stop, TraceMarks marks) {
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(svg, width, "fitness by generation");
  const double left = kMargin + 16, right = width - 16, top = 30 + title_extra,
               bottom = height - kMargin;
  double smallest = stop, largest = stop;
  for (const FitnessBin& bin : trace.bins) {
    smallest = std::min(smallest, static_cast<double>(bin.best_min));
    largest = std::max(largest, bin.worst_max);
  }
  const LogAxis axis = log_axis(std::max(smallest, 1e-4), largest, bottom, top);
  auto fy = [&](double fitness) { return axis.at(std::max(fitness, 1e-4)); };
  draw_log_ticks_y(svg, axis, left, right);
  svg_text_upright(svg, 14, (top + bottom) / 2, "fitness: distance to the target (log)", 11);
  const int last = trace.bins.empty() ? 0 : trace.bins.back().last;
  // The bands' note beside the curves' names where it fits, else a line
  // of its own; the fresh starts' note on the line after.
  const std::string_view bands = "bands: the range within each pixel column; lines: its average";
  const bool bands_beside = text_width(bands, 11) <= right - left - 134;
  const double notes_y = top + (bands_beside ? 28 : 42);
  const GenerationAxis generations = generation_axis(last, left, right - 14);
  draw_generation_ticks(svg, generations, top, bottom);
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});

  const double stop_y = fy(stop);
  svg_line(svg, left, stop_y, right, stop_y, {kTarget, 1.0, "none", "4 3"});
  // At the left, where a run's curves are still high above it.
  svg_text(svg, left + 8, stop_y + 14, "stop at " + general(stop), 11, "start", kTarget);
  if (marks.restart > 0 && last > marks.restart) {
    // A fresh start follows every restart-th generation the run went on from.
    const int fresh = (last - 1) / marks.restart;
    constexpr int kMostMarks = 25;
    if (fresh <= kMostMarks)
      for (int g = marks.restart; g < last; g += marks.restart)
        svg_line(svg, generations.at(g), top, generations.at(g), bottom,
                 {kAxis, 1.0, "none", "2 3"});
    const std::string starts = whole(static_cast<unsigned>(fresh)) +
                               (fresh == 1 ? " fresh start" : " fresh starts") + ", one every " +
                               whole(static_cast<unsigned>(marks.restart));
    const std::string marked = (fresh <= kMostMarks ? "dotted lines: " : "") + starts;
    svg_text(svg, left + 8, notes_y,
             fitting(right - left - 16, 11, {marked + " generations", marked, starts}), 11, "start",
             kAxis);
  }
  svg_text(svg, left + 8, top + 14, "worst", 11, "start", "#c06060");
  svg_text(svg, left + 50, top + 14, "mean", 11, "start", "#e69a28");
  svg_text(svg, left + 90, top + 14, "best", 11, "start", "#1f5fbf");

  if (trace.bins.size() == 1 && trace.bins.front().count == 1) {
    // Solved in its first population: one generation, three points.
    const FitnessBin& bin = trace.bins.front();
    const double mx = generations.at(0);
    svg_circle(svg, mx, fy(bin.worst_sum), 4, {"none", 0, "#e8a0a0"});
    svg_circle(svg, mx, fy(bin.mean_sum), 4, {"none", 0, "#e69a28"});
    svg_circle(svg, mx, fy(static_cast<double>(bin.best_first)), 5, {"none", 0, "#1f5fbf"});
    svg_text(svg, mx, bottom - 12, "solved in its first population (generation 0)", 11, "middle");
  } else {
    draw_fitness_curves(svg, trace, generations, fy);
    // Bands only where a pixel column holds several generations.
    const bool banded = std::any_of(trace.bins.begin(), trace.bins.end(),
                                    [](const FitnessBin& bin) { return bin.count > 1; });
    if (banded && bands_beside)
      svg_text(svg, left + 130, top + 14, bands, 11, "start", kAxis);
    else if (banded)
      svg_text(svg, left + 8, top + 28,
               fitting(right - left - 16, 11,
                       {bands, "bands: range per pixel column; lines: mean",
                        "bands: range; lines: mean"}),
               11, "start", kAxis);
    if (marks.solved || last > 0) {
      // The run's end, marked as it ended: a solved one in the best's blue,
      // one that did not solve open and grey, as the other panels draw
      // unsolved runs.
      const double ex = generations.at(last);
      const double ey = fy(static_cast<double>(trace.bins.back().best_last));
      const char* const colour = marks.solved ? "#1f5fbf" : kAxis;
      svg_circle(svg, ex, ey, 4, {colour, 1.5, "white"});
      // Clear of the stop's label at the left.
      const double room = ex - 8 - (left + 16 + text_width("stop at " + general(stop), 11));
      const std::string ended = std::string(marks.solved ? "solved" : "unsolved") + " at ",
                        at = whole(static_cast<unsigned>(last)), full = ended + "generation " + at,
                        brief = ended + at;
      svg_text(svg, ex - 8, std::min(ey + 16, bottom - 6), fitting(room, 11, {full, brief}), 11,
               "end", colour);
    }
  }
  svg_group_end(svg);
}

}  // namespace ga_ik::lab
