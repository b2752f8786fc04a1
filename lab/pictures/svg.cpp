/*
 * Builds SVG markup as text: each drawing call appends a finished element to the body of the Svg
 * it is given, and svg_document wraps that body into a complete file. Elements stay in call order,
 * so later shapes paint over earlier ones. The shape functions open a tag, write the geometry, let
 * append_style add the look, then close the tag. Each group begun must be ended before
 * svg_document is called, or the XML is not well formed.
 */
#include "lab/pictures/svg.h"

#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// A coordinate or length in user units, to the hundredth.
std::string at(double value) { return fixed(value, 2); }

// name="value" with a leading blank.
std::string attribute(const char* name, const std::string& value) {
  // The value goes in verbatim, so it must already be valid between double quotes; only text
  // content passes through xml_escape.
  return std::string(" ") + name + "=\"" + value + "\"";
}

void append_style(std::string& out, const Style& style) {
  // Stroke and fill are written even at Style's defaults because SVG's own differ: without
  // fill="none" a polyline would be filled black.
  out += attribute("stroke", style.stroke) +
         attribute("stroke-width", general(style.stroke_width, 3)) + attribute("fill", style.fill);
  if (style.dash[0] != '\0') out += attribute("stroke-dasharray", style.dash);
  if (style.opacity < 1.0) out += attribute("opacity", general(style.opacity, 3));
}

std::string font(double size, const char* anchor) {
  return attribute("font-family", "sans-serif") + attribute("font-size", general(size, 3)) +
         attribute("text-anchor", anchor);
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  // One pass over the input, so the ampersands it inserts are not escaped again. Bytes of
  // multi-byte UTF-8 characters match none of the cases and pass through unchanged.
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
  svg.body += "<line" + attribute("x1", at(x1)) + attribute("y1", at(y1)) +
              attribute("x2", at(x2)) + attribute("y2", at(y2));
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_polyline(Svg& svg, const Points& points, const Style& style) {
  svg.body += "<polyline points=\"";
  for (const auto& [x, y] : points) svg.body += at(x) + "," + at(y) + " ";
  svg.body += '"';
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_circle(Svg& svg, double cx, double cy, double r, const Style& style) {
  svg.body += "<circle" + attribute("cx", at(cx)) + attribute("cy", at(cy)) + attribute("r", at(r));
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_rect(Svg& svg, double x, double y, double width, double height, const Style& style) {
  svg.body += "<rect" + attribute("x", at(x)) + attribute("y", at(y)) +
              attribute("width", at(width)) + attribute("height", at(height));
  append_style(svg.body, style);
  svg.body += "/>\n";
}

void svg_text(Svg& svg, double x, double y, std::string_view text, double size, const char* anchor,
              const char* fill) {
  svg.body += "<text" + attribute("x", at(x)) + attribute("y", at(y)) + font(size, anchor) +
              attribute("fill", fill) + ">" + xml_escape(text) + "</text>\n";
}

void svg_text_upright(Svg& svg, double x, double y, std::string_view text, double size) {
  // SVG applies the rightmost transform first: the text turns about its own origin, then moves to
  // (x, y). In the other order (14, 100) would land at (100, -14).
  svg.body += "<text" +
              attribute("transform", "translate(" + at(x) + " " + at(y) + ") rotate(-90)") +
              font(size, "middle") + ">" + xml_escape(text) + "</text>\n";
}

void svg_group_begin(Svg& svg, double dx, double dy) {
  svg.body += "<g" + attribute("transform", "translate(" + at(dx) + " " + at(dy) + ")") + ">\n";
}

void svg_group_end(Svg& svg) { svg.body += "</g>\n"; }

std::string svg_document(const Svg& svg) {
  const std::string width = fixed(svg.width, 0), height = fixed(svg.height, 0);
  const bool inches = svg.inches > 0;
  const std::string printed_width = inches ? fixed(svg.inches, 3) + "in" : width;
  // Height follows the drawing's proportions: 600 by 300 units at 6 inches across prints 3.000in
  // high. The width must not be zero here.
  const std::string printed_height =
      inches ? fixed(svg.inches * svg.height / svg.width, 3) + "in" : height;
  // The viewBox stays in user units whatever the printed size, so coordinates in the body need no
  // scaling. The white rectangle comes before the body, or it would cover the drawing.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg" +
         attribute("xmlns", "http://www.w3.org/2000/svg") + attribute("width", printed_width) +
         attribute("height", printed_height) + attribute("viewBox", "0 0 " + width + " " + height) +
         ">\n<rect" + attribute("width", width) + attribute("height", height) +
         attribute("fill", "white") + "/>\n" + svg.body + "</svg>\n";
}

}  // namespace ga_ik::lab
