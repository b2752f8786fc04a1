// The two views' other panels (the expected running time by target, the
// best so far by evaluations), the restart panel and the sweep's.
#include <algorithm>
#include <cmath>
#include <string>

#include "lab/pictures/internal/panel_parts.h"
#include "lab/pictures/panels.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

// Draws one or more series on two log axes. The legend is laid out first because its rows set how
// tall the plot can be, then the ranges are gathered, then the marks go down from back to front. A
// series flagged law is drawn as a bare line: no dots, no ranges and no sideways shift.
void draw_ladder_panel(Svg& svg, double x, double y, double width, double height,
                       std::string_view title, const LadderAxes& axes,
                       const std::vector<LadderSeries>& series, double stop,
                       const std::vector<std::string>& notes) {
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(svg, width, title);
  std::vector<LegendEntry> legend;
  for (const LadderSeries& one : series) legend.push_back({one.label, {one.color, one.dash}});
  if (stop > 0) legend.push_back({"the stop, " + general(stop), {kTarget, "5 3"}});
  // A note's shorter forms follow it after line ends: the longest that fits.
  for (const std::string& note : notes)
    legend.push_back({std::string(forms_of(note).front()), {nullptr, ""}});
  // The layout must come before the axes: each legend row takes 16 px off the bottom of the plot,
  // so three rows raise it by 48. The same layout is handed to draw_legend at the end, so the room
  // reserved and the rows drawn agree.
  const LegendLayout layout = lay_out_legend(legend, width, 0);
  const double left = kMargin + 16, right = width - 16, top = 30 + title_extra;
  const double bottom = height - kMargin - 16 * layout.rows;
  // Both axes over every positive value the points and their ranges take.
  double low_x = 1e300, high_x = 0, low_y = stop > 0 ? stop : 1e300, high_y = stop;
  for (const LadderSeries& one : series)
    for (const LadderPoint& point : one.points) {
      // A point without a finite y is left out here and again when drawing, so its x does not
      // stretch the axis either. Its series keeps its legend entry.
      if (!std::isfinite(point.y)) continue;
      low_x = std::min(low_x, point.x);
      high_x = std::max(high_x, point.x);
      // Only finite values above 0 can stand on a log axis. An infinite upper end or a fitness of
      // 0 therefore does not set the range and is moved to an edge by sy below.
      for (const double v : {point.y, point.low, point.high})
        if (std::isfinite(v) && v > 0) {
          low_y = std::min(low_y, v);
          high_y = std::max(high_y, v);
        }
    }
  // With no finite point at all, low_x is still 1e300 and high_x 0. Both become 1, so that
  // log_axis gets a usable range and the empty frame is still drawn.
  if (low_x > high_x) low_x = high_x = 1;
  if (low_y > high_y) low_y = high_y = 1;
  // A falling axis is the same axis with its pixel ends exchanged: low_x then lands at the right
  // edge and high_x at the left. Everything below goes through ax.at and needs no case of its own.
  const LogAxis ax =
      axes.falling_x ? log_axis(low_x, high_x, right, left) : log_axis(low_x, high_x, left, right);
  const LogAxis ay = log_axis(low_y, high_y, bottom, top);
  draw_log_ticks_x(svg, ax, top, bottom);
  draw_log_ticks_y(svg, ay, left, right);
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, (left + right) / 2, bottom + 34, axes.x, 12, "middle");
  svg_text_upright(svg, 14, (top + bottom) / 2, fitting(bottom - top, 12, {axes.y, axes.y_short}),
                   12);
  // A value off the axis (an infinite end, a fitness of 0) stands at its edge.
  const auto sy = [&](double v) {
    // The axis keeps its ends as powers of ten, hence the pow. With ay.low = 2 and ay.high = 5, a
    // value of 0 is drawn at 100 and an infinite one at 100000.
    return ay.at(std::clamp(v, std::pow(10.0, ay.low), std::pow(10.0, ay.high)));
  };
  if (stop > 0) {
    // The stop needs no clamping: low_y and high_y both start from it and only move outwards, so
    // it lies within the axis.
    svg_line(svg, left, ay.at(stop), right, ay.at(stop), {kTarget, 1.0, "none", "5 3"});
  }
  // Through few points a line would be read as measured between them:
  // those are drawn as points, their ranges as bars, each series a little
  // aside from the others so that no bar hides another.
  constexpr std::size_t kFewPoints = 6;
  const auto measured =
      std::count_if(series.begin(), series.end(), [](const LadderSeries& s) { return !s.law; });
  // Centres the shifts on the true x: three measured series stand at -5, 0 and 5 px, two at -2.5
  // and 2.5.
  double aside = -2.5 * static_cast<double>(measured - 1);
  for (const LadderSeries& one : series) {
    const bool few = !one.law && one.points.size() < kFewPoints;
    const double shift = few ? aside : 0;
    // Moves on for each measured series, even one with enough points to be drawn unshifted, so a
    // series' place depends only on its order among the measured ones.
    if (!one.law) aside += 5;
    Points line, upper, lower;
    for (const LadderPoint& point : one.points) {
      if (!std::isfinite(point.y)) continue;
      const double px = ax.at(point.x) + shift;
      line.push_back({px, sy(point.y)});
      // Written as a negated >= so that a NaN upper end is refused too. An infinite upper end
      // passes, and its range runs to the top edge.
      if (one.law || !std::isfinite(point.low) || !(point.high >= point.low)) continue;
      if (axes.bars || few) {
        svg_line(svg, px, sy(point.low), px, sy(point.high), {one.color, 1.0});
        svg_line(svg, px - 3, sy(point.low), px + 3, sy(point.low), {one.color, 1.0});
        svg_line(svg, px - 3, sy(point.high), px + 3, sy(point.high), {one.color, 1.0});
      } else {
        upper.push_back({px, sy(point.high)});
        lower.push_back({px, sy(point.low)});
      }
    }
    // Filled only when ranges are shaded rather than drawn as bars. One point has no area, so a
    // band needs two.
    if (upper.size() > 1) {
      Points outline = upper;
      // Out along the upper ends and back along the lower ones in reverse, so the outline closes
      // round the band instead of crossing itself.
      outline.insert(outline.end(), lower.rbegin(), lower.rend());
      svg_polyline(svg, outline, {"none", 0, one.color, "", 0.12});
    }
    if (!few) svg_polyline(svg, line, {one.color, one.law ? 1.5 : 2.0, "none", one.dash});
    // The points measured, each marked.
    if (!one.law)
      for (const auto& [px, py] : line) svg_circle(svg, px, py, 2.5, {one.color, 1.0, one.color});
  }
  draw_legend(svg, legend, layout, width, bottom, 0);
  svg_group_end(svg);
}

