#include "lab/pictures/panels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "fitness/fitness.h"
#include "lab/base/text.h"
#include "lab/pictures/internal/ticks.h"
#include "lab/statistics/statistics.h"

namespace ga_ik::lab {

namespace {

constexpr double kMargin = 48.0;  // room for axis labels inside a panel

const char* const kAxis = "#555555";
const char* const kGrid = "#dddddd";
const char* const kTarget = "#cc0000";
const char* const kSolvedEdge = "#0072b2";  // Okabe and Ito's blue
const char* const kSolvedFill = "#8fc3e6";

// How wide a text is drawn: an average sans-serif character is some 0.58
// of its size wide.
double text_width(std::string_view text, double size) {
  std::size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
  return 0.58 * size * static_cast<double>(characters);
}

// The first of the texts that fits in room pixels at the size, else the
// last: a narrow panel says the same in fewer words.
std::string_view fitting(double room, double size, std::span<const std::string_view> texts) {
  for (const std::string_view text : texts)
    if (text_width(text, size) <= room) return text;
  return texts.back();
}
std::string_view fitting(double room, double size, std::initializer_list<std::string_view> texts) {
  return fitting(room, size, std::span<const std::string_view>(texts.begin(), texts.size()));
}

// The forms of a title or a note, the longest first, then the shorter ones
// it gives after line ends.
std::vector<std::string_view> forms_of(std::string_view text) {
  std::vector<std::string_view> forms;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    forms.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return forms;
    at = end + 1;
  }
}

// A panel's title at 14 px. A title may give shorter forms after line
// ends, each tried in turn; where none fits, the whole title on two lines
// (the extra height returned, for the plot to start below it) where the
// panel may take them, else smaller, down to 11 px.
constexpr double kTitleLine = 16;
double draw_title(Svg& svg, double width, std::string_view title, bool may_wrap = true) {
  const std::vector<std::string_view> forms = forms_of(title);
  // Centred, clear of the letter's room on both sides; else centred in what
  // the letter leaves on its right.
  const double inset = svg.title_inset;
  const std::pair<double, double> places[] = {{width - 8 - 2 * inset, width / 2},
                                              {width - 8 - inset, (width + inset) / 2}};
  for (const auto& [room, centre] : places)
    for (const std::string_view form : forms)
      if (text_width(form, 14) <= room) {
        svg_text(svg, centre, 18, form, 14, "middle");
        return 0;
      }
  // A form on two lines at its size, rather than one line smaller.
  const auto& [room, centre] = places[0];
  for (const std::string_view form : forms)
    for (std::size_t cut = form.rfind(' '); may_wrap && cut != std::string_view::npos && cut > 0;
         cut = form.rfind(' ', cut - 1)) {
      const std::string_view head = form.substr(0, cut), tail = form.substr(cut + 1);
      if (text_width(tail, 14) > room) break;
      if (text_width(head, 14) > room) continue;
      svg_text(svg, centre, 18, head, 14, "middle");
      svg_text(svg, centre, 34, tail, 14, "middle");
      return kTitleLine;
    }
  for (const double size : {13.0, 12.0, 11.0})
    for (const std::string_view form : forms)
      if (text_width(form, size) <= room) {
        svg_text(svg, centre, 18, form, size, "middle");
        return 0;
      }
  svg_text(svg, (width + inset) / 2, 18, forms.back(), 11, "middle");
  return 0;
}

// A logarithmic axis from 10^low to 10^high mapped onto [from, to].
struct LogAxis {
  double low, high;
  double from, to;
  double at(double value) const {
    const double t = (std::log10(value) - low) / (high - low);
    return from + t * (to - from);
  }
};

// Finite powers at most 40 decades apart whatever the values, so that every
// loop over the ticks ends.
LogAxis log_axis(double smallest, double largest, double from, double to) {
  const double low_power = std::floor(std::log10(smallest));
  const double high_power = std::ceil(std::log10(largest));
  const double low = std::isfinite(low_power) ? std::clamp(low_power, -300.0, 300.0) : 0.0;
  const double high =
      std::isfinite(high_power) ? std::clamp(high_power, low + 1, low + 40) : low + 1;
  return {low, high, from, to};
}

// Grid lines and labels at the powers of ten of a horizontal log axis.
void draw_log_ticks_x(Svg& svg, const LogAxis& axis, double top, double bottom) {
  for (double power = std::ceil(axis.low); power <= axis.high; ++power) {
    const double gx = axis.at(std::pow(10.0, power));
    svg_line(svg, gx, top, gx, bottom, {kGrid, 1.0});
    svg_text(svg, gx, bottom + 16, internal::tick_label(std::pow(10.0, power)), 11, "middle",
             kAxis);
  }
}

// The same for a vertical log axis.
void draw_log_ticks_y(Svg& svg, const LogAxis& axis, double left, double right) {
  for (double power = std::ceil(axis.low); power <= axis.high; ++power) {
    const double gy = axis.at(std::pow(10.0, power));
    svg_line(svg, left, gy, right, gy, {kGrid, 1.0});
    svg_text(svg, left - 6, gy + 4, internal::tick_label(std::pow(10.0, power)), 11, "end", kAxis);
  }
}

// A step of 1, 2 or 5 times a power of ten that splits [0, largest] into at
// most five parts.
double nice_step(double largest) {
  double step = 1.0;
  if (!std::isfinite(largest) || largest > 1e300) return largest > 0 ? 1e300 : 1.0;
  while (largest / step > 5) {
    for (const double factor : {2.0, 2.5, 2.0}) {
      step *= factor;
      if (largest / step <= 5) break;
    }
  }
  return step;
}

}  // namespace

