#include "lab/pictures/panels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "lab/pictures/figures.h"
#include "lab/pictures/internal/ticks.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// The points of the first polyline drawn in the given colour.
Points polyline_of(const std::string& body, const std::string& color) {
  const std::size_t stroke = body.find("stroke=\"" + color + "\"");
  const std::size_t start = body.rfind("<polyline points=\"", stroke);
  Points points;
  if (stroke == std::string::npos || start == std::string::npos) return points;
  const std::string list = body.substr(start + 18, body.find('"', start + 18) - start - 18);
  const std::regex pair("([-0-9.]+),([-0-9.]+)");
  for (std::sregex_iterator it(list.begin(), list.end(), pair), end; it != end; ++it)
    points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return points;
}

// The y of the first text element that says exactly text.
double text_y(const std::string& body, const std::string& text) {
  const std::size_t at = body.find(">" + text + "</text>");
  const std::size_t y = body.rfind(" y=\"", at);
  return at == std::string::npos || y == std::string::npos ? -1 : std::stod(body.substr(y + 4));
}

TEST(FitnessPanel, LowerFitnessIsDrawnLower) {
  // Three generations: the best falls from 1 to 0.01, the worst stays at 10.
  const std::vector<TraceRow> rows = {{0, 10, 1.0f, 10.0f, 5.0, 3.0, 0.5f, 1.5f},
                                      {1, 20, 0.1f, 10.0f, 4.0, 3.0, 0.5f, 1.5f},
                                      {2, 30, 0.01f, 10.0f, 3.0, 3.0, 0.5f, 1.5f}};
  TraceSummary trace;
  for (const TraceRow& row : rows) add_generation(trace, row);
  Svg svg{600, 480, ""};
  draw_fitness_panel(svg, 0, 0, 500, 480, trace, 0.05);
  const Points best = polyline_of(svg.body, "#1f5fbf");
  const Points worst = polyline_of(svg.body, "#c06060");
  ASSERT_GE(best.size(), 2u);
  ASSERT_FALSE(worst.empty());
  // Screen y grows downwards: the best ends below where it started, and
  // below the worst; the generations run left to right.
  EXPECT_GT(best.back().second, best.front().second);
  EXPECT_GT(best.back().second, worst.front().second);
  EXPECT_GT(best.back().first, best.front().first);
  // The labels of the fitness axis read upwards: 10 above 1 above 0.1.
  EXPECT_LT(text_y(svg.body, "10"), text_y(svg.body, "1"));
  EXPECT_LT(text_y(svg.body, "1"), text_y(svg.body, "0.1"));
}

// Two searches that end at one budget with nearly the same share unsolved:
// their shares are said in the legend, below the plot and its axis, never
// on the curves' ends, where they once covered each other.
TEST(EcdfPanel, UnsolvedSharesAreSaidBelowThePlot) {
  const auto curve = [](const char* color, int solved) {
    Curve c{"search", color, {}, {}, 3010};
    for (int i = 0; i < 100; ++i) {
      c.evaluations.push_back(i < solved ? 100.0 + 20 * i : 3010.0);
      c.solved.push_back(i < solved);
    }
    return c;
  };
  Svg svg{620, 480, ""};
  draw_ecdf_panel(svg, 0, 0, 620, 480, "runs", {curve("#111111", 46), curve("#222222", 44)});
  const double axis = text_y(svg.body, "fitness evaluations (log)");
  const double fewer = text_y(svg.body, "search: 46 of 100 solved, 54% unsolved");
  const double more = text_y(svg.body, "search: 44 of 100 solved, 56% unsolved");
  EXPECT_GT(fewer, axis);
  EXPECT_GT(more, axis);
  EXPECT_GT(text_y(svg.body, "the budget, 3,010"), axis);
}

