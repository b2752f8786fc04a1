/*
 * Measures, places and draws a panel's title, log axes and legend, with every fit judged by an
 * estimated text width rather than a font's. The title has to come before the plot is placed,
 * because the height it returns moves the plot's top down. A legend takes two steps:
 * lay_out_legend wraps the entries in place and counts their rows, from which a caller can set the
 * plot's bottom, and draw_legend then writes them under that bottom. Nothing is kept between
 * calls; the drawing goes into the Svg passed in.
 */
#include "lab/pictures/internal/panel_parts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lab/text/text.h"

namespace ga_ik::lab::internal {

double text_width(std::string_view text, double size) {
  std::size_t characters = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts as one character.
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
  return 0.58 * size * static_cast<double>(characters);
}

std::string_view fitting(double room, double size, std::span<const std::string_view> texts) {
  for (const std::string_view text : texts)
    if (text_width(text, size) <= room) return text;
  // Needs at least one text: back() of an empty span is undefined.
  return texts.back();
}
std::string_view fitting(double room, double size, std::initializer_list<std::string_view> texts) {
  return fitting(room, size, std::span<const std::string_view>(texts.begin(), texts.size()));
}

// The forms are views into text, which must outlive them. There is always at least one, empty for
// an empty text, so front() and back() may be used on the result.
std::vector<std::string_view> forms_of(std::string_view text) {
  std::vector<std::string_view> forms;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    forms.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return forms;
    at = end + 1;
  }
}

double draw_title(Svg& svg, double width, std::string_view title, bool may_wrap) {
  const std::vector<std::string_view> forms = forms_of(title);
  // Centred, clear of the letter's room on both sides; else centred in what
  // the letter leaves on its right.
  const double inset = svg.title_inset;
  const std::pair<double, double> places[] = {{width - 8 - 2 * inset, width / 2},
                                              {width - 8 - inset, (width + inset) / 2}};
  // Places outside, forms inside: a shorter form centred in the panel is preferred to a longer one
  // pushed aside by the letter.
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
      // Further cuts only lengthen the tail, so this form is given up; a head that is too long may
      // still shrink.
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
  // Nothing fits even at 11 px: the last form is drawn all the same and may overrun.
  svg_text(svg, (width + inset) / 2, 18, forms.back(), 11, "middle");
  return 0;
}

LogAxis log_axis(double smallest, double largest, double from, double to) {
  const double low_power = std::floor(std::log10(smallest));
  const double high_power = std::ceil(std::log10(largest));
  // The logarithm of 0 is infinite and that of a negative value is NaN; either starts the axis at
  // 10^0.
  const double low = std::isfinite(low_power) ? std::clamp(low_power, -300.0, 300.0) : 0.0;
  // At least one decade, so that LogAxis::at never divides by zero: values from 3 to 250 give
  // powers 0 to 3, and 10 to 10 gives 1 to 2.
  const double high =
      std::isfinite(high_power) ? std::clamp(high_power, low + 1, low + 40) : low + 1;
  return {low, high, from, to};
}

void draw_log_ticks_x(Svg& svg, const LogAxis& axis, double top, double bottom) {
  for (double power = std::ceil(axis.low); power <= axis.high; ++power) {
    const double gx = axis.at(std::pow(10.0, power));
    svg_line(svg, gx, top, gx, bottom, {kGrid, 1.0});
    svg_text(svg, gx, bottom + 16, tick_label(std::pow(10.0, power)), 11, "middle", kAxis);
  }
}

void draw_log_ticks_y(Svg& svg, const LogAxis& axis, double left, double right) {
  for (double power = std::ceil(axis.low); power <= axis.high; ++power) {
    const double gy = axis.at(std::pow(10.0, power));
    svg_line(svg, left, gy, right, gy, {kGrid, 1.0});
    svg_text(svg, left - 6, gy + 4, tick_label(std::pow(10.0, power)), 11, "end", kAxis);
  }
}

double nice_step(double largest) {
  double step = 1.0;
  // An infinite largest would never let the loop below end. The step is never less than 1, even
  // for a largest below 1.
  if (!std::isfinite(largest) || largest > 1e300) return largest > 0 ? 1e300 : 1.0;
  while (largest / step > 5) {
    // The factors multiply to ten, so the step runs 1, 2, 5, 10, 20. For 30 it stops at 10, as 30
    // / 5 is still 6 parts.
    for (const double factor : {2.0, 2.5, 2.0}) {
      step *= factor;
      if (largest / step <= 5) break;
    }
  }
  return step;
}

LegendLayout lay_out_legend(std::vector<LegendEntry>& legend, double width, double note_indent) {
  constexpr double kSample = 30;  // the sample line and the gap after it
  double widest = 0;
  for (const LegendEntry& entry : legend)
    if (entry.style.first) widest = std::max(widest, text_width(entry.text, 11) + kSample);
  // Decided before wrapping: if the widest sampled entry fits in half the panel, none of them
  // needs to wrap.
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
      // Takes the last blank whose text before it still fits.
      std::size_t cut = std::string::npos;
      for (std::size_t at = rest.find(' ');
           at != std::string::npos && text_width(rest.substr(0, at), 11) <= fits;
           at = rest.find(' ', at + 1))
        cut = at;
      // A first word wider than the line cannot be cut and stays whole, overrunning it.
      if (cut == std::string::npos) break;
      lines.push_back(
          {rest.substr(0, cut), first ? entry.style : LegendEntry{}.style, sampled && !first});
      rest.erase(0, cut + 1);
      first = false;
    }
    lines.push_back({rest, first ? entry.style : LegendEntry{}.style, sampled && !first});
  }
  // The caller's entries become the wrapped lines, one for each cell pushed below.
  legend = std::move(lines);
  LegendLayout layout{{}, 0};
  double row = 0, column = 0;
  // Two sampled entries and a note get the cells (0, 0), (0, 1) and (1, 0), which makes 2 rows.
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
  // A last line with only its left half filled still counts as a row.
  layout.rows = row + (column > 0 ? 1 : 0);
  return layout;
}

// Takes the legend as lay_out_legend left it, with the same width and note_indent, since cells are
// matched to entries by index.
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
    // The 30 matches kSample in the layout, so wrapped text lines up under its entry's first line.
    svg_text(svg, lx + (style.first || continued ? 30 : note_indent), ly, label, 11);
  }
}

std::string tick_label(double value) {
  if (value >= 1e6) return general(value / 1e6) + "M";
  if (value >= 1e3) return general(value / 1e3) + "k";
  return general(value);
}

}  // namespace ga_ik::lab::internal