namespace internal {

std::string tick_label(double value) {
  if (value >= 1e6) return general(value / 1e6) + "M";
  if (value >= 1e3) return general(value / 1e3) + "k";
  return general(value);
}

}  // namespace internal

std::vector<ArmPose> closed_form_poses(const ClosedForm& exact) {
  return {{exact.pose[0].theta1, exact.pose[0].theta2, "#f0a000", true},
          {exact.pose[1].theta1, exact.pose[1].theta2, "#f0a000", true}};
}

namespace {

// The ring's square: world coordinates a tenth beyond the reach on both
// axes, y upwards, on a square of side pixels whose top is at top.
struct RingView {
  double cx, cy, scale;
  double px(double wx) const { return cx + wx * scale; }
  double py(double wy) const { return cy - wy * scale; }
};

void draw_ring(Svg& svg, const RingView& view, const Arm& arm, double world) {
  const double reach_out = arm.link1 + arm.link2;
  const double reach_in = std::abs(arm.link1 - arm.link2);
  svg_circle(svg, view.cx, view.cy, reach_out * view.scale, {kAxis, 1.0, "#eef4fb"});
  svg_circle(svg, view.cx, view.cy, reach_in * view.scale, {kAxis, 1.0, "white"});
  svg_line(svg, view.px(-world), view.py(0), view.px(world), view.py(0), {kGrid, 1.0});
  svg_line(svg, view.px(0), view.py(-world), view.px(0), view.py(world), {kGrid, 1.0});
}

// Found poses first, faint when there are many; exact ones over them.
void draw_poses(Svg& svg, const RingView& view, const std::vector<ArmPose>& poses, const Arm& arm) {
  std::size_t found = 0;
  for (const ArmPose& pose : poses) found += pose.dashed ? 0 : 1;
  const double faint = found > 5 ? 0.35 : 1.0;
  for (const bool dashed : {false, true}) {
    for (const ArmPose& pose : poses) {
      if (pose.dashed != dashed) continue;
      const double ex = arm.link1 * std::cos(pose.theta1);
      const double ey = arm.link1 * std::sin(pose.theta1);
      const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
      const Style link{pose.color, dashed ? 2.0 : 3.0, "none", dashed ? "6 4" : "",
                       dashed ? 1.0 : faint};
      svg_polyline(
          svg,
          {{view.px(0), view.py(0)}, {view.px(ex), view.py(ey)}, {view.px(tip.x), view.py(tip.y)}},
          link);
      svg_circle(svg, view.px(ex), view.py(ey), dashed ? 2 : 3, {pose.color, 1.0, pose.color});
    }
  }
  svg_circle(svg, view.px(0), view.py(0), 4, {"black", 1.0, "black"});
  const double tx = view.px(arm.target_x), ty = view.py(arm.target_y);
  svg_circle(svg, tx, ty, 5, {kTarget, 2.0, "none"});
  // The target's label goes beside it where it crosses the fewest links.
  const std::string label = "target (" + general(arm.target_x) + ", " + general(arm.target_y) + ")";
  const double w = 6.2 * static_cast<double>(label.size()), h = 11;
  struct Place {
    double x, y;
    const char* anchor;
    double left;
  };
  const Place places[] = {{tx + 8, ty - 6, "start", tx + 8},
                          {tx + 8, ty + 16, "start", tx + 8},
                          {tx - 8, ty - 6, "end", tx - 8 - w},
                          {tx - 8, ty + 16, "end", tx - 8 - w}};
  const auto crossings = [&](const Place& place) {
    int crossed = 0;
    for (const ArmPose& pose : poses) {
      const Point elbow{arm.link1 * std::cos(pose.theta1), arm.link1 * std::sin(pose.theta1)};
      const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
      const Point joints[] = {{0, 0}, elbow, tip};
      for (int k = 0; k < 2; ++k)
        for (int step = 0; step <= 40; ++step) {
          const double t = step / 40.0;
          const double x = view.px(joints[k].x + t * (joints[k + 1].x - joints[k].x));
          const double y = view.py(joints[k].y + t * (joints[k + 1].y - joints[k].y));
          if (x >= place.left && x <= place.left + w && y >= place.y - h && y <= place.y + 3) {
            ++crossed;
            break;
          }
        }
    }
    return crossed;
  };
  // A place that leaves the ring's square counts as crossing every link.
  const auto cost = [&](const Place& place) {
    const bool inside = place.left >= 2 && place.left + w <= 2 * view.cx - 2;
    return crossings(place) + (inside ? 0 : 1000);
  };
  const Place* best = &places[0];
  int fewest = cost(*best);
  for (const Place& place : places) {
    if (fewest == 0) break;
    const int crossed = cost(place);
    if (crossed < fewest) {
      best = &place;
      fewest = crossed;
    }
  }
  svg_text(svg, best->x, best->y, label, 11, best->anchor, kTarget);
}

// The inset's square: side pixels at (ix, iy) around the target, half
// world units from the target to its edge.
struct InsetView {
  double ix, iy, side, tx, ty, half;
  double qx(double wx) const { return ix + side / 2 + (wx - tx) / half * side / 2; }
  double qy(double wy) const { return iy + side / 2 - (wy - ty) / half * side / 2; }
  bool inside(double wx, double wy) const {
    return std::abs(wx - tx) < half && std::abs(wy - ty) < half;
  }
};

// Equal tips of the found poses, each one dot, its area growing with the
// count.
struct Dot {
  double x, y, r;
  int count;
  const char* color;
};
std::vector<Dot> tip_dots(const InsetView& view, const std::vector<ArmPose>& poses,
                          const Arm& arm) {
  std::map<std::pair<long long, long long>, std::pair<int, const ArmPose*>> tips;
  for (const ArmPose& pose : poses) {
    if (pose.dashed) continue;
    const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
    auto& entry = tips[{std::llround(tip.x * 1e9), std::llround(tip.y * 1e9)}];
    ++entry.first;
    entry.second = &pose;
  }
  std::vector<Dot> dots;
  for (const auto& [where, entry] : tips) {
    const double tx = static_cast<double>(where.first) / 1e9;
    const double ty = static_cast<double>(where.second) / 1e9;
    if (view.inside(tx, ty))
      dots.push_back({view.qx(tx), view.qy(ty), std::min(8.0, 2.0 + std::sqrt(entry.first)),
                      entry.first, entry.second->color});
  }
  return dots;
}

// Whether a label's box covers no dot, no label placed before it, not the
// target's cross, and stays inside the inset.
struct Box {
  double left, top, width, height;
};

bool overlap(const Box& a, const Box& b) {
  return a.left < b.left + b.width && a.left + a.width > b.left && a.top < b.top + b.height &&
         a.top + a.height > b.top;
}

// dots: the dots a label must not cover (none: any dot may be covered).
bool clear_box(const InsetView& view, const std::vector<Dot>& dots, const std::vector<Box>& placed,
               double left, double top, double width, double height) {
  const Box box{left, top, width, height};
  if (std::any_of(placed.begin(), placed.end(),
                  [&](const Box& other) { return overlap(box, other); }))
    return false;
  if (left < view.ix + 1 || top < view.iy + 1 || left + width > view.ix + view.side - 1 ||
      top + height > view.iy + view.side - 1)
    return false;
  const double cx = view.qx(view.tx), cy = view.qy(view.ty);
  if (left < cx + 7 && left + width > cx - 7 && top < cy + 7 && top + height > cy - 7) return false;
  for (const Dot& other : dots) {
    const double nx = std::clamp(other.x, left, left + width);
    const double ny = std::clamp(other.y, top, top + height);
    if (std::hypot(nx - other.x, ny - other.y) < other.r + 0.5) return false;
  }
  return true;
}

// A count goes right of its dot, or left, above or below, or at a
// diagonal, or a little farther out, wherever its box is clear; in a crowd
// where none is, where it covers only dots, never another count.
void draw_counts(Svg& svg, const InsetView& view, const std::vector<Dot>& dots) {
  std::vector<Box> placed;
  for (const Dot& dot : dots) {
    if (dot.count < 2) continue;
    const std::string label = std::to_string(dot.count);
    const double w = 6.5 * static_cast<double>(label.size()), h = 11;
    std::vector<std::pair<double, double>> places;
    for (const double gap : {2.0, 9.0}) {
      const double d = dot.r + gap;
      places.insert(places.end(), {{dot.x + d, dot.y - h / 2},
                                   {dot.x - d - w, dot.y - h / 2},
                                   {dot.x - w / 2, dot.y - d - h},
                                   {dot.x - w / 2, dot.y + d},
                                   {dot.x + d * 0.7, dot.y - d * 0.7 - h},
                                   {dot.x - d * 0.7 - w, dot.y - d * 0.7 - h},
                                   {dot.x + d * 0.7, dot.y + d * 0.7},
                                   {dot.x - d * 0.7 - w, dot.y + d * 0.7}});
    }
    const auto find = [&](const std::vector<Dot>& avoided) -> const std::pair<double, double>* {
      for (const auto& place : places)
        if (clear_box(view, avoided, placed, place.first, place.second, w, h)) return &place;
      return nullptr;
    };
    const std::pair<double, double>* at = find(dots);
    if (!at) at = find({});
    if (!at) continue;  // no room left in the inset at all
    placed.push_back({at->first, at->second, w, h});
    svg_text(svg, at->first, at->second + h - 2, label, 11, "start", kAxis);
  }
}

// At the ring's scale the poses coincide; an inset of side pixels at (ix,
// iy) shows the tips around the target, with the circle of the stop
// distance.
void draw_tip_inset(Svg& svg, double ix, double iy, double side, const std::vector<ArmPose>& poses,
                    const Arm& arm, double stop) {
  const InsetView view{ix, iy, side, arm.target_x, arm.target_y, 1.6 * stop};
  const double cx = view.qx(view.tx), cy = view.qy(view.ty);
  svg_text(svg, ix, iy - 4, "tips near the target", 11, "start", kAxis);
  svg_rect(svg, ix, iy, side, side, {kAxis, 1.0, "white"});
  svg_circle(svg, cx, cy, stop / view.half * side / 2, {kTarget, 1.0, "none", "4 3"});
  const std::vector<Dot> dots = tip_dots(view, poses, arm);
  for (const Dot& dot : dots)
    svg_circle(svg, dot.x, dot.y, dot.r, {"white", 0.5, dot.color, "", 0.85});
  draw_counts(svg, view, dots);
  for (const ArmPose& pose : poses) {
    const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
    if (pose.dashed && view.inside(tip.x, tip.y))
      svg_circle(svg, view.qx(tip.x), view.qy(tip.y), 4, {pose.color, 1.0, "none"});
  }
  // The target's cross over every tip, so that a dot on the target leaves
  // it seen.
  svg_line(svg, cx - 5, cy, cx + 5, cy, {kTarget, 1.5});
  svg_line(svg, cx, cy - 5, cx, cy + 5, {kTarget, 1.5});
  // A scale bar as long as the stop distance.
  const double bar = stop / view.half * side / 2;
  svg_line(svg, ix + 8, iy + side - 8, ix + 8 + bar, iy + side - 8, {"black", 1.5});
  svg_text(svg, ix + 8 + bar / 2, iy + side - 12, general(stop), 11, "middle");
}

}  // namespace

