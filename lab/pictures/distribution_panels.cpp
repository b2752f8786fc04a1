// The panels of run lengths' distributions: the histogram and the ECDF of
// runs solved (or of (run, target) pairs reached) with random search's law.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "lab/pictures/internal/panel_parts.h"
#include "lab/pictures/panels.h"
#include "lab/statistics/statistics.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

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

std::size_t Curve::total() const {
  if (counts.empty()) return evaluations.size();
  std::size_t sum = 0;
  for (const std::size_t c : counts) sum += c;
  return sum;
}

std::size_t Curve::solved_total() const {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < solved.size(); ++i) sum += solved[i] ? count(i) : 0;
  return sum;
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
  // The solved values in order, each with how many runs it stands for.
  std::vector<std::pair<double, std::size_t>> solved;
  for (std::size_t i = 0; i < curve.evaluations.size(); ++i)
    if (curve.solved[i]) solved.push_back({std::max(curve.evaluations[i], 1.0), curve.count(i)});
  std::sort(solved.begin(), solved.end());
  const std::size_t runs = curve.total();
  const double total = static_cast<double>(std::max<std::size_t>(runs, 1));
  const double end = curve.budget > 0 ? view.axis.at(curve.budget) : view.axis.to;
  Points steps = {{view.axis.from, 0.0}};
  // Steps closer than half a pixel are one step, which keeps the file of
  // thousands of runs small; so are the runs of one entry. Shares first,
  // turned into y below.
  std::size_t below = 0;
  for (const auto& [value, count] : solved) {
    const double sx = view.axis.at(value);
    below += count;
    const double after = static_cast<double>(below) / total;
    if (steps.size() > 1 && sx - steps.back().first < 0.5) {
      steps.back().second = after;
      continue;
    }
    steps.push_back({sx, steps.back().second});
    steps.push_back({sx, after});
  }
  steps.push_back({end, static_cast<double>(below) / total});
  const double band = dkw_half_width(runs);
  Points outline, line;
  for (const auto& [sx, share] : steps)
    outline.push_back({sx, view.sy(std::min(1.0, share + band))});
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    outline.push_back({it->first, view.sy(std::max(0.0, it->second - band))});
  for (const auto& [sx, share] : steps) line.push_back({sx, view.sy(share)});
  if (curve.band) svg_polyline(svg, outline, {"none", 0, curve.color, "", 0.08});
  svg_polyline(svg, line, {curve.color, 2.0, "none", curve.dash});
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
    const std::size_t solved = curve.solved_total(), runs = curve.total();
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

}  // namespace ga_ik::lab
