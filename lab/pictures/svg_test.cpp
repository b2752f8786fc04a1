/*
 * Checks the SVG writer by searching the markup it produces: escaping of text, the place of each
 * coordinate, and long input written without being cut.
 */
#include "lab/pictures/svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

TEST(Svg, TextIsEscapedForXml) {
  EXPECT_EQ(xml_escape("a < b & \"c\" > 'd'"), "a &lt; b &amp; &quot;c&quot; &gt; &apos;d&apos;");
  Svg svg{100, 50, ""};
  svg_text(svg, 1, 2, "</svg><script>");
  const std::string document = svg_document(svg);
  EXPECT_EQ(document.find("<script>"), std::string::npos);
  // The closing tag and its newline are 7 characters, so this holds only if the document ends with
  // them.
  EXPECT_EQ(document.rfind("</svg>"), document.size() - 7);
}

TEST(Svg, ShapesPutEachCoordinateWhereItIsGiven) {
  Svg svg{100, 50, ""};
  // The numbers run from 1 to 15 without repeats, so two swapped arguments cannot go unnoticed.
  svg_line(svg, 1, 2, 3, 4, {});
  svg_rect(svg, 5, 6, 7, 8, {});
  svg_circle(svg, 9, 10, 11, {});
  svg_polyline(svg, {{12, 13}, {14, 15}}, {});
  for (const char* part : {"<line x1=\"1.00\" y1=\"2.00\" x2=\"3.00\" y2=\"4.00\"",
                           "<rect x=\"5.00\" y=\"6.00\" width=\"7.00\" height=\"8.00\"",
                           "<circle cx=\"9.00\" cy=\"10.00\" r=\"11.00\"",
                           "<polyline points=\"12.00,13.00 14.00,15.00 \""})
    EXPECT_NE(svg.body.find(part), std::string::npos) << part << "\n" << svg.body;
}

TEST(Svg, LongTextIsWrittenWhole) {
  Svg svg{100, 50, ""};
  const std::string text(2000, 'x');
  svg_text(svg, 1, 2, text);
  EXPECT_NE(svg.body.find(">" + text + "</text>"), std::string::npos);
  Points many;
  for (int i = 0; i < 500; ++i) many.push_back({i, i});
  svg_polyline(svg, many, {});
  // The last point, followed by its blank and the closing quote, shows the list was written to its
  // end.
  EXPECT_NE(svg.body.find("499.00,499.00 \""), std::string::npos);
}

}  // namespace