void draw_arm_panel(Svg& svg, double x, double y, std::string_view title,
                    const std::vector<ArmPose>& poses, const Arm& arm, double stop,
                    const std::vector<std::string>& notes, double width, double height) {
  svg_group_begin(svg, x, y);
  const double top = 28.0;
  const bool beside = width >= 600;
  // The ring's square; the inset's, and where it stands.
  const double side = beside ? std::min(400.0, height - top - 12) : width - 20;
  // Beside the ring the inset leaves room below it for the legend's lines.
  const double legend_height = 22 + 14.0 * static_cast<double>(notes.size() + 2);
  const double inset =
      beside ? std::min({196.0, width - side - 24, height - top - 12 - legend_height}) : 150.0;
  const double ix = beside ? side + 12.0 : 10.0;
  const double iy = beside ? top + 12.0 : top + side + 12.0;
  draw_title(svg, side, title, /*may_wrap=*/false);
  const double reach_out = arm.link1 + arm.link2;
  const double world = 1.1 * std::max(reach_out, std::hypot(arm.target_x, arm.target_y));
  const RingView view{side / 2, top + side / 2, side / (2 * world)};
  draw_ring(svg, view, arm, world);
  draw_poses(svg, view, poses, arm);
  draw_tip_inset(svg, ix, iy, inset, poses, arm, stop);

  std::vector<std::string> legend = {"ring: the tip reaches " +
                                         general(std::abs(arm.link1 - arm.link2)) + " to " +
                                         general(reach_out),
                                     "dashed red: stop distance " + general(stop)};
  legend.insert(legend.end(), notes.begin(), notes.end());
  double ly = iy + inset + 22;
  for (const std::string& line : legend) {
    svg_text(svg, ix, ly, line, 11, "start", "#333333");
    ly += 14;
  }
  svg_group_end(svg);
}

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

