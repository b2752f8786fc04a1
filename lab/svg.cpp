/*
 * Builds an SVG drawing as text. Each drawing function appends one finished element to the body of
 * the Svg it is given, and svg_document wraps that body in the XML head, the root element and a
 * white background. Elements paint in the order of the calls, so what is drawn later covers what
 * came before. Numbers go through append and labels through xml_escape.
 */
#include "lab/svg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Declared apart from its definition because GCC does not accept the attribute on a definition;
// with it the compiler checks the arguments against the format.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the whole text needs, not what it stored: for 600 characters it
  // returns 600 while the buffer holds 511 and the terminator. The minimum keeps the read inside
  // the buffer, and a negative result, an error, appends nothing.
  if (length > 0) out.append(buffer, std::min(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// Continues a start tag the caller has left open, and the caller closes it. An empty dash leaves
// the line solid, and opacity is written only below 1, the default in SVG.
void append_style(std::string& out, const Style& style) {
  append(out, " stroke=\"%s\" stroke-width=\"%.3g\" fill=\"%s\"", style.stroke, style.stroke_width,
         style.fill);
  if (style.dash[0] != '\0') append(out, " stroke-dasharray=\"%s\"", style.dash);
  if (style.opacity < 1.0) append(out, " opacity=\"%.3g\"", style.opacity);
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void svg_line(Svg& svg, double x1, double y1, double x2, double y2, const Style& style) {
  append(svg.body, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"", x1, y1, x2, y2);
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_polyline(Svg& svg, const Points& points, const Style& style) {
  svg.body += "<polyline points=\"";
  for (const auto& [x, y] : points) append(svg.body, "%.2f,%.2f ", x, y);
  svg.body += '"';
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_circle(Svg& svg, double cx, double cy, double r, const Style& style) {
  append(svg.body, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\"", cx, cy, r);
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_rect(Svg& svg, double x, double y, double width, double height, const Style& style) {
  append(svg.body, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"", x, y, width,
         height);
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_text(Svg& svg, double x, double y, std::string_view text, double size, const char* anchor,
              const char* fill) {
  // Only the start tag passes through append's buffer; the label is added directly, so its length
  // is not limited by it.
  append(svg.body,
         "<text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"%.3g\" "
         "text-anchor=\"%s\" fill=\"%s\">",
         x, y, size, anchor, fill);
  svg.body += xml_escape(text);
  svg.body += "</text>\n";
}

// SVG applies the rightmost transform first: the text is turned about its own origin, then moved
// to (x, y), so it reads upwards, centred on that point.
void svg_text_upright(Svg& svg, double x, double y, std::string_view text, double size) {
  append(svg.body,
         "<text transform=\"translate(%.2f %.2f) rotate(-90)\" font-family=\"sans-serif\" "
         "font-size=\"%.3g\" text-anchor=\"middle\">",
         x, y, size);
  svg.body += xml_escape(text);
  svg.body += "</text>\n";
}

// Shifts what is drawn until the matching svg_group_end; each begin needs its end, or the document
// is not well formed.
void svg_group_begin(Svg& svg, double dx, double dy) {
  append(svg.body, "<g transform=\"translate(%.2f %.2f)\">\n", dx, dy);
}

void svg_group_end(Svg& svg) { svg.body += "</g>\n"; }

std::string svg_document(const Svg& svg) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
         "viewBox=\"0 0 %.0f %.0f\">\n",
         svg.width, svg.height, svg.width, svg.height);
  append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", svg.width, svg.height);
  out += svg.body;
  out += "</svg>\n";
  return out;
}
