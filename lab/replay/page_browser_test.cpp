// The replay page opened in a real browser (headless Chromium): at a few
// generations it shows what the trace's CSV says, logs no error, and draws.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/run_process.h"

namespace {

// Skips the test where no browser was found, except in CI, where the
// browser tests must run.
#define REQUIRE_CHROMIUM()                                                               \
  do {                                                                                   \
    if (std::string(CHROMIUM_PATH).empty()) {                                            \
      if (std::getenv("CI")) FAIL() << "CI must run the browser tests: no chromium";     \
      GTEST_SKIP() << "no chromium found: install it (Debian: apt-get install chromium)" \
                      " and configure again";                                            \
    }                                                                                    \
  } while (false)

// The flags of a quiet headless browser that reaches for no network of its
// own; as root it cannot start without --no-sandbox.
std::string browser(const std::string& profile) {
  // The paths stand in single quotes because the tests place this whole command inside the double
  // quotes of sh -c.
  std::string command = "'" CHROMIUM_PATH
                        "' --headless --disable-gpu --disable-quic --no-first-run "
                        "--disable-background-networking --disable-component-update "
                        "--disable-sync --hide-scrollbars --enable-logging=stderr --v=0 "
                        "--user-data-dir='" +
                        profile + "'";
  if (geteuid() == 0) command += " --no-sandbox";
  return command;
}

struct Trace {
  std::string page;
  std::vector<std::vector<std::string>> rows;  // the CSV's rows, fields split
};

const Trace& seed_two() {
  // A static local, so the trace runs once and both tests share its page and rows.
  static const Trace trace = [] {
    Trace t;
    t.page = temp_path("replay.html");
    const std::string csv = temp_path("replay.csv");
    const std::string command = "'" GA_IK_LAB_PATH "' trace --seed 2 --csv '" + csv + "' --html '" +
                                t.page + "' >/dev/null";
    // A failed command gives a trace without rows, which the row count asserted in the first test
    // then reports.
    if (std::system(command.c_str()) != 0) return t;
    std::string text = slurp(csv);
    // Starts after the first line end, which skips the CSV's header.
    std::size_t start = text.find('\n') + 1;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      // Starts with one empty field and opens another at each comma, so empty fields keep their
      // place: "1,,3" gives three fields and the column numbers used below stay right.
      std::vector<std::string> fields(1);
      for (std::size_t i = start; i < end; ++i) {
        if (text[i] == ',')
          fields.emplace_back();
        else
          fields.back().push_back(text[i]);
      }
      t.rows.push_back(fields);
      start = end + 1;
    }
    return t;
  }();
  return trace;
}

// The text of the element with the given id in a dumped page.
std::string element_text(const std::string& dom, const std::string& id) {
  // Reads from the end of the element's opening tag to the next '<', so only text before a child
  // element is returned. A missing id gives a text that names it, which makes the failed
  // comparison readable.
  const std::size_t at = dom.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "<no element " + id + ">";
  const std::size_t open = dom.find('>', at) + 1;
  return dom.substr(open, dom.find('<', open) - open);
}

std::string fixed(double value, int decimals) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

TEST(ReplayPage, ShowsTheGenerationOfItsAddressAsTheCsvHasIt) {
  REQUIRE_CHROMIUM();
  const Trace& trace = seed_two();
  // Pins the length of this seed's run. It guards the fixed index 6000 below, and a change in the
  // algorithm's course for seed 2 will need a new number here.
  ASSERT_EQ(trace.rows.size(), 12686u);
  const std::string profile = temp_path("profile");
  for (const std::size_t k : {std::size_t{0}, std::size_t{6000}, trace.rows.size() - 1}) {
    // Each opening starts from an empty profile, so nothing the browser kept from the previous one
    // can affect it.
    std::system(("rm -rf '" + profile + "'").c_str());
    // The virtual time budget lets the page's timers run for up to 10 seconds of its own clock
    // before the document is dumped. The part after # chooses the generation to show.
    const Outcome outcome = run_process("/bin/sh",
                                        "-c \"" + browser(profile) +
                                            " --virtual-time-budget=10000 --dump-dom 'file://" +
                                            trace.page + "#g=" + std::to_string(k) + "'\"",
                                        "</dev/null");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string>& row = trace.rows[k];  // generation,evaluations,best,..
    EXPECT_EQ(element_text(outcome.out, "generation"), row[0]) << k;
    // The CSV's text is parsed and rounded again, so the two are compared at the six decimals the
    // page shows and not digit for digit.
    EXPECT_EQ(element_text(outcome.out, "fitness"), fixed(std::strtod(row[2].c_str(), nullptr), 6))
        << k;
    EXPECT_EQ(element_text(outcome.out, "theta1"), fixed(std::strtod(row[6].c_str(), nullptr), 7))
        << k;
    EXPECT_EQ(element_text(outcome.out, "theta2"), fixed(std::strtod(row[7].c_str(), nullptr), 7))
        << k;
    EXPECT_EQ(element_text(outcome.out, "errors"), "") << k;
    EXPECT_NE(outcome.out.find("data-ready=\"yes\""), std::string::npos)
        << "the script ran to its end";
    // What the page's console says reaches the browser's log.
    EXPECT_EQ(outcome.err.find(":CONSOLE"), std::string::npos) << outcome.err;
  }
  std::system(("rm -rf '" + profile + "'").c_str());
}