namespace {

double largest_solved(const std::vector<Observation>& sample) {
  double largest = 1.0;
  for (const Observation& o : sample)
    if (!o.censored) largest = std::max(largest, o.value);
  return largest;
}

// The solved values counted in bins, per_decade to a decade of the axis.
std::vector<std::size_t> log_bins(const std::vector<Observation>& sample, const LogAxis& axis,
                                  int per_decade) {
  const int bins = per_decade * static_cast<int>(axis.high - axis.low);
  std::vector<std::size_t> counts(static_cast<std::size_t>(bins), 0);
  for (const Observation& o : sample) {
    if (o.censored) continue;
    const double position = (std::log10(std::max(o.value, 1.0)) - axis.low) * per_decade;
    ++counts[static_cast<std::size_t>(std::clamp(static_cast<int>(position), 0, bins - 1))];
  }
  return counts;
}

}  // namespace

void draw_histogram_panel(Svg& svg, double x, double y, double width, double height,
                          std::string_view title, std::string_view x_label,
                          const std::vector<Observation>& sample) {
  // Counts like these have a long tail, so the bins are equal on a log scale:
  // four to a decade, from 1 (a value of 0 counts as 1) to the largest. The
  // unsolved runs, which have no length, get a bar of their own.
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(svg, width, title);
  std::size_t unsolved = 0, stuck = 0;
  double budget = 0;  // where the unsolved runs were cut off; 0: every one stuck
  for (const Observation& o : sample) {
    unsolved += o.censored ? 1 : 0;
    stuck += o.never ? 1 : 0;
    if (o.censored && !o.never) budget = std::max(budget, o.value);
  }
  // The unsolved runs' bar stands at their budget, marked as in the other
  // panels: right of it no run is solved, so the bar fits there when the
  // axis leaves room; else the axis makes room beside its end.
  const double left = kMargin, top = 30 + title_extra, bottom = height - kMargin, bar_width = 36;
  const double reach = std::max(largest_solved(sample), budget) * 1.000001;
  double extra = 0, right = width - 16;
  LogAxis axis = log_axis(1.0, reach, left, right);
  if (unsolved > 0 && (budget == 0 || right - axis.at(budget) < bar_width + 14)) {
    extra = bar_width + 20;
    right -= extra;
    axis = log_axis(1.0, reach, left, right);
  }
  const int per_decade = 4;
  const int bins = per_decade * static_cast<int>(axis.high - axis.low);
  const std::vector<std::size_t> counts = log_bins(sample, axis, per_decade);
  // The unsolved bar's two lines of label stay inside the frame.
  const auto labelled = static_cast<std::size_t>(std::ceil(1.15 * static_cast<double>(unsolved)));
  // And room above the tallest bar for the median's label.
  const std::size_t highest = *std::max_element(counts.begin(), counts.end());
  const auto headroom = static_cast<std::size_t>(std::ceil(1.12 * static_cast<double>(highest)));
  const std::size_t tallest = std::max<std::size_t>({1, labelled, headroom});
  const double step = nice_step(static_cast<double>(tallest));
  const double ceiling = step * std::ceil(static_cast<double>(tallest) / step);
  auto hy = [&](double count) { return bottom - (bottom - top) * count / ceiling; };
  for (double c = 0; c <= ceiling; c += step) {
    svg_line(svg, left, hy(c), right + extra, hy(c), {kGrid, 1.0});
    svg_text(svg, left - 6, hy(c) + 4, general(c), 11, "end", kAxis);
  }
  const double bx = unsolved > 0 && budget > 0 ? axis.at(std::max(budget, 1.0)) : right;
  const double bar = (right - left) / bins;
  for (int i = 0; i < bins; ++i) {
    const double count = static_cast<double>(counts[static_cast<std::size_t>(i)]);
    // A bin that reaches past the budget holds only the runs up to it.
    const double from = left + i * bar + 1, to = std::min(left + (i + 1) * bar - 1, bx - 1);
    if (count > 0 && to > from)
      svg_rect(svg, from, hy(count), to - from, bottom - hy(count),
               {kSolvedEdge, 0.5, kSolvedFill});
  }
  for (double power = axis.low; power <= axis.high; ++power)
    svg_text(svg, axis.at(std::pow(10.0, power)), bottom + 16,
             internal::tick_label(std::pow(10.0, power)), 11, "middle", kAxis);
  svg_rect(svg, left, top, right - left + extra, bottom - top, {kAxis, 1.0});
  if (unsolved > 0) {
    // Runs cut off by the budget stand at it; runs that stuck, where no two
    // parents could be drawn, ended wherever they were, and are said so.
    if (budget > 0) svg_line(svg, bx, top, bx, bottom, {kAxis, 1.5, "none", "6 3"});
    const double ux = extra > 0 ? right + 10 : bx + 10, count = static_cast<double>(unsolved);
    svg_rect(svg, ux, hy(count), bar_width, bottom - hy(count), {kTarget, 0.5, "#f4b6b6"});
    svg_text(svg, ux + bar_width / 2, hy(count) - 18, stuck == unsolved ? "stuck" : "unsolved", 11,
             "middle", kTarget);
    svg_text(svg, ux + bar_width / 2, hy(count) - 5, whole(unsolved), 11, "middle", kTarget);
    if (budget > 0)
      svg_text_upright(svg, bx - 6, (top + bottom) / 2 + 40, "budget " + grouped(budget), 11);
    if (stuck > 0 && stuck < unsolved)
      svg_text(svg, ux + bar_width / 2, hy(count) + 14, whole(stuck) + " stuck", 11, "middle",
               kTarget);
  }
  if (stuck == sample.size() && !sample.empty()) {
    svg_text(svg, (left + right) / 2, top + 14, "no median: every run stuck", 11, "middle",
             kTarget);
  } else if (!sample.empty()) {
    const Statistic median = summarize(sample).median;
    // A median the unsolved runs hide is only known to be past the budget.
    const double mx = median.censored ? bx : axis.at(std::max(median.value, 1.0));
    svg_line(svg, mx, top, mx, bottom, {kTarget, 1.5, "none", "4 3"});
    svg_text(svg, mx + (median.censored ? -4 : 4), top + 14,
             "median " + std::string(median.censored ? "> " : "") + fixed(median.value, 1), 11,
             median.censored ? "end" : "start", kTarget);
  }
  svg_text(svg, (left + right) / 2, bottom + 34, std::string(x_label) + " (log)", 12, "middle");
  svg_text_upright(svg, 12, (top + bottom) / 2, "runs", 12);
  svg_group_end(svg);
}

