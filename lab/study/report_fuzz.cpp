// Fuzzes report's reading of per-run CSV files: the input, split at NUL
// bytes, is the files' contents. Whatever they hold, reading gives either a
// study or one line that names the fault without control characters; a
// study's table is made, and its CSV reads back as the same study.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lab/study/report.h"
#include "lab/study/study.h"

namespace {

using namespace ga_ik::lab;

void require(bool condition) {
  if (!condition) std::abort();
}

// A directory of this process's own for the files.
const std::string& directory() {
  static const std::string made = [] {
    char name[] = "/tmp/ga_ik_report_fuzz.XXXXXX";
    require(mkdtemp(name) != nullptr);
    return std::string(name);
  }();
  return made;
}

std::vector<std::string> write_files(const std::vector<std::string>& contents) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    paths.push_back(directory() + "/" + std::to_string(i) + ".csv");
    std::FILE* out = std::fopen(paths.back().c_str(), "wb");
    require(out != nullptr);
    require(std::fwrite(contents[i].data(), 1, contents[i].size(), out) == contents[i].size());
    require(std::fclose(out) == 0);
  }
  return paths;
}

void require_one_line(const std::string& message) {
  require(!message.empty());
  for (const char c : message) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> contents(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && contents.size() < 4)
      contents.emplace_back();
    else
      contents.back() += static_cast<char>(data[i]);
  }
  const Result<Study> read = read_study(write_files(contents), std::nullopt);
  if (!read) {
    require_one_line(read.error());
    return 0;
  }
  std::FILE* null = std::fopen("/dev/null", "w");
  require(null != nullptr);
  print_study(null, read.value());
  std::fclose(null);
  // What report writes, it reads back.
  const std::string csv = study_csv(read.value());
  const Result<Study> again = read_study(write_files({csv}), std::nullopt);
  require(again && study_csv(again.value()) == csv);
  return 0;
}