// The pixels of an 8-bit RGB or RGBA PNG, as RGB.
bool read_png(const std::string& bytes, std::vector<std::uint8_t>& rgb, std::size_t& width,
              std::size_t& height) {
  // PNG stores its numbers highest byte first: 00 00 05 00 is 1280. Going through unsigned char
  // keeps bytes from 0x80 up from turning negative.
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  // 33 bytes are the 8 of the signature and the 25 of a complete IHDR chunk, the least that can
  // hold the size and format.
  if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return false;
  std::string packed;
  std::size_t channels = 0;
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const std::uint32_t length = word(at);
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "IHDR") {
      width = word(at + 8);
      height = word(at + 12);
      const int depth = bytes[at + 16], colour = bytes[at + 17];
      // Colour type 2 is RGB and 6 is RGBA; palettes, greys and other depths are refused, as the
      // code below counts one byte per channel.
      if (depth != 8 || (colour != 2 && colour != 6)) return false;
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The compressed data may be split over several IDAT chunks, which form a single zlib
      // stream, so they are joined before unpacking.
      packed += bytes.substr(at + 8, length);
    }
    // A chunk has 12 bytes besides its data: length, type and checksum. The 13 bytes of IHDR thus
    // make 25, and the next chunk starts at 33. The checksum is not examined.
    at += 12 + length;
  }
  const std::size_t stride = width * channels;
  // Each row is preceded by a byte naming its filter: a row of 1280 RGB pixels takes 3841 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * height);
  // uncompress reads the room available from size and writes back the length it produced.
  uLongf size = raw.size();
  if (channels == 0 || uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                                  packed.size()) != Z_OK)
    return false;
  // Undo each row's filter, then keep red, green and blue.
  std::vector<std::uint8_t> image(stride * height);
  // Rows go from top to bottom and bytes from left to right, because each prediction uses bytes
  // already restored: a from the pixel to the left, b from above, c from above left, each in the
  // same channel. Beyond the edge they count as 0.
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= channels ? image[y * stride + x - channels] : 0;
      const int b = y > 0 ? image[(y - 1) * stride + x] : 0;
      const int c = x >= channels && y > 0 ? image[(y - 1) * stride + x - channels] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) {
        // The Paeth filter takes whichever neighbour is nearest to a + b - c, with ties going to
        // a, then b. For a = 10, b = 20 and c = 12 that sum is 18, so b is taken.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      // The cast keeps the sum modulo 256, as the filters require: 250 + 10 gives 4.
      image[y * stride + x] = static_cast<std::uint8_t>(raw[y * (stride + 1) + 1 + x] + predicted);
    }
  }
  rgb.clear();
  // Copies three bytes of each pixel and steps by the channel count, which drops the alpha of an
  // RGBA picture.
  for (std::size_t i = 0; i < image.size(); i += channels)
    rgb.insert(rgb.end(), image.begin() + static_cast<long>(i),
               image.begin() + static_cast<long>(i) + 3);
  return true;
}

TEST(ReplayPage, ScreenshotShowsTheArmsAndTheTarget) {
  REQUIRE_CHROMIUM();
  const Trace& trace = seed_two();
  const std::string profile = temp_path("profile_shot");
  const std::string shot = temp_path("shot.png");
  // An earlier screenshot is removed as well, so a browser that writes none cannot pass on an old
  // picture.
  std::system(("rm -rf '" + profile + "' '" + shot + "'").c_str());
  const Outcome outcome = run_process(
      "/bin/sh",
      "-c \"" + browser(profile) + " --virtual-time-budget=10000 --window-size=1280,1000 " +
          "--screenshot='" + shot + "' 'file://" + trace.page + "#g=300'\"",
      "</dev/null");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::uint8_t> rgb;
  std::size_t width = 0, height = 0;
  ASSERT_TRUE(read_png(slurp(shot), rgb, width, height));
  EXPECT_EQ(width, 1280u);
  std::size_t target = 0, drawn = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    // Leaves some room around the colour for smoothed edges: red from 181 to 227, with green and
    // blue below 40.
    if (std::abs(r - 204) < 24 && g < 40 && b < 40) ++target;  // #cc0000
    if (r < 200 || g < 200 || b < 200) ++drawn;
  }
  EXPECT_GT(target, 50u) << "the target's colour";
  // rgb.size() / 3 is the number of pixels, of which more than a twentieth must be clearly darker
  // than white: over 64000 in a picture of 1280 by 1000.
  EXPECT_GT(drawn, rgb.size() / 3 / 20) << "more than a blank page";
  std::system(("rm -rf '" + profile + "' '" + shot + "'").c_str());
}

}  // namespace