namespace {

// The plot area of a run-length distribution: n on a log axis, the share
// of runs from 0 at the bottom to 1 at the top.
struct EcdfView {
  LogAxis axis;
  double top, bottom;
  double sy(double share) const { return bottom - (bottom - top) * share; }
};

// The law of random search were its pairs uniform, each evaluation
// succeeding with chance p, dashed up to the budget, and its expectation
// 1 / p marked.
void draw_random_law(Svg& svg, const EcdfView& view, const std::vector<double>& chances,
                     double budget) {
  const LogAxis& axis = view.axis;
  Points law;
  const double edge = budget > 0 ? budget : std::pow(10.0, axis.high);
  for (int i = 0; i <= 200; ++i) {
    const double n = std::min(edge, std::pow(10.0, axis.low + (axis.high - axis.low) * i / 200.0));
    double share = 0.0;
    for (const double p : chances) share += -std::expm1(n * std::log1p(-p));
    law.push_back({axis.at(n), view.sy(share / static_cast<double>(chances.size()))});
    if (n >= edge) break;
  }
  svg_polyline(svg, law, {kLawColour, 1.5, "none", "5 3"});
  // One chance's expectation is marked.
  if (chances.size() != 1) return;
  const double p = chances.front();
  if (1.0 / p > edge) return;  // past the budget: no run gets there
  const double ex = axis.at(1.0 / p);
  svg_line(svg, ex, view.top, ex, view.bottom, {kLawColour, 1.0, "none", "2 3"});
}

// Where random search's law marks its expectation, 1 / p: for one chance,
// within the budget (none: 0).
double law_expectation(const EcdfLaw& law, double budget) {
  if (law.chances.size() != 1) return 0;
  const double expected = 1.0 / law.chances.front();
  return budget > 0 && expected > budget ? 0 : expected;
}

// One search's step curve with its 95% DKW band, ending at its budget.
void draw_ecdf_curve(Svg& svg, const EcdfView& view, const Curve& curve) {
  std::vector<double> solved;
  for (std::size_t i = 0; i < curve.evaluations.size(); ++i)
    if (curve.solved[i]) solved.push_back(std::max(curve.evaluations[i], 1.0));
  std::sort(solved.begin(), solved.end());
  const double total = static_cast<double>(std::max<std::size_t>(curve.evaluations.size(), 1));
  const double end = curve.budget > 0 ? view.axis.at(curve.budget) : view.axis.to;
  Points steps = {{view.axis.from, 0.0}};
  // Steps closer than half a pixel are one step, which keeps the file of
  // thousands of runs small. Shares first, turned into y below.
  for (std::size_t i = 0; i < solved.size(); ++i) {
    const double sx = view.axis.at(solved[i]);
    const double after = static_cast<double>(i + 1) / total;
    if (steps.size() > 1 && sx - steps.back().first < 0.5) {
      steps.back().second = after;
      continue;
    }
    steps.push_back({sx, steps.back().second});
    steps.push_back({sx, after});
  }
  steps.push_back({end, static_cast<double>(solved.size()) / total});
  const double band = dkw_half_width(curve.evaluations.size());
  Points outline, line;
  for (const auto& [sx, share] : steps)
    outline.push_back({sx, view.sy(std::min(1.0, share + band))});
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    outline.push_back({it->first, view.sy(std::max(0.0, it->second - band))});
  for (const auto& [sx, share] : steps) line.push_back({sx, view.sy(share)});
  if (curve.band) svg_polyline(svg, outline, {"none", 0, curve.color, "", 0.08});
  svg_polyline(svg, line, {curve.color, 2.0, "none", curve.dash});
}

}  // namespace