// Draws the expected cost against the cut-off c, both on log axes, with the bootstrap band behind
// and the least point marked. A value of without that is not finite means there is no such cost to
// show: its legend entry, its part in the range and its dashed line all fall away together.
void draw_restart_panel(Svg& svg, double x, double y, double width, double height,
                        const std::vector<RestartPoint>& curve,
                        const std::vector<RestartBandPoint>& band, double without,
                        std::string_view as_run_name) {
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(
      svg, width, "expected evaluations with a restart every c\nexpected cost, a restart every c");
  // What the lines and the dot are, below the plot, off the data.
  const RestartPoint best = best_restart(curve);
  std::vector<LegendEntry> legend;
  legend.push_back({"with a restart every c", {kSolvedEdge, ""}});
  if (std::isfinite(without)) {
    legend.push_back({std::string(as_run_name) + " " + grouped(without), {kAxis, "5 3"}});
  }
  if (std::isfinite(best.ert))
    legend.push_back(
        {"red dot: the least, " + grouped(best.ert) + " at c = " + grouped(best.cutoff),
         {nullptr, ""}});
  if (band.size() > 1)
    legend.push_back({"shaded: 95% band (bootstrap of the runs)", {nullptr, ""}});
  const LegendLayout layout = lay_out_legend(legend, width, 0);
  const double left = kMargin + 16, right = width - 16, top = 30 + title_extra;
  const double bottom = height - kMargin - 16 * layout.rows;
  double low_c = 1e300, high_c = 1, low_e = std::isfinite(without) ? without : 1e300, high_e = 1;
  for (const RestartPoint& point : curve) {
    low_c = std::min(low_c, point.cutoff);
    high_c = std::max(high_c, point.cutoff);
    low_e = std::min(low_e, point.ert);
    // An infinite cost counts as 1e12 here, so it cannot make the axis endless. The minimum above
    // needs no such cap, as infinity never lowers it.
    high_e = std::max(high_e, std::min(point.ert, 1e12));
  }
  // The cost without restarts is taken uncapped because its line is drawn unclamped and has to lie
  // inside the axis.
  if (std::isfinite(without)) high_e = std::max(high_e, without);
  if (low_c > high_c) low_c = 1;
  // Reached when no finite cost lowered low_e from 1e300. A curve of infinite costs alone then
  // gets an axis from 1 to 1e12, an empty one from 1 to 1.
  if (low_e > high_e) low_e = 1;
  const LogAxis cx = log_axis(low_c, high_c, left, right);
  const LogAxis ey = log_axis(low_e, high_e, bottom, top);
  draw_log_ticks_x(svg, cx, top, bottom);
  draw_log_ticks_y(svg, ey, left, right);
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, (left + right) / 2, bottom + 34, "cut-off c in evaluations (log)", 12, "middle");
  svg_text_upright(
      svg, 14, (top + bottom) / 2,
      fitting(bottom - top, 12,
              {"expected evaluations to a solution (log)", "expected evaluations (log)"}),
      12);
  if (band.size() > 1) {
    // The band took no part in the range above, so its ends may lie off the axis; they are held at
    // its edge.
    const auto at = [&](double e) {
      return ey.at(std::clamp(e, std::pow(10.0, ey.low), std::pow(10.0, ey.high)));
    };
    Points outline;
    for (const RestartBandPoint& point : band)
      outline.push_back({cx.at(point.cutoff), at(point.high)});
    for (auto it = band.rbegin(); it != band.rend(); ++it)
      outline.push_back({cx.at(it->cutoff), at(it->low)});
    // Drawn before the curve and the dot, so that both stand on top of the shading.
    svg_polyline(svg, outline, {"none", 0, kSolvedEdge, "", 0.15});
  }
  Points line;
  // Cut-offs with an infinite cost are skipped, and the line joins the finite neighbours on either
  // side.
  for (const RestartPoint& point : curve)
    if (std::isfinite(point.ert)) line.push_back({cx.at(point.cutoff), ey.at(point.ert)});
  svg_polyline(svg, line, {kSolvedEdge, 1.5});
  if (std::isfinite(without))
    svg_line(svg, left, ey.at(without), right, ey.at(without), {kAxis, 1.0, "none", "5 3"});
  if (std::isfinite(best.ert))
    svg_circle(svg, cx.at(best.cutoff), ey.at(best.ert), 5, {"black", 1.0, kTarget});
  draw_legend(svg, legend, layout, width, bottom, 0);
  svg_group_end(svg);
}

