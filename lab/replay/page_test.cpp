#include "lab/replay/page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lab/replay/record.h"
#include "lab/settings/settings.h"
#include "selection/selection.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

float float_at(const std::string& bytes, std::size_t at) {
  // Little-endian, as the page reads it.
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < 4; ++k)
    bits |= std::uint32_t{static_cast<unsigned char>(bytes[at + k])} << (8 * k);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(ReplayRecord, BytesInTheOrderThePageReadsThem) {
  Frame frame{std::vector<std::uint16_t>(POPULATION_SIZE),
              std::vector<std::uint16_t>(POPULATION_SIZE),
              std::vector<std::uint32_t>(POPULATION_SIZE), 0, 0};
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) {
    frame.first[i] = static_cast<std::uint16_t>(i == 0 ? 0x3ff : i);
    frame.second[i] = static_cast<std::uint16_t>(800 - i);
    frame.slots[i] = static_cast<std::uint32_t>(9 + i);
  }
  frame.elite = 4;
  frame.best = 7;
  const TraceRow row{3, 40, 0.25f, 8.5f, 2.0, 1.0, 0.5f, 1.5f};  // best, worst, mean distinct
  const std::string bytes = replay_record(row, frame);
  ASSERT_EQ(bytes.size(), kReplayRecordSize);
  // Gene numbers, ten bits each, least significant bit first: member 0's
  // first gene is 1023, its second 800, member 1's first 1.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  EXPECT_EQ(byte(0), 0xff);
  EXPECT_EQ(byte(1) & 0x03, 0x03);
  EXPECT_EQ((byte(1) >> 2 | (byte(2) & 0x0f) << 6), 800);
  EXPECT_EQ((byte(2) >> 4 | (byte(3) & 0x3f) << 4), 1);
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) EXPECT_EQ(byte(25 + i), 9 + i);
  EXPECT_EQ(byte(35), 4);
  EXPECT_EQ(byte(36), 7);
  EXPECT_EQ(float_at(bytes, 37), 0.25f);
  EXPECT_EQ(float_at(bytes, 41), 2.0f);
  EXPECT_EQ(float_at(bytes, 45), 8.5f);
}

TEST(ReplayRecord, LargerPopulationsAndWheelsTakeWiderFields) {
  // 300 members on 70,000 slots: 750 bytes of genes, four a slot count,
  // two an index.
  constexpr std::size_t n = 300;
  Frame frame{std::vector<std::uint16_t>(n, 5), std::vector<std::uint16_t>(n, 804),
              std::vector<std::uint32_t>(n, 233), 300, 299};
  frame.slots[1] = 66000;
  const RecordLayout layout = record_layout(n, 70000);
  EXPECT_EQ(layout.genes, 750u);
  EXPECT_EQ(layout.slot_bytes, 4u);
  EXPECT_EQ(layout.index_bytes, 2u);
  EXPECT_EQ(layout.size, 750u + 1200 + 4 + 12);
  const TraceRow row{3, 40, 0.25f, 8.5f, 2.0, 1.0, 0.5f, 1.5f};
  const std::string bytes = replay_record(row, frame, 70000);
  ASSERT_EQ(bytes.size(), layout.size);
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  // The last member's second gene: bits 5990 to 5999, 804.
  EXPECT_EQ((byte(748) >> 6 | byte(749) << 2), 804u);
  EXPECT_EQ(byte(750) | byte(751) << 8, 233u);
  EXPECT_EQ(byte(754) | byte(755) << 8 | byte(756) << 16, 66000u);
  EXPECT_EQ(byte(1950) | byte(1951) << 8, 300u);  // the elite's slot: none
  EXPECT_EQ(byte(1952) | byte(1953) << 8, 299u);
  EXPECT_EQ(float_at(bytes, 1954), 0.25f);
  // ga_ik's own: one byte each, 49 in all.
  EXPECT_EQ(record_layout(POPULATION_SIZE, WHEEL_SLOTS).size, kReplayRecordSize);
  EXPECT_EQ(record_layout(254, 255).index_bytes, 1u);
  EXPECT_EQ(record_layout(255, 256).index_bytes, 2u);
  EXPECT_EQ(record_layout(255, 256).slot_bytes, 2u);
  EXPECT_EQ(record_layout(2, 65536).slot_bytes, 4u);
}

