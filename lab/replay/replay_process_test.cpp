// The replay page as trace --html writes it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Base64 to bytes, written here apart from the lab's encoder.
std::string unbase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned word = 0;
  int bits = 0;
  for (const char c : text) {
    const std::size_t digit = digits.find(c);
    // The '=' signs of the padding are no digits, so they are skipped, and the bits left over at
    // the end are dropped.
    if (digit == std::string::npos) continue;
    // At most six bits wait from the digits before, so 24 bits hold all that is still to be
    // written.
    word = (word << 6 | static_cast<unsigned>(digit)) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((word >> bits) & 0xff);
    }
  }
  return out;
}

// Reads the records back with its own decoder and compares them with the CSV of the same run, so
// an error in the encoder cannot hide itself.
TEST(LabReplay, ReplayPageCarriesEveryGenerationOfTheRun) {
  const std::string csv = temp_path("replay.csv"), html = temp_path("replay.html");
  ASSERT_EQ(run_lab("trace --seed 2 --csv '" + csv + "' --html '" + html + "'").status, 0);
  const std::string page = slurp(html);
  // One file that works offline: nothing fetched, nothing linked. The
  // namespace of the SVG it saves names a vocabulary, and is never fetched.
  std::string fetched = page;
  const std::string svg_namespace = "\"http://www.w3.org/2000/svg\"";
  // Every occurrence has to go, since the namespace itself contains "http:", which the next loop
  // looks for.
  for (std::size_t at; (at = fetched.find(svg_namespace)) != std::string::npos;)
    fetched.erase(at, svg_namespace.size());
  for (const char* outside : {"http:", "https:", " src=", " href=", "@import"})
    EXPECT_EQ(fetched.find(outside), std::string::npos) << outside;
  const std::string key = "\"frames\":\"";
  const std::size_t start = page.find(key) + key.size();
  const std::string records = unbase64(page.substr(start, page.find('"', start) - start));
  const std::vector<std::string> rows = lines_of(slurp(csv));
  // The CSV's first line is its header; each line after it has one record of 49 bytes.
  ASSERT_EQ(records.size(), (rows.size() - 1) * 49);
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(records[at]); };
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const std::size_t base = k * 49;
    const unsigned best = byte(base + 36);
    ASSERT_LT(best, 10u);
    double angles[2];
    for (unsigned j = 0; j < 2; ++j) {
      unsigned number = 0;
      for (unsigned bit = 0; bit < 10; ++bit) {
        // Bits are counted from the start of all records. With best = 3 and j = 1 the gene is
        // number 7, so it starts 70 bits into the record: byte 8, bit 6.
        const std::size_t at = 8 * base + 10 * (2 * best + j) + bit;
        number |= ((static_cast<unsigned>(byte(at / 8)) >> (at % 8)) & 1u) << bit;
      }
      angles[j] = number / 128.0;
    }
    unsigned slots = 0;
    for (unsigned i = 0; i < 10; ++i) slots += byte(base + 25 + i);
    float fitness = 0;
    // The best fitness follows 25 bytes of genes, ten counts and two indices, hence byte 37.
    std::memcpy(&fitness, records.data() + base + 37, sizeof fitness);
    const std::vector<std::string> fields = csv_fields(rows[k + 1]);
    EXPECT_EQ(angles[0], std::strtod(fields[6].c_str(), nullptr)) << "generation " << k;
    EXPECT_EQ(angles[1], std::strtod(fields[7].c_str(), nullptr)) << "generation " << k;
    EXPECT_EQ(fitness, std::strtof(fields[2].c_str(), nullptr)) << "generation " << k;
    EXPECT_GE(slots, 90u) << "the truncated counts leave at most ten slots";
    EXPECT_LE(slots, 100u);
  }
  std::remove(csv.c_str());
  std::remove(html.c_str());
}

// 50,000 records of 49 bytes are 2.45 million bytes, about 3.27 million in base64, which leaves
// the rest of the page some 1.7 million.
TEST(LabReplay, ReplayOfAFiftyThousandGenerationRunStaysUnderFiveMegabytes) {
  const std::string html = temp_path("long.html");
  ASSERT_EQ(run_lab("trace --seed 1012 --html '" + html + "'").status, 0);
  EXPECT_LE(slurp(html).size(), 5u * 1000 * 1000);
  std::remove(html.c_str());
}

}  // namespace
