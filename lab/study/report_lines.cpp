// Lines and fields of the files report reads.
#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "lab/study/internal/report_reading.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab::internal {

// The fields are views, not copies: of line itself when it holds no quote, otherwise of the
// strings in unquoted, so neither may change while the fields are in use. An empty line gives one
// empty field, and "a,,b" gives three.
void split_fields(const std::string& line, Fields& fields, std::vector<std::string>& unquoted) {
  fields.clear();
  // Most lines hold no quote: cut them at their commas whole.
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    const char* at = line.data();
    const char* const end = at + line.size();
    for (;;) {
      const auto* comma =
          static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(end - at)));
      const char* const stop = comma ? comma : end;
      fields.emplace_back(at, static_cast<std::size_t>(stop - at));
      if (!comma) return;
      at = comma + 1;
    }
  }
  unquoted.assign(1, std::string());
  bool quoted_field = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // Inside quotes a doubled quote stands for one: "a""b" in the file reads as a"b, and the
      // extra step of i passes over the second.
      if (quoted_field && i + 1 < line.size() && line[i + 1] == '"') {
        unquoted.back() += '"';
        ++i;
      } else {
        quoted_field = !quoted_field;
      }
    } else if (c == ',' && !quoted_field) {
      unquoted.emplace_back();
    } else {
      unquoted.back() += c;
    }
  }
  // The views are taken only once unquoted has stopped growing; a later emplace_back could move
  // the strings and leave earlier views dangling.
  for (const std::string& field : unquoted) fields.emplace_back(field);
}

std::vector<std::string> fields_of(const std::string& line) {
  Fields views;
  std::vector<std::string> unquoted;
  split_fields(line, views, unquoted);
  return {views.begin(), views.end()};
}

std::string named(const std::string& file) {
  return file == "-" ? std::string("standard input") : quoted(file);
}

std::FILE* open_file(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "r");
}

Result<LineRead> read_line(LineReader& in, std::string& line, const Place& place) {
  line.clear();
  for (;;) {
    if (in.begin == in.end) {
      if (in.ended) break;
      in.begin = 0;
      in.end = std::fread(in.block.data(), 1, in.block.size(), in.file);
      // A short read means either the end or an error, and only ferror tells which. Remembering
      // the end keeps the next call from reading the file again.
      if (in.end < in.block.size()) {
        if (std::ferror(in.file))
          return Failure{"cannot read " + named(place.file) + ": " + std::strerror(errno)};
        in.ended = true;
      }
      if (in.end == 0) break;
    }
    const char* const from = in.block.data() + in.begin;
    const auto* const end = static_cast<const char*>(std::memchr(from, '\n', in.end - in.begin));
    const std::size_t taken = end ? static_cast<std::size_t>(end - from) : in.end - in.begin;
    // Checked before the append, so a file without line ends cannot grow line past the limit.
    if (line.size() + taken > kLongestRow)
      return Failure{place.at() + ": a line longer than " + whole(kLongestRow) +
                     " bytes, which no row is"};
    line.append(from, taken);
    in.begin += taken;
    if (end) {
      ++in.begin;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (place.line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      return LineRead::line;
    }
  }
  // The last line needs its line end too: a file cut short could otherwise turn 1250 into a
  // believable 125.
  if (!line.empty()) return Failure{place.at() + ": a row without its line end"};
  return LineRead::end;
}

}  // namespace ga_ik::lab::internal