// Draws one bar from low to high and one median dot for each row, on a log scale of evaluations.
// The rows may come in any order: the labels and the spacing are worked out from sorted positions,
// while the marks are drawn row by row.
void draw_sweep_panel(Svg& svg, double x, double y, double width, double height,
                      std::string_view title, std::string_view setting,
                      const std::vector<SweepRow>& rows) {
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(svg, width, title);
  // What the marks are, below the plot, in full at every size.
  const bool past_budget =
      std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) { return row.high.censored; });
  const bool unsolved =
      std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) { return row.unsolved > 0; });
  std::vector<LegendEntry> legend = {{std::string("dot: median; bar: quartiles") +
                                          (past_budget ? " (dashed: past the budget)" : "") +
                                          "; open dot: unsolved" +
                                          (unsolved ? "; red: the share unsolved" : ""),
                                      {nullptr, ""}}};
  const LegendLayout layout = lay_out_legend(legend, width, 0);
  const double left = kMargin + 16, right = width - 24, top = 30 + title_extra;
  const double bottom = height - kMargin - 16 * layout.rows;
  double smallest = 1e300, largest = 1.0;
  bool numeric = !rows.empty();
  double low_x = 1e300, high_x = -1e300;
  for (const SweepRow& row : rows) {
    // Values under 1 count as 1, here and where the marks are drawn, since a log axis has no place
    // for 0.
    smallest = std::min(smallest, std::max(row.low.value, 1.0));
    largest = std::max(largest, row.high.value);
    // A single row without a finite position makes the whole axis evenly spaced; the two kinds of
    // placing are not mixed.
    numeric = numeric && std::isfinite(row.position);
    low_x = std::min(low_x, row.position);
    high_x = std::max(high_x, row.position);
  }
  // Without rows smallest is still 1e300, and the axis falls back to start at 1.
  if (smallest > largest) smallest = 1.0;
  // Room above the highest bar for its unsolved share.
  const LogAxis axis = log_axis(smallest, 2 * largest, bottom, top);
  draw_log_ticks_y(svg, axis, left, right);
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  // Numeric values where they stand: on a log axis when they span a factor
  // of four, else a linear one; others evenly spaced.
  const bool log_x = numeric && low_x > 0 && high_x >= 4 * low_x;
  const double inset = 30;
  auto position = [&](std::size_t i) {
    const double step = (right - left) / static_cast<double>(std::max<std::size_t>(rows.size(), 1));
    // Evenly spaced rows stand in the middle of equal steps: three rows over 300 px at 50, 150 and
    // 250. Equal ends, as with a single row, go this way too, for the division below would be by
    // zero.
    if (!numeric || high_x == low_x) return left + step * (static_cast<double>(i) + 0.5);
    // The share of the way from the lowest to the highest value. For 1, 2 and 8 the axis is log
    // and 2 stands a third of the way; for 1, 2 and 3 it is linear and 2 stands halfway.
    const double t = log_x ? (std::log(rows[i].position) - std::log(low_x)) /
                                 (std::log(high_x) - std::log(low_x))
                           : (rows[i].position - low_x) / (high_x - low_x);
    return left + inset + t * (right - left - 2 * inset);
  };
  svg_text(svg, (left + right) / 2, bottom + 34, std::string(setting) + (log_x ? " (log)" : ""), 12,
           "middle");
  svg_text_upright(svg, 14, (top + bottom) / 2, "fitness evaluations (log)", 12);

  // Every value has its tick; where values crowd, their labels are
  // thinned: the first and last stay, and each other stands only clear of
  // the labels kept beside it.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return position(a) < position(b); });
  std::vector<bool> labelled(rows.size(), false);
  constexpr double kLabelGap = 4;
  const auto half = [&](std::size_t i) { return text_width(rows[i].label, 11) / 2; };
  // Takes a as the label to the left. With centres at 100 and 140 and widths of 30 and 40, b
  // starts at 120 and a ends at 115, which leaves more than the gap of 4; with b at 138 it would
  // not.
  const auto clear = [&](std::size_t a, std::size_t b) {
    return position(b) - half(b) >= position(a) + half(a) + kLabelGap;
  };
  if (!order.empty()) {
    labelled[order.front()] = labelled[order.back()] = true;
    std::size_t kept = order.front();
    // Goes from left to right, testing each label against the last one kept and against the final
    // one, whose place is already taken.
    for (std::size_t k = 1; k + 1 < order.size(); ++k)
      if (clear(kept, order[k]) && clear(order[k], order.back())) {
        labelled[order[k]] = true;
        kept = order[k];
      }
  }
  // The unsolved shares in words where the values stand far enough apart,
  // else their numbers alone.
  double spacing = right - left;
  std::vector<double> xs;
  for (std::size_t i = 0; i < rows.size(); ++i) xs.push_back(position(i));
  std::sort(xs.begin(), xs.end());
  // The narrowest gap between neighbours; a single row keeps the whole plot width. Sorting first
  // makes adjacent entries the only pairs to compare.
  for (std::size_t i = 1; i < xs.size(); ++i) spacing = std::min(spacing, xs[i] - xs[i - 1]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SweepRow& row = rows[i];
    const double cx = position(i);
    const double low = axis.at(std::max(row.low.value, 1.0));
    const double high = axis.at(std::max(row.high.value, 1.0));
    svg_line(svg, cx, low, cx, high, {kSolvedEdge, 6.0, "none", row.high.censored ? "3 2" : ""});
    svg_circle(svg, cx, axis.at(std::max(row.median.value, 1.0)), 5,
               {"black", 1.0, row.median.censored ? "white" : kTarget});
    svg_line(svg, cx, bottom, cx, bottom + 4, {kAxis, 1.0});
    if (labelled[i]) svg_text(svg, cx, bottom + 16, row.label, 11, "middle");
    // The width allowed is the same for each row, taken from the narrowest gap less 4 px, so that
    // neighbouring texts stay apart.
    if (row.unsolved > 0)
      svg_text(svg, cx, high - 8,
               fitting(spacing - 4, 11,
                       {percent(row.unsolved, row.runs) + "% unsolved",
                        percent(row.unsolved, row.runs) + "%"}),
               11, "middle", kTarget);
  }
  draw_legend(svg, legend, layout, width, bottom, 0);
  svg_group_end(svg);
}

}  // namespace ga_ik::lab