// Under a budget of 120 generations the unsolved runs' bar stands just
// right of the budget, marked there, and so does the median they hide; the
// axis reaches to 1,000, where they once stood.
TEST(HistogramPanel, UnsolvedRunsAndTheirMedianStandAtTheBudget) {
  std::vector<Observation> sample;
  for (const double v : {10.0, 20.0, 30.0}) sample.push_back({v, false});
  for (int i = 0; i < 5; ++i) sample.push_back({120.0, true});
  Svg svg{620, 480, ""};
  draw_histogram_panel(svg, 0, 0, 620, 480, "generations", "generations", sample);
  // The x of the first element whose text or fill is given.
  const auto x_before = [&](const std::string& mark, const char* attribute) {
    const std::size_t at = svg.body.find(mark);
    const std::size_t x = svg.body.rfind(std::string(" ") + attribute + "=\"", at);
    return at == std::string::npos || x == std::string::npos
               ? -1.0
               : std::stod(svg.body.substr(x + std::strlen(attribute) + 3));
  };
  // The budget's dashed line, the grey one the other panels draw.
  const std::regex budget_line(R"re(<line x1="([-0-9.]+)"[^>]*stroke-dasharray="6 3")re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(svg.body, found, budget_line)) << svg.body;
  const double budget = std::stod(found[1]);
  const double bar = x_before("fill=\"#f4b6b6\"", "x");
  EXPECT_GT(bar, budget);
  EXPECT_LT(bar, budget + 20);
  EXPECT_NE(svg.body.find(">budget 120</text>"), std::string::npos);
  const std::regex median_line(R"re(<line x1="([-0-9.]+)"[^>]*stroke-dasharray="4 3")re");
  ASSERT_TRUE(std::regex_search(svg.body, found, median_line));
  EXPECT_NEAR(std::stod(found[1]), budget, 0.01);
  EXPECT_NE(svg.body.find(">median &gt; 120.0</text>"), std::string::npos) << svg.body;
}

// A sweep value of 200 runs, the first solved in 10 generations and the
// last `unsolved` of them cut off at 300.
SweepRuns value_with_unsolved(unsigned unsolved) {
  SweepRuns value{"3", {}, {}};
  for (unsigned i = 0; i < 200; ++i) {
    const bool solved = i < 200 - unsolved;
    SeededRun run{};
    run.seed = i + 1;
    run.generations = solved ? 10 : 300;
    run.evaluations = solved ? 110 : 3010;
    run.solved = solved;
    value.runs.push_back(run);
  }
  return value;
}

// 109 of 200 unsolved is 54.5%: both panels of a sweep round it alike.
TEST(SweepFigure, BothPanelsGiveAnUnsolvedShareAlike) {
  const std::string svg = sweep_figure("tail", {value_with_unsolved(109)});
  std::size_t shares = 0;
  for (std::size_t at = svg.find("% unsolved"); at != std::string::npos;
       at = svg.find("% unsolved", at + 1)) {
    EXPECT_EQ(svg.substr(at - 2, 2), "55");
    ++shares;
  }
  EXPECT_EQ(shares, 2u);
}

// Shares from the counts: 115 of 200 unsolved read 57% where 55 of 200
// read 28%, both halves rounded from 100 (1 - s / n) in floating point.
TEST(SweepFigure, SharesOfAHalfPercentRoundUpFromTheirCounts) {
  for (const auto& [unsolved, said] : {std::pair{115u, "58"}, std::pair{55u, "28"}}) {
    const std::string svg = sweep_figure("tail", {value_with_unsolved(unsolved)});
    // Both panels say it, and say it alike.
    std::size_t shares = 0;
    for (std::size_t at = svg.find("% unsolved"); at != std::string::npos;
         at = svg.find("% unsolved", at + 1), ++shares)
      EXPECT_EQ(svg.substr(at - 2, 2), said) << unsolved;
    EXPECT_EQ(shares, 2u) << unsolved;
  }
}

// With restarts a fresh start costs evaluations without a generation: the
// runs' budget line is where their unsolved runs ended, 1,040 evaluations
// for 100 generations and a restart every 30, not 1,010.
TEST(RunsFigure, TheBudgetLineIsTheBudgetTheRunsHad) {
  LabSettings settings;
  settings.max_generations = 100;
  settings.restart = 30;
  std::vector<SeededRun> runs;
  for (unsigned i = 0; i < 4; ++i) {
    SeededRun run{};
    run.seed = i + 1;
    run.solved = i == 0;
    run.generations = run.solved ? 20 : 100;
    run.evaluations = run.solved ? 210 : 1040;
    run.best = {8, 300, run.solved ? 0.01f : 0.5f};
    runs.push_back(run);
  }
  const std::string svg = runs_figure(runs, settings);
  EXPECT_NE(svg.find(">the budget, 1,040</text>"), std::string::npos);
  EXPECT_EQ(svg.find("1,010</text>"), std::string::npos);
}

TEST(TickLabel, AsPeopleWriteThem) {
  const std::pair<double, const char*> rows[] = {{1, "1"},      {10, "10"},     {100, "100"},
                                                 {1000, "1k"},  {25000, "25k"}, {1e6, "1M"},
                                                 {0.01, "0.01"}};
  for (const auto& [value, label] : rows) EXPECT_EQ(internal::tick_label(value), label) << value;
}

}  // namespace