TEST(ReplayPage, CarriesTheSettingsAsGiven) {
  LabSettings settings;
  settings.arm = {4, 3.5, -1.25, 2};
  settings.mutation_k = 1;
  settings.mutation_d = 3;
  settings.tail = 3;
  settings.elitism = false;
  settings.stop = 0.125;
  const SeededRun run{.seed = 42, .evaluations = 10, .draws = 200, .distinct = 10};
  const std::string page = replay_page(run, {}, {}, settings);
  // The settings given, then the others at their defaults, every one of the
  // table's named once, and the table's head of those that are not ga_ik's.
  const std::string given =
      "{\"seed\":42,\"target\":[-1.25,2],\"links\":[4,3.5],\"mutation\":[1,3],\"tail\":3,"
      "\"elitism\":false,\"stop\":0.125,\"restart\":null,\"max-generations\":1000000,";
  const std::string text =
      ",\"text\":\"target -1.25,2, links 4,3.5, mutation 1/3, tail 3, elitism off, stop "
      "0.125\",\"frames\":\"\",\"generations\":0,\"solved\":false,\"stuck\":false}";
  const std::size_t from = page.find(given), to = page.find(text);
  ASSERT_NE(from, std::string::npos) << page;
  ASSERT_NE(to, std::string::npos) << page;
  const std::string members = page.substr(from, to - from);
  for (const SettingRule& rule : setting_rules()) {
    const std::string member = "\"" + std::string(rule.name) + "\":";
    EXPECT_NE(members.find(member), std::string::npos) << rule.name;
    EXPECT_EQ(members.find(member), members.rfind(member)) << rule.name;
  }
}

TEST(ReplayPage, CarriesTheTableOfSettingsForItsFields) {
  // Every setting with its default as the command line writes it; texts
  // that could end the script element come escaped.
  const std::string page = replay_page(
      {.seed = 7, .evaluations = 10, .draws = 200, .distinct = 10, .solved = true}, {}, {}, {});
  const std::size_t at = page.find(R"(<script id="settings-table" type="application/json">)");
  ASSERT_NE(at, std::string::npos);
  const std::string table = page.substr(at, page.find("</script>", at) - at);
  for (const SettingRule& rule : setting_rules())
    EXPECT_NE(table.find("{\"name\":\"" + std::string(rule.name) + "\""), std::string::npos)
        << rule.name;
  EXPECT_NE(table.find(R"("name":"tail","flag":false,"value":"N")"), std::string::npos) << table;
  EXPECT_NE(table.find(R"("default":"2/100")"), std::string::npos) << table;
  EXPECT_NE(table.find(R"("name":"elitism","flag":true,"value":null)"), std::string::npos);
  EXPECT_NE(table.find(R"(rand() % D \u003c K)"), std::string::npos) << table;
  EXPECT_EQ(table.find('<', 1), std::string::npos) << table;
}

// The one page in its two forms: a replay carries its run and no core, the
// playground the core and no run; neither keeps a placeholder.
TEST(ReplayPage, ReplayAndPlaygroundAreOnePageWithTheirOwnContents) {
  const std::string replay = replay_page(
      {.seed = 7, .evaluations = 10, .draws = 200, .distinct = 10, .solved = true}, {}, {}, {});
  const std::string module("\0asm\x01", 5);
  const std::string playground = playground_page(module);
  for (const std::string* page : {&replay, &playground})
    EXPECT_EQ(page->find("{{"), std::string::npos);
  EXPECT_NE(replay.find(R"(<script id="module" type="application/octet-stream"></script>)"),
            std::string::npos);
  EXPECT_NE(replay.find("<title>ga_ik_lab: replay of seed 7</title>"), std::string::npos);
  EXPECT_NE(playground.find(R"(<script id="data" type="application/json">null</script>)"),
            std::string::npos);
  EXPECT_NE(playground.find(">" + base64(module) + "</script>"), std::string::npos);
  // Beyond the two placeholders the pages are the same text.
  EXPECT_EQ(replay.substr(replay.find("</script>", replay.find("id=\"module\""))),
            playground.substr(playground.find("</script>", playground.find("id=\"module\""))));
}

}  // namespace
