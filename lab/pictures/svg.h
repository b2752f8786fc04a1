// A small SVG writer: shapes appended to a document in user units, text
// escaped for XML. Enough for the lab's pictures, nothing more.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ga_ik::lab {

struct Svg {
  double width, height;
  std::string body;
  // Inches the document is printed across, for a page to place it at its
  // size; 0: none said (a user unit is a pixel).
  double inches = 0;
  // Room a panel's title leaves at each side, for the letter a figure of
  // several panels gives each in its top-left corner.
  double title_inset = 0;
};

// How a shape is drawn: colours as SVG names or #rrggbb, "none" for none.
struct Style {
  const char* stroke = "black";
  double stroke_width = 1.0;
  const char* fill = "none";
  const char* dash = "";  // e.g. "4 3"; empty for a solid line
  double opacity = 1.0;
};

using Points = std::vector<std::pair<double, double>>;

void svg_line(Svg& svg, double x1, double y1, double x2, double y2, const Style& style);
void svg_polyline(Svg& svg, const Points& points, const Style& style);
void svg_circle(Svg& svg, double cx, double cy, double r, const Style& style);
void svg_rect(Svg& svg, double x, double y, double width, double height, const Style& style);
// anchor: "start", "middle" or "end".
void svg_text(Svg& svg, double x, double y, std::string_view text, double size = 12,
              const char* anchor = "start", const char* fill = "black");
// Text read bottom to top, centred on (x, y): a vertical axis's title.
void svg_text_upright(Svg& svg, double x, double y, std::string_view text, double size = 12);
// Opens and closes a group moved by (dx, dy).
void svg_group_begin(Svg& svg, double dx, double dy);
void svg_group_end(Svg& svg);

// The whole document, with its XML declaration and a white background.
std::string svg_document(const Svg& svg);

std::string xml_escape(std::string_view text);

}  // namespace ga_ik::lab
