/*
 * Packs one generation of a run into bytes and writes bytes as base64 text. replay_record takes
 * its field widths from record_layout, sets the genes bit by bit in a zeroed block, then appends
 * the counts, the two indices and the floats in that order, so a reader can find each field from
 * the layout alone.
 */
#include "lab/replay/record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ga_ik::lab {

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void put_float(std::string& out, float value) {
  static_assert(sizeof(float) == 4);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 4; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xff);
}

}  // namespace

std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 3; ++k)
      word = word << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes gives n + 1 digits and is filled up with '=': one byte left over gives
    // two digits and two signs.
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(word >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

RecordLayout record_layout(std::size_t population, unsigned slots) {
  RecordLayout layout{};
  // Rounded up to whole bytes: ten members take 200 bits, so 25 bytes, and 25 + 10 + 2 + 12 makes
  // 49.
  layout.genes = (2 * population * GENE_BITS + 7) / 8;
  layout.slot_bytes = slots < 256 ? 1 : slots < 65536 ? 2 : 4;
  layout.index_bytes = population + 1 < 256 ? 1 : 2;
  layout.size = layout.genes + population * layout.slot_bytes + 2 * layout.index_bytes + 12;
  return layout;
}

namespace {

void put_whole(std::string& out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xff);
}

}  // namespace

std::string replay_record(const TraceRow& row, const Frame& frame, unsigned slots) {
  const std::size_t members = frame.first.size();
  const RecordLayout layout = record_layout(members, slots);
  std::string out(layout.genes, '\0');
  for (std::size_t j = 0; j < 2 * members; ++j) {
    const unsigned value = j % 2 == 0 ? frame.first[j / 2] : frame.second[j / 2];
    for (std::size_t k = 0; k < GENE_BITS; ++k) {
      // Member 1's first gene is j = 2, so it starts at bit 20: byte 2, bit 4.
      const std::size_t bit = GENE_BITS * j + k;
      if ((value >> k) & 1u)
        out[bit / 8] = static_cast<char>(static_cast<unsigned char>(out[bit / 8]) | 1u << bit % 8);
    }
  }
  for (const std::uint32_t count : frame.slots) put_whole(out, count, layout.slot_bytes);
  put_whole(out, frame.elite, layout.index_bytes);
  put_whole(out, frame.best, layout.index_bytes);
  put_float(out, row.best);
  put_float(out, static_cast<float>(row.mean));
  put_float(out, row.worst);
  return out;
}

}  // namespace ga_ik::lab