namespace {

// A legend's line: its text, and the colour and dashes of its sample line
// (no line when the colour is nullptr); continued: the rest of the entry
// above, which did not fit on its line.
struct LegendEntry {
  std::string text;
  std::pair<const char*, const char*> style;
  bool continued = false;
};

// A legend below a plot, off the data: the entries with a sample line two
// a line when the widest fits in half the panel, else one; a note (an entry
// without one) on a line of its own; an entry too long for the panel
// wrapped at its blanks onto lines of its own, every word kept.
struct LegendLayout {
  std::vector<std::pair<double, double>> cells;  // each entry's line and column
  double rows;
};
LegendLayout lay_out_legend(std::vector<LegendEntry>& legend, double width, double note_indent) {
  constexpr double kSample = 30;  // the sample line and the gap after it
  double widest = 0;
  for (const LegendEntry& entry : legend)
    if (entry.style.first) widest = std::max(widest, text_width(entry.text, 11) + kSample);
  const bool two = widest <= (width - 16) / 2;
  const double room = width - 16 - kSample;
  std::vector<LegendEntry> lines;
  for (const LegendEntry& entry : legend) {
    // A note's lines start where it does; an entry's under its text.
    const bool sampled = entry.style.first != nullptr;
    const double fits = sampled ? room : width - 16 - note_indent;
    std::string rest = entry.text;
    bool first = true;
    while (text_width(rest, 11) > fits) {
      std::size_t cut = std::string::npos;
      for (std::size_t at = rest.find(' ');
           at != std::string::npos && text_width(rest.substr(0, at), 11) <= fits;
           at = rest.find(' ', at + 1))
        cut = at;
      if (cut == std::string::npos) break;
      lines.push_back(
          {rest.substr(0, cut), first ? entry.style : LegendEntry{}.style, sampled && !first});
      rest.erase(0, cut + 1);
      first = false;
    }
    lines.push_back({rest, first ? entry.style : LegendEntry{}.style, sampled && !first});
  }
  legend = std::move(lines);
  LegendLayout layout{{}, 0};
  double row = 0, column = 0;
  for (const LegendEntry& entry : legend) {
    const bool paired = two && entry.style.first;
    if (column > 0 && !paired) {  // a note or a long entry starts a line
      ++row;
      column = 0;
    }
    layout.cells.push_back({row, column});
    if (paired && column == 0) {
      column = 1;
    } else {
      ++row;
      column = 0;
    }
  }
  layout.rows = row + (column > 0 ? 1 : 0);
  return layout;
}

// The entries from below the plot's bottom, a sample line before each that
// has one; a note without one starts note_indent to the right, the rest of
// an entry under its text.
void draw_legend(Svg& svg, const std::vector<LegendEntry>& legend, const LegendLayout& layout,
                 double width, double bottom, double note_indent) {
  const double column = (width - 16) / 2;
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const auto& [label, style, continued] = legend[i];
    const auto [row, side] = layout.cells[i];
    const double lx = 8 + column * side;
    const double ly = bottom + 54 + 16 * row;
    if (style.first)
      svg_line(svg, lx, ly - 4, lx + 24, ly - 4, {style.first, 2.0, "none", style.second});
    svg_text(svg, lx + (style.first || continued ? 30 : note_indent), ly, label, 11);
  }
}

