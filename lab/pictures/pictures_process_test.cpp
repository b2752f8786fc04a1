// ga_ik_lab's pictures as its commands write them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/lab_process.h"

namespace {

// Whether xmllint accepts the file as XML.
bool well_formed_xml(const std::string& path) {
  return std::system(("'" XMLLINT_PATH "' --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

TEST(LabPictures, PicturesAreWellFormedXml) {
  const std::string commands[] = {
      "runs --count 30 --seed 10",
      "trace --seed 2",
      "trace --seed 2352",  // solved in its first population
      "trace --seed 1012",  // 50,000 generations
      "compare --count 5 --seed 3",
      "runs --count 1 --seed 2352",
      "sweep --count 10 --vary mutation=1/100,5/100 --max-generations 500",  // some unsolved
      "runs --count 4 --target -3,-1 --links 2,2.5 --stop 0.1"};
  for (const std::string& command : commands) {
    const std::string svg = temp_path("picture.svg");
    std::remove(svg.c_str());
    const Outcome outcome = run_lab(command + " --svg '" + svg + "'");
    EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    EXPECT_TRUE(well_formed_xml(svg)) << command;
    EXPECT_NE(slurp(svg).find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  }
}

// A text's box as a reader sees it, from the SVG the lab writes: an
// average sans-serif character is some 0.58 of its size wide, and a line
// reaches 0.8 of its size above the baseline and 0.2 below.
struct TextBox {
  double left, top, right, bottom;
  std::string text;
  std::size_t panel;  // the panel (top-level group) it is drawn in
};

double attribute_of(const std::string& tag, const std::string& name, double otherwise = 0) {
  const std::size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? otherwise : std::atof(tag.c_str() + at + name.size() + 3);
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') i = text.find(';', i);                      // one escaped character
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) ++n;  // one UTF-8 character
  }
  return n;
}

// What a picture draws of its data: each stroke as segments, as wide as its
// line (a dot as its box), and each filled shape (a band) as its outline.
struct Segment {
  double x1, y1, x2, y2, half_width;
};
struct Ink {
  std::vector<Segment> strokes;
  std::vector<std::vector<std::pair<double, double>>> fills;
};

struct Picture {
  double width = 0, height = 0;
  std::vector<TextBox> texts;
  // Each panel's box: its group's origin to the next panel's, or the edge.
  std::vector<std::pair<double, double>> origins;
  std::vector<Ink> ink;  // each panel's
};

std::string text_attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 3;
  return tag.substr(begin, tag.find('"', begin) - begin);
}

// Whether a segment, widened by its half width, meets the box.
bool meets(const Segment& s, const TextBox& box) {
  const double left = box.left - s.half_width, right = box.right + s.half_width;
  const double top = box.top - s.half_width, bottom = box.bottom + s.half_width;
  // Liang-Barsky: the part of the segment within the box, if any.
  double from = 0, to = 1;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x1 - left, right - s.x1, s.y1 - top, bottom - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      from = std::max(from, t);
    else
      to = std::min(to, t);
    if (from > to) return false;
  }
  return true;
}

// Whether a point lies within a closed outline (even-odd).
bool within(const std::vector<std::pair<double, double>>& outline, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const auto [xi, yi] = outline[i];
    const auto [xj, yj] = outline[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

Picture read_picture(const std::string& svg) {
  Picture picture;
  std::vector<std::pair<double, double>> offsets = {{0, 0}};
  std::size_t panel = 0;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    const std::string tag = svg.substr(at, end - at + 1);
    if (tag.rfind("<svg", 0) == 0) {  // its user units, whatever size it is printed at
      std::sscanf(tag.c_str() + tag.find("viewBox=\"") + 9, "0 0 %lf %lf", &picture.width,
                  &picture.height);
    } else if (tag.rfind("<g", 0) == 0) {
      const std::size_t t = tag.find("translate(");
      double dx = 0, dy = 0;
      if (t != std::string::npos) std::sscanf(tag.c_str() + t, "translate(%lf %lf)", &dx, &dy);
      offsets.push_back({offsets.back().first + dx, offsets.back().second + dy});
      if (offsets.size() == 2) {
        panel = picture.origins.size();
        picture.origins.push_back(offsets.back());
        picture.ink.emplace_back();
      }
    } else if (tag == "</g>") {
      offsets.pop_back();
    } else if (offsets.size() >= 2 &&
               (tag.rfind("<polyline", 0) == 0 || tag.rfind("<line", 0) == 0 ||
                tag.rfind("<circle", 0) == 0)) {
      // Grid lines lie under everything, text too.
      const std::string stroke = text_attribute(tag, "stroke");
      if (stroke == "#dddddd") continue;
      const auto [ox, oy] = offsets.back();
      Ink& ink = picture.ink[panel];
      const double half =
          stroke.empty() || stroke == "none" ? 0 : attribute_of(tag, "stroke-width", 1) / 2;
      if (tag.rfind("<circle", 0) == 0) {
        const double cx = ox + attribute_of(tag, "cx"), cy = oy + attribute_of(tag, "cy");
        ink.strokes.push_back({cx, cy, cx, cy, attribute_of(tag, "r") + half});
      } else if (tag.rfind("<line", 0) == 0) {
        ink.strokes.push_back({ox + attribute_of(tag, "x1"), oy + attribute_of(tag, "y1"),
                               ox + attribute_of(tag, "x2"), oy + attribute_of(tag, "y2"), half});
      } else {
        std::vector<std::pair<double, double>> points;
        std::istringstream in(text_attribute(tag, "points"));
        for (double x = 0, y = 0; in >> x && in.get() == ',' && in >> y;)
          points.push_back({ox + x, oy + y});
        for (std::size_t i = 1; half > 0 && i < points.size(); ++i)
          ink.strokes.push_back(
              {points[i - 1].first, points[i - 1].second, points[i].first, points[i].second, half});
        const std::string fill = text_attribute(tag, "fill");
        if (!fill.empty() && fill != "none" && points.size() > 2) ink.fills.push_back(points);
      }
    } else if (tag.rfind("<text", 0) == 0) {
      const std::size_t close = svg.find("</text>", end);
      const std::string text = svg.substr(end + 1, close - end - 1);
      const double size = attribute_of(tag, "font-size", 12);
      const double length = 0.58 * size * static_cast<double>(characters(text));
      const auto [ox, oy] = offsets.back();
      TextBox box{0, 0, 0, 0, text, panel};
      const std::size_t t = tag.find("translate(");
      if (t != std::string::npos) {  // upright: turned a quarter about its point
        double x = 0, y = 0;
        std::sscanf(tag.c_str() + t, "translate(%lf %lf)", &x, &y);
        box = {ox + x - 0.8 * size,
               oy + y - length / 2,
               ox + x + 0.2 * size,
               oy + y + length / 2,
               text,
               panel};
      } else {
        const double x = ox + attribute_of(tag, "x"), y = oy + attribute_of(tag, "y");
        const bool middle = tag.find("\"middle\"") != std::string::npos;
        const bool right = tag.find("\"end\"") != std::string::npos;
        const double left = middle ? x - length / 2 : right ? x - length : x;
        box = {left, y - 0.8 * size, left + length, y + 0.2 * size, text, panel};
      }
      picture.texts.push_back(box);
    }
  }
  return picture;
}

// Whether a top-level group's body is a panel's letter alone: "(a)".
bool is_letter(const std::string& body) {
  const std::size_t open = body.find('>');
  return body.find("<text") != std::string::npos && body.find("<text", open) == std::string::npos &&
         body.compare(open + 1, 1, "(") == 0 && body.compare(open + 3, 8, ")</text>") == 0;
}

// A picture's panels: each top-level group, without its opening tag, but
// its letters.
std::vector<std::string> panels_of(const std::string& svg, bool letters = false) {
  std::vector<std::string> panels;
  int depth = 0;
  std::size_t body = 0;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    if (svg.compare(at, 3, "<g ") == 0) {
      if (depth++ == 0) body = svg.find('>', at) + 1;
    } else if (svg.compare(at, 4, "</g>") == 0 && --depth == 0) {
      const std::string group = svg.substr(body, at - body);
      if (is_letter(group) == letters) panels.push_back(group);
    }
  }
  return panels;
}

TEST(LabPictures, APanelAloneIsThatPanelOfTheWholePicture) {
  struct Case {
    const char* command;
    std::vector<const char*> panels;
  };
  const Case cases[] = {
      {"runs --count 30 --max-generations 400",
       {"poses", "generations", "solved", "restarts", "targets", "reached", "budgets"}},
      {"trace --seed 2", {"pose", "fitness"}},
      {"compare --count 20", {"poses", "solved", "targets", "reached", "budgets"}},
      {"sweep --count 20 --vary tail=2,5", {"solved", "medians", "targets", "reached", "budgets"}},
  };
  for (const Case& c : cases) {
    const std::string whole = temp_path("whole.svg"), one = temp_path("one.svg");
    ASSERT_EQ(run_lab(std::string(c.command) + " --svg '" + whole + "'").status, 0) << c.command;
    const std::vector<std::string> panels = panels_of(slurp(whole));
    ASSERT_EQ(panels.size(), c.panels.size()) << c.command;
    // The whole figure letters its panels in order, for a caption to name.
    const std::vector<std::string> letters = panels_of(slurp(whole), true);
    ASSERT_EQ(letters.size(), c.panels.size()) << c.command;
    for (std::size_t k = 0; k < letters.size(); ++k)
      EXPECT_NE(letters[k].find(">(" + std::string(1, static_cast<char>('a' + k)) + ")<"),
                std::string::npos)
          << c.command << ": " << letters[k];
    for (std::size_t k = 0; k < c.panels.size(); ++k) {
      const std::string command =
          std::string(c.command) + " --panel " + c.panels[k] + " --svg '" + one + "'";
      ASSERT_EQ(run_lab(command).status, 0) << command;
      const std::string alone = slurp(one);
      EXPECT_NE(alone.find("width=\"6.500in\" height=\"5.032in\" viewBox=\"0 0 620 480\""),
                std::string::npos)
          << command;
      const std::vector<std::string> drawn = panels_of(alone);
      EXPECT_TRUE(panels_of(alone, true).empty()) << command << ": a panel alone has no letter";
      ASSERT_EQ(drawn.size(), 1u) << command;
      EXPECT_EQ(drawn[0], panels[k]) << command;
    }
  }
  // A report's panels are those of its rows' command.
  const std::string csv = temp_path("runs.csv"), one = temp_path("one.svg");
  ASSERT_EQ(run_lab("compare --count 5 --csv '" + csv + "'").status, 0);
  EXPECT_EQ(run_lab("report --panel solved --svg '" + one + "' '" + csv + "'").status, 0);
  const Outcome refused = run_lab("report --panel restarts --svg '" + one + "' '" + csv + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("no such panel"), std::string::npos) << refused.err;
  // A view's panel without the runs' improvements names the missing file.
  const Outcome viewless = run_lab("report --panel budgets --svg '" + one + "' '" + csv + "'");
  EXPECT_EQ(viewless.status, 2);
  EXPECT_NE(viewless.err.find("needs the runs' improvements"), std::string::npos) << viewless.err;
}

// The sizes a figure is drawn at, and a command's picture at one of them
// as SVG text: "" (its failure said) where the lab refuses it.
constexpr const char* kFigureSizes[] = {"page", "column", "slide"};
std::string picture_at(const std::string& given, const char* size) {
  const std::string command = given + " --figure " + size;
  const std::string path = temp_path("picture.svg");
  const Outcome outcome = run_lab(command + " --svg '" + path + "'");
  EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
  return outcome.status == 0 ? slurp(path) : "";
}

TEST(LabPictures, NoTextCoversAnotherOrLeavesItsPanel) {
  // Pictures that once wrote labels over one another or out of their panel.
  const std::string commands[] = {
      "runs --count 200", "runs --count 200 --links 1,8 --target 6,5",
      "runs --count 100 --max-generations 120", "runs --count 200 --restart 65",
      "runs --count 100 --slots 3 --max-generations 1000",
      "runs --count 100 --budgets 100,1000,10000",
      "runs --count 200 --slots 10 --max-generations 300", "trace --seed 2",
      "trace --seed 2 --restart 65", "trace --seed 2 --max-generations 500", "compare --count 100",
      "compare --count 50 --target -4,-4 --max-generations 150",
      "compare --count 100 --restart 30 --max-generations 100",
      "sweep --count 100 --max-generations 150 --vary tail=0,2,5,8",
      "sweep --count 100 --max-generations 99 --vary stop=0.01,0.05,0.2",
      "sweep --count 40 --vary tail=0,1,2,3,4,5,6,7,8,9,10",
      "sweep --count 40 --vary 'target=2,3;-1,4;3,-3'",
      // A stop above the first population's best: one target, the
      // highest stop, that every value can reach.
      "sweep --count 20 --vary stop=0.05,5",
      // Populations of other sizes, one that gets stuck.
      "sweep --count 40 --vary population=2,6,50 --max-generations 100",
      // Values crowded together on a log axis, whose labels cannot all
      // stand side by side.
      "sweep --count 20 --max-generations 2000 "
      "--vary mutation=1/100,2/100,3/100,4/100,5/100,6/100,7/100,8/100,10/100,15/100",
      "sweep --count 20 --max-generations 2000 --vary mutation=1/100,2/100,3/100,5/100,10/100"};
  for (const std::string& given : commands)
    for (const char* size : kFigureSizes) {
      const std::string command = given + " --figure " + size;
      const std::string svg = picture_at(given, size);
      if (svg.empty()) continue;
      const Picture picture = read_picture(svg);
      ASSERT_FALSE(picture.texts.empty()) << command;
      // Every title at the titles' size, on two lines where one is too short.
      for (std::size_t at = svg.find(" y=\"18.00\""); at != std::string::npos;
           at = svg.find(" y=\"18.00\"", at + 1))
        if (svg.find("text-anchor=\"middle\"", at) < svg.find('>', at) &&
            svg.find("font-size=\"14\"", at) > svg.find('>', at))
          ADD_FAILURE() << command << ": a title smaller than 14 px: "
                        << svg.substr(at, svg.find('<', at) - at);
      // Half a pixel of slack: boxes that only touch do not cover each other.
      constexpr double kSlack = 0.5;
      for (std::size_t i = 0; i < picture.texts.size(); ++i) {
        const TextBox& a = picture.texts[i];
        const auto [px, py] = picture.origins[a.panel];
        double panel_bottom = picture.height, panel_right = picture.width;
        for (const auto& [qx, qy] : picture.origins) {
          if (qx == px && qy > py) panel_bottom = std::min(panel_bottom, qy);
          if (qy == py && qx > px) panel_right = std::min(panel_right, qx);
        }
        EXPECT_TRUE(a.left >= px - kSlack && a.right <= panel_right + kSlack &&
                    a.top >= py - kSlack && a.bottom <= panel_bottom + kSlack)
            << command << ": \"" << a.text << "\" leaves its panel (" << a.left << ", " << a.top
            << ") to (" << a.right << ", " << a.bottom << ") in (" << px << ", " << py << ") to ("
            << panel_right << ", " << panel_bottom << ")";
        for (std::size_t j = i + 1; j < picture.texts.size(); ++j) {
          const TextBox& b = picture.texts[j];
          const bool apart = a.right - kSlack <= b.left || b.right - kSlack <= a.left ||
                             a.bottom - kSlack <= b.top || b.bottom - kSlack <= a.top;
          EXPECT_TRUE(apart) << command << ": \"" << a.text << "\" covers \"" << b.text << "\"";
        }
      }
    }
}

// A legend's lines in an SVG's text, in order: each sample line (24 px,
// level) and the text that follows it.
struct LegendLine {
  std::string colour, dash, text;
};
// Whether the element at `at` is a legend's sample line.
bool legend_sample_at(const std::string& svg, std::size_t at) {
  if (svg.compare(at, 5, "<line") != 0) return false;
  const std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
  return attribute_of(tag, "x2") - attribute_of(tag, "x1") == 24 &&
         svg.compare(svg.find('<', at + 1), 5, "<text") == 0;
}
std::vector<LegendLine> legend_lines(const std::string& svg) {
  std::vector<LegendLine> lines;
  for (std::size_t at = svg.find("<line"); at != std::string::npos;
       at = svg.find("<line", at + 1)) {
    if (!legend_sample_at(svg, at)) continue;
    const std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
    const std::size_t text = svg.find('>', svg.find('<', at + 1)) + 1;
    lines.push_back({text_attribute(tag, "stroke"), text_attribute(tag, "stroke-dasharray"),
                     svg.substr(text, svg.find('<', text) - text)});
  }
  return lines;
}

// A colour as CIELAB (D65) sees it, through a normal eye or, simulated at
// full severity (Machado, Oliveira and Fernandes 2009, on linear RGB), one
// with protanopia or deuteranopia.
enum class Vision { normal, protanopia, deuteranopia };
std::array<double, 3> lab_of(const std::string& hex, Vision vision) {
  static constexpr double kMatrices[3][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                                {{0.152286, 1.052583, -0.204868},
                                                 {0.114503, 0.786281, 0.099216},
                                                 {-0.003882, -0.048116, 1.051998}},
                                                {{0.367322, 0.860646, -0.227968},
                                                 {0.280085, 0.672501, 0.047413},
                                                 {-0.011820, 0.042940, 0.968881}}};
  double linear[3];
  for (int c = 0; c < 3; ++c) {
    const double v = static_cast<double>(std::strtol(
                         hex.substr(1 + 2 * static_cast<std::size_t>(c), 2).c_str(), nullptr, 16)) /
                     255.0;
    linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const auto& m = kMatrices[static_cast<int>(vision)];
  double rgb[3];
  for (int r = 0; r < 3; ++r)
    rgb[r] = std::clamp(m[r][0] * linear[0] + m[r][1] * linear[1] + m[r][2] * linear[2], 0.0, 1.0);
  const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  const auto f = [](double t) {
    constexpr double d = 6.0 / 29;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double colour_distance(const std::string& a, const std::string& b, Vision vision) {
  const auto p = lab_of(a, vision), q = lab_of(b, vision);
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST(LabPictures, ColourVisionModelGivesKnownDistances) {
  // The Okabe-Ito green and pink that deuteranopia turns to one grey.
  EXPECT_NEAR(colour_distance("#009e73", "#cc79a7", Vision::normal), 88, 1);
  EXPECT_NEAR(colour_distance("#009e73", "#cc79a7", Vision::deuteranopia), 18, 1);
  EXPECT_NEAR(colour_distance("#000000", "#ffffff", Vision::protanopia), 100, 0.01);
}

// A sweep's legend lines, each curve's colour and dash beside its value:
// any two that share a dash must stay apart in colour for every eye, so
// that a reader with protanopia or deuteranopia tells every value apart.
TEST(LabPictures, EveryValueKeepsItsLookUnderColourBlindness) {
  constexpr double kApart = 25;  // in CIELAB; the green and pink above are 18
  const std::string commands[] = {
      "sweep --count 20 --vary tail=0,2,4,6,8,10",
      "sweep --count 20 --vary tail=0,1,2,3,4,5,6,7,8,9,10",
      "sweep --count 20 --vary population=2,6,10,20,50,100 --max-generations 300",
      "sweep --count 20 --max-generations 300 "
      "--vary 'target=2,3;-1,4;3,-3;4,4;-5,1;0,6;1,-2;6,2;-3,-5;2,-7'"};
  for (const std::string& command : commands) {
    const std::string path = temp_path("colours.svg");
    const Outcome outcome = run_lab(command + " --panel solved --svg '" + path + "'");
    ASSERT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    // A value's entry: "tail 5: 20 of 20 solved", not the budget's or a note.
    std::vector<LegendLine> entries;
    for (const LegendLine& line : legend_lines(slurp(path)))
      if (line.text.find(": ") != std::string::npos) entries.push_back(line);
    ASSERT_GE(entries.size(), 6u) << command;
    for (std::size_t i = 0; i < entries.size(); ++i)
      for (std::size_t j = i + 1; j < entries.size(); ++j) {
        const LegendLine& a = entries[i];
        const LegendLine& b = entries[j];
        if (a.dash != b.dash) continue;
        for (const Vision vision : {Vision::normal, Vision::protanopia, Vision::deuteranopia})
          EXPECT_GE(colour_distance(a.colour, b.colour, vision), kApart)
              << command << ": \"" << a.text << "\" (" << a.colour << ") and \"" << b.text << "\" ("
              << b.colour << "), both dashed \"" << a.dash << "\", under vision "
              << static_cast<int>(vision);
      }
  }
}

// Labels stand beside the data, never on it: no text of a plot meets a
// curve, a band, a bar, a dot or a marked line. The arm's panels, which
// name what they point at beside it, are left out.
TEST(LabPictures, NoTextLiesOnTheData) {
  const std::string commands[] = {
      "runs --count 100 --max-generations 120",
      "runs --count 200 --restart 65",
      "runs --count 100 --budgets 100,1000,10000",
      "trace --seed 2 --max-generations 500",
      "compare --count 100",
      "compare --count 100 --restart 30 --max-generations 100",
      "sweep --count 100 --vary population=4,6,10,20,50,100 --max-evaluations 20000",
      "sweep --count 100 --vary elitism=on,off --max-generations 20000",
      "sweep --count 100 --vary restart=none,20,65,200 --max-generations 2000",
      "sweep --count 40 --vary slots=2,10,30,100,1000 --max-generations 5000"};
  for (const std::string& given : commands)
    for (const char* size : kFigureSizes) {
      const std::string command = given + " --figure " + size;
      const std::string svg = picture_at(given, size);
      if (svg.empty()) continue;
      const Picture picture = read_picture(svg);
      std::vector<bool> arm(picture.origins.size(), false);
      for (const TextBox& text : picture.texts)
        if (text.text.find("ring: ") == 0 || text.text.find("the best pose") != std::string::npos)
          arm[text.panel] = true;
      for (const TextBox& text : picture.texts) {
        if (arm[text.panel] || text.text.size() <= 3) continue;  // a panel's letter
        const Ink& ink = picture.ink[text.panel];
        for (const Segment& stroke : ink.strokes)
          EXPECT_FALSE(meets(stroke, text))
              << command << ": \"" << text.text << "\" lies on a line from (" << stroke.x1 << ", "
              << stroke.y1 << ") to (" << stroke.x2 << ", " << stroke.y2 << ")";
        for (const auto& outline : ink.fills)
          EXPECT_FALSE(within(outline, (text.left + text.right) / 2, (text.top + text.bottom) / 2))
              << command << ": \"" << text.text << "\" lies on a band";
      }
    }
}

// Every mark is explained in full at every size: a narrow picture wraps
// its legends' words onto more lines rather than dropping some.
TEST(LabPictures, EveryMarkIsExplainedAtEverySize) {
  struct Case {
    const char* command;
    std::vector<const char*> said;
  };
  const Case cases[] = {
      {"sweep --count 40 --vary population=2,6,10,50 --max-generations 100",
       {"dot: median; bar: quartiles (dashed: past the budget); open dot: unsolved; red: the "
        "share unsolved",
        "the budget, 202"}},
      {"runs --count 100 --restart 65",
       {"shaded: 95% band (bootstrap of the runs)", "as run (a restart every 65 generations): "}},
      {"compare --count 50", {"random search expects 38,119", "bars: 95% intervals (bootstrap)"}},
  };
  for (const Case& c : cases)
    for (const char* size : kFigureSizes) {
      const std::string command = std::string(c.command) + " --figure " + size;
      const std::string svg = picture_at(c.command, size);
      if (svg.empty()) continue;
      // The texts one after another, as a reader reads a wrapped legend.
      std::string read;
      for (std::size_t at = svg.find("<text"); at != std::string::npos;
           at = svg.find("<text", at + 1)) {
        const std::size_t begin = svg.find('>', at) + 1;
        read += svg.substr(begin, svg.find('<', begin) - begin) + " ";
      }
      for (const char* said : c.said)
        EXPECT_NE(read.find(said), std::string::npos) << command << ": " << said;
    }
}

// A picture means what its legends say: each legend line's colour and dash
// is a mark its panel draws, a search has one colour in every panel, and
// the budget line stands at the budget the legend names, the lesser of the
// two searches' (2,480 evaluations: whole populations of 40 within 2,500).
TEST(LabPictures, MarksAreWhatTheirLegendsSay) {
  const std::string path = temp_path("meaning.svg");
  ASSERT_EQ(
      run_lab("compare --count 50 --population 40 --max-evaluations 2500 --svg '" + path + "'")
          .status,
      0);
  const std::vector<std::string> panels = panels_of(slurp(path));
  ASSERT_GE(panels.size(), 4u);
  std::map<std::string, std::string> colour_of;  // a search's, by its name
  std::size_t budget_lines = 0;
  for (const std::string& panel : panels) {
    // What the panel draws, but its legend's samples.
    struct Mark {
      std::string colour, dash;
    };
    std::vector<Mark> drawn;
    for (std::size_t at = panel.find('<'); at != std::string::npos; at = panel.find('<', at + 1)) {
      const std::string tag = panel.substr(at, panel.find('>', at) - at + 1);
      const bool circle = tag.rfind("<circle", 0) == 0;
      if ((tag.rfind("<line", 0) != 0 && tag.rfind("<polyline", 0) != 0 && !circle) ||
          legend_sample_at(panel, at))
        continue;
      drawn.push_back({text_attribute(tag, circle ? "fill" : "stroke"),
                       text_attribute(tag, "stroke-dasharray")});
    }
    for (const LegendLine& line : legend_lines(panel)) {
      const Mark mark{line.colour, line.dash};
      const std::string& text = line.text;
      EXPECT_TRUE(std::any_of(
          drawn.begin(), drawn.end(),
          [&](const Mark& m) { return m.colour == mark.colour && m.dash == mark.dash; }))
          << "\"" << text << "\": no mark of its colour " << mark.colour << " and dash \""
          << mark.dash << "\" in its panel";
      const std::string search = text.substr(0, text.find(':'));
      if (search == "genetic algorithm" || search == "random search") {
        const auto [known, first] = colour_of.emplace(search, mark.colour);
        EXPECT_EQ(known->second, mark.colour) << search << " changes colour between panels";
      }
      if (text == "the budget, 2,480") {
        // Where 2,480 stands on the panel's axis, from its ticks at 1k and
        // 10k.
        const auto tick = [&](const std::string& label) {
          const std::size_t at = panel.rfind(" x=\"", panel.find(">" + label + "</text>"));
          return std::atof(panel.c_str() + at + 4);
        };
        const double expected = tick("1k") + std::log10(2.48) * (tick("10k") - tick("1k"));
        const std::size_t dashed = panel.find("stroke-dasharray=\"6 3\"");
        const std::size_t x1 = panel.rfind(" x1=\"", dashed);
        EXPECT_NEAR(std::atof(panel.c_str() + x1 + 5), expected, 0.5) << "the budget line";
        ++budget_lines;
      }
    }
  }
  EXPECT_EQ(colour_of.size(), 2u);
  EXPECT_NE(colour_of["genetic algorithm"], colour_of["random search"]);
  EXPECT_GE(budget_lines, 2u);  // the solved and the reached panels
}

// Searches of different budgets are read at the least in every panel, but
// a sweep of the budget itself shows each value to its own, each marked:
// 510 and 3,010 evaluations for 50 and 300 generations.
TEST(LabPictures, EachPanelReadsBudgetsAsTheTablesDo) {
  struct Case {
    const char* command;
    const char* said;
  };
  const Case cases[] = {
      {"compare --count 20 --population 40 --max-evaluations 2500", "the budget, 2,480"},
      {"sweep --count 20 --vary max-generations=50,300", "the budgets, 510 and 3,010"},
  };
  for (const Case& c : cases)
    for (const char* panel : {"solved", "reached"}) {
      const std::string path = temp_path("budgets.svg");
      ASSERT_EQ(
          run_lab(std::string(c.command) + " --panel " + panel + " --svg '" + path + "'").status, 0)
          << c.command;
      const std::vector<LegendLine> legend = legend_lines(slurp(path));
      EXPECT_TRUE(std::any_of(legend.begin(), legend.end(),
                              [&](const LegendLine& line) { return line.text == c.said; }))
          << c.command << " --panel " << panel << ": no \"" << c.said << "\"";
    }
}

// The restarts panel's dashed line is the runs' cost as they ran: without
// restarts, or with those they made, never "without" when they restarted.
TEST(LabPictures, RestartsPanelNamesTheRunsAsTheyRan) {
  struct Case {
    const char* command;
    const char* said;
    bool without;
  };
  const Case cases[] = {
      {"runs --count 100", "without restarts", true},
      {"runs --count 100 --restart 65", "as run (a restart every 65 generations):", false},
      {"runs --count 100 --restart 65 --max-generations 100", "as run (a restart every 65", false},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("restarts.svg");
    ASSERT_EQ(run_lab(std::string(c.command) + " --panel restarts --svg '" + path + "'").status, 0)
        << c.command;
    const std::string svg = slurp(path);
    EXPECT_NE(svg.find(c.said), std::string::npos) << c.command;
    EXPECT_EQ(svg.find("without restarts") != std::string::npos, c.without) << c.command;
  }
}

// Runs that ended stuck (no two parents to draw) are said stuck in the run
// lengths' histogram, never taken for runs the budget cut off.
TEST(LabPictures, StuckRunsAreSaidStuck) {
  struct Case {
    const char* command;
    const char* panel;
    std::vector<std::string> said, unsaid;
  };
  const Case cases[] = {
      {"runs --count 100 --slots 3 --max-generations 1000",
       "generations",
       {">stuck<", "no median: every run stuck"},
       {"budget 0", "median &gt; 0.0", ">unsolved<"}},
      {"runs --count 200 --slots 10 --max-generations 300",
       "generations",
       {">unsolved<", "6 stuck", "budget 300", "median &gt; 300.0"},
       {}},
      {"runs --count 100 --max-generations 120",
       "generations",
       {">unsolved<", "budget 120"},
       {"stuck"}},
      // A value whose every run stuck: its curve lies on the axis, and its
      // legend says why none rises.
      {"sweep --count 40 --vary slots=2,10,1000 --max-generations 5000",
       "solved",
       {"slots 2: 0 of 40 solved, 100% unsolved, 40 stuck; its line lies on 0%", ", 4 stuck<"},
       {}},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("generations.svg");
    ASSERT_EQ(
        run_lab(std::string(c.command) + " --panel " + c.panel + " --svg '" + path + "'").status, 0)
        << c.command;
    const std::string svg = slurp(path);
    for (const std::string& text : c.said)
      EXPECT_NE(svg.find(text), std::string::npos) << c.command << ": no " << text;
    for (const std::string& text : c.unsaid)
      EXPECT_EQ(svg.find(text), std::string::npos) << c.command << ": " << text;
  }
}

// The trace's fitness panel says what it draws: dotted lines for fresh
// starts, bands only where a pixel column holds several generations, and
// the end of a run that did not solve, as the solved one's.
TEST(LabPictures, TheTracesFitnessPanelNamesWhatItDraws) {
  struct Case {
    const char* command;
    std::vector<std::string> said, unsaid;
  };
  const Case cases[] = {
      {"trace --seed 2", {"solved at generation 12685", "bands:"}, {"unsolved at"}},
      {"trace --seed 2 --max-generations 20",
       {"unsolved at generation 20"},
       {"bands:", "solved at"}},
      {"trace --seed 2 --restart 65", {"dotted lines: "}, {"grey dots"}},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("fitness.svg");
    ASSERT_EQ(run_lab(std::string(c.command) + " --panel fitness --svg '" + path + "'").status, 0)
        << c.command;
    const std::string svg = slurp(path);
    for (const std::string& text : c.said)
      EXPECT_NE(svg.find(text), std::string::npos) << c.command << ": no " << text;
    for (const std::string& text : c.unsaid)
      EXPECT_EQ(svg.find(">" + text), std::string::npos) << c.command << ": " << text;
  }
}

// Few budgets are drawn as the points they are, each with its bar, never
// joined by a line that would seem measured between them; more are lines
// through marked points.
TEST(LabPictures, FewBudgetsAreDrawnAsPoints) {
  const std::string path = temp_path("budgets.svg");
  ASSERT_EQ(
      run_lab("runs --count 100 --budgets 100,1000,10000 --panel budgets --svg '" + path + "'")
          .status,
      0);
  const std::string few = slurp(path);
  EXPECT_NE(few.find("dots: medians at the budgets measured"), std::string::npos);
  EXPECT_EQ(few.find("<polyline"), std::string::npos) << "a line through three budgets";
  ASSERT_EQ(run_lab("runs --count 100 --panel budgets --svg '" + path + "'").status, 0);
  const std::string many = slurp(path);
  EXPECT_NE(many.find("dots: the budgets measured; line: median"), std::string::npos);
  EXPECT_NE(many.find("<polyline"), std::string::npos);
}

}  // namespace
