// The arm's panel: the reachable ring, the poses, the target and the inset
// of the tips near it.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "fitness/fitness.h"
#include "lab/pictures/internal/panel_parts.h"
#include "lab/pictures/panels.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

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
  const double w = text_width(label, 11), h = 11;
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

}  // namespace ga_ik::lab