// The budgets the curves end at, each once, from the least (a sweep of a
// budget has one a value; other searches share theirs, the least).
std::vector<double> budgets_of(const std::vector<Curve>& curves) {
  std::vector<double> budgets;
  for (const Curve& curve : curves)
    if (curve.budget > 0) budgets.push_back(curve.budget);
  std::sort(budgets.begin(), budgets.end());
  budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());
  return budgets;
}

// What the plot marks, said below it rather than written on the curves:
// each curve's count and, at a budget, its share left undone (from the
// counts, as the sweep's medians panel gives it, so that a share on the
// edge of a percent rounds alike in both); the budget; the law and its
// expectation.
std::vector<LegendEntry> ecdf_legend(const std::vector<Curve>& curves, const EcdfLaw& law,
                                     const EcdfWords& words, double width) {
  const std::vector<double> budgets = budgets_of(curves);
  const double budget = budgets.empty() ? 0 : budgets.back();
  std::vector<LegendEntry> legend;
  for (const Curve& curve : curves) {
    const auto solved =
        static_cast<std::size_t>(std::count(curve.solved.begin(), curve.solved.end(), true));
    const std::size_t runs = curve.evaluations.size();
    const std::string counted =
        curve.label + ": " + whole(solved) + " of " + whole(runs) + " " + std::string(words.done);
    // The share too where it fits on the entry's line: the counts say it.
    const std::string shared =
        counted + ", " + percent(runs - solved, runs) + "% " + std::string(words.undone);
    // Stuck runs, and a curve no run lifts off the axis, which would
    // otherwise seem missing.
    const std::string why = (curve.stuck > 0 ? ", " + whole(curve.stuck) + " stuck" : "") +
                            std::string(solved == 0 && runs > 0 ? "; its line lies on 0%" : "");
    const bool fits = text_width(shared + why, 11) + 30 <= width - 16;
    legend.push_back({(curve.budget > 0 && solved < runs && fits ? shared : counted) + why,
                      {curve.color, curve.dash}});
  }
  if (budgets.size() == 1) legend.push_back({"the budget, " + grouped(budget), {kAxis, "6 3"}});
  if (budgets.size() > 1) {
    std::string said = "the budgets, ";
    for (std::size_t k = 0; k < budgets.size(); ++k)
      said += (k == 0 ? "" : k + 1 == budgets.size() ? " and " : ", ") + grouped(budgets[k]);
    legend.push_back({said, {kAxis, "6 3"}});
  }
  if (law.chances.size() == 1)
    legend.push_back({"uniform-pairs law 1 - (1 - p)^n", {kLawColour, "5 3"}});
  else if (!law.chances.empty())
    legend.push_back({"uniform-pairs law, over the targets", {kLawColour, "5 3"}});
  if (const double expected = law_expectation(law, budget); expected > 0)
    legend.push_back({"random search expects " + grouped(expected), {kLawColour, "2 3"}});
  if (!law.text.empty()) legend.push_back({law.text, {nullptr, ""}});
  const bool banded =
      std::any_of(curves.begin(), curves.end(), [](const Curve& c) { return c.band; });
  if (banded) legend.push_back({"shaded: 95% bands (DKW)", {nullptr, ""}});
  return legend;
}

// The evaluation axis: from the smallest to the largest value, and, with
// random search's law and no budget, to three times its expectation; under
// a budget, to twice the largest budget.
LogAxis ecdf_axis(const std::vector<Curve>& curves, const std::vector<double>& chances,
                  double budget, double left, double right) {
  const double p = chances.empty() ? 0.0 : *std::min_element(chances.begin(), chances.end());
  double smallest = 1e300, largest = 1.0;
  for (const Curve& curve : curves)
    for (const double value : curve.evaluations) {
      smallest = std::min(smallest, std::max(value, 1.0));
      largest = std::max(largest, value);
    }
  if (p > 0 && budget == 0) largest = std::max(largest, 3.0 / p);
  // Room past the budget, so that the curves are seen to end at it.
  if (budget > 0) largest = std::max(largest, 2 * budget);
  if (smallest > largest) smallest = 1.0;
  return log_axis(smallest, largest, left, right);
}

}  // namespace

