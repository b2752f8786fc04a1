// The parts every panel of the lab's pictures is drawn with: its margin
// and colours, how wide a text is, the title, the logarithmic axes and
// their ticks, and the legend below a plot.
#pragma once

#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/pictures/internal/ticks.h"
#include "lab/pictures/svg.h"

namespace ga_ik::lab::internal {

inline constexpr double kMargin = 48.0;  // room for axis labels inside a panel

inline constexpr const char* kAxis = "#555555";
inline constexpr const char* kGrid = "#dddddd";
inline constexpr const char* kTarget = "#cc0000";
inline constexpr const char* kSolvedEdge = "#0072b2";  // Okabe and Ito's blue
inline constexpr const char* kSolvedFill = "#8fc3e6";

// How wide a text is drawn: an average sans-serif character is some 0.58
// of its size wide.
double text_width(std::string_view text, double size);

// The first of the texts that fits in room pixels at the size, else the
// last: a narrow panel says the same in fewer words.
std::string_view fitting(double room, double size, std::span<const std::string_view> texts);
std::string_view fitting(double room, double size, std::initializer_list<std::string_view> texts);

// The forms of a title or a note, the longest first, then the shorter ones
// it gives after line ends.
std::vector<std::string_view> forms_of(std::string_view text);

// A panel's title at 14 px. A title may give shorter forms after line
// ends, each tried in turn; where none fits, the whole title on two lines
// (the extra height returned, for the plot to start below it) where the
// panel may take them, else smaller, down to 11 px.
inline constexpr double kTitleLine = 16;
double draw_title(Svg& svg, double width, std::string_view title, bool may_wrap = true);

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
LogAxis log_axis(double smallest, double largest, double from, double to);

// Grid lines and labels at the powers of ten of a horizontal log axis, and
// of a vertical one.
void draw_log_ticks_x(Svg& svg, const LogAxis& axis, double top, double bottom);
void draw_log_ticks_y(Svg& svg, const LogAxis& axis, double left, double right);

// A step of 1, 2 or 5 times a power of ten that splits [0, largest] into at
// most five parts.
double nice_step(double largest);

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
LegendLayout lay_out_legend(std::vector<LegendEntry>& legend, double width, double note_indent);

// The entries from below the plot's bottom, a sample line before each that
// has one; a note without one starts note_indent to the right, the rest of
// an entry under its text.
void draw_legend(Svg& svg, const std::vector<LegendEntry>& legend, const LegendLayout& layout,
                 double width, double bottom, double note_indent);

}  // namespace ga_ik::lab::internal