void draw_ecdf_panel(Svg& svg, double x, double y, double width, double height,
                     std::string_view title, const std::vector<Curve>& curves, const EcdfLaw& law,
                     const EcdfWords& words) {
  svg_group_begin(svg, x, y);
  const double title_extra = draw_title(svg, width, title);
  // The legend goes below the axis, off the data: two entries a line when
  // they fit, else one.
  const std::vector<double> budgets = budgets_of(curves);
  const double budget = budgets.empty() ? 0 : budgets.back();
  std::vector<LegendEntry> legend = ecdf_legend(curves, law, words, width);
  const LegendLayout layout = lay_out_legend(legend, width, 30);
  const double left = kMargin + 8, right = width - 16, top = 30 + title_extra;
  const double bottom = height - kMargin - 16 * layout.rows;
  const EcdfView view{ecdf_axis(curves, law.chances, budget, left, right), top, bottom};
  draw_log_ticks_x(svg, view.axis, top, bottom);
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double share = quarter / 4.0;
    svg_line(svg, left, view.sy(share), right, view.sy(share), {kGrid, 1.0});
    svg_text(svg, left - 6, view.sy(share) + 4, general(100 * share) + "%", 11, "end", kAxis);
  }
  svg_rect(svg, left, top, right - left, bottom - top, {kAxis, 1.0});
  svg_text(svg, (left + right) / 2, bottom + 34, "fitness evaluations (log)", 12, "middle");
  svg_text_upright(svg, 12, (top + bottom) / 2,
                   fitting(bottom - top, 12, {words.y, words.y_short, words.y_shortest}), 12);
  for (const double each : budgets) {
    const double bx = view.axis.at(each);
    svg_line(svg, bx, top, bx, bottom, {kAxis, 1.5, "none", "6 3"});
  }
  if (!law.chances.empty()) draw_random_law(svg, view, law.chances, budget);
  // The curves of longer budgets first: on the same seeds a shorter one
  // runs along them up to its budget, and is drawn over them there.
  std::vector<const Curve*> order;
  for (const Curve& curve : curves) order.push_back(&curve);
  std::stable_sort(order.begin(), order.end(),
                   [](const Curve* a, const Curve* b) { return a->budget > b->budget; });
  for (const Curve* curve : order) draw_ecdf_curve(svg, view, *curve);
  draw_legend(svg, legend, layout, width, bottom, 30);
  svg_group_end(svg);
}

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
  const LegendLayout layout = lay_out_legend(legend, width, 0);
  const double left = kMargin + 16, right = width - 16, top = 30 + title_extra;
  const double bottom = height - kMargin - 16 * layout.rows;
  // Both axes over every positive value the points and their ranges take.
  double low_x = 1e300, high_x = 0, low_y = stop > 0 ? stop : 1e300, high_y = stop;
  for (const LadderSeries& one : series)
    for (const LadderPoint& point : one.points) {
      if (!std::isfinite(point.y)) continue;
      low_x = std::min(low_x, point.x);
      high_x = std::max(high_x, point.x);
      for (const double v : {point.y, point.low, point.high})
        if (std::isfinite(v) && v > 0) {
          low_y = std::min(low_y, v);
          high_y = std::max(high_y, v);
        }
    }
  if (low_x > high_x) low_x = high_x = 1;
  if (low_y > high_y) low_y = high_y = 1;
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
    return ay.at(std::clamp(v, std::pow(10.0, ay.low), std::pow(10.0, ay.high)));
  };
  if (stop > 0) {
    svg_line(svg, left, ay.at(stop), right, ay.at(stop), {kTarget, 1.0, "none", "5 3"});
  }
  // Through few points a line would be read as measured between them:
  // those are drawn as points, their ranges as bars, each series a little
  // aside from the others so that no bar hides another.
  constexpr std::size_t kFewPoints = 6;
  const auto measured =
      std::count_if(series.begin(), series.end(), [](const LadderSeries& s) { return !s.law; });
  double aside = -2.5 * static_cast<double>(measured - 1);
  for (const LadderSeries& one : series) {
    const bool few = !one.law && one.points.size() < kFewPoints;
    const double shift = few ? aside : 0;
    if (!one.law) aside += 5;
    Points line, upper, lower;
    for (const LadderPoint& point : one.points) {
      if (!std::isfinite(point.y)) continue;
      const double px = ax.at(point.x) + shift;
      line.push_back({px, sy(point.y)});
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
    if (upper.size() > 1) {
      Points outline = upper;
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
    high_e = std::max(high_e, std::min(point.ert, 1e12));
  }
  if (std::isfinite(without)) high_e = std::max(high_e, without);
  if (low_c > high_c) low_c = 1;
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
    const auto at = [&](double e) {
      return ey.at(std::clamp(e, std::pow(10.0, ey.low), std::pow(10.0, ey.high)));
    };
    Points outline;
    for (const RestartBandPoint& point : band)
      outline.push_back({cx.at(point.cutoff), at(point.high)});
    for (auto it = band.rbegin(); it != band.rend(); ++it)
      outline.push_back({cx.at(it->cutoff), at(it->low)});
    svg_polyline(svg, outline, {"none", 0, kSolvedEdge, "", 0.15});
  }
  Points line;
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
    smallest = std::min(smallest, std::max(row.low.value, 1.0));
    largest = std::max(largest, row.high.value);
    numeric = numeric && std::isfinite(row.position);
    low_x = std::min(low_x, row.position);
    high_x = std::max(high_x, row.position);
  }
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
    if (!numeric || high_x == low_x) return left + step * (static_cast<double>(i) + 0.5);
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
  const auto clear = [&](std::size_t a, std::size_t b) {
    return position(b) - half(b) >= position(a) + half(a) + kLabelGap;
  };
  if (!order.empty()) {
    labelled[order.front()] = labelled[order.back()] = true;
    std::size_t kept = order.front();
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
