// Fuzzes the lab's command line: the input, split at NUL bytes, is the
// argument list. Whatever it is, parsing returns either options that keep
// the parser's promises or one line that names the fault without control
// characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lab/arguments/arguments.h"
#include "lab/machine/machine.h"

namespace {

using namespace ga_ik::lab;

// Calls abort itself, so the checks hold in builds where NDEBUG removes assert, and the fuzzer
// sees a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// Each NUL ends a word: the bytes of runs, NUL, --count, NUL, 5 become three arguments after the
// program's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"ga_ik_lab"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  // The last word has no NUL behind it. Empty input adds no word, which tests the missing command;
  // a lone NUL gives two empty ones.
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());

  const Result<LabOptions> parsed = parse_lab_arguments(static_cast<int>(argv.size()), argv.data());
  if (!parsed) {
    require(!parsed.error().empty());
    // The cast keeps bytes of 0x80 and above from being negative where char is signed.
    for (const char c : parsed.error()) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    return 0;
  }
  const LabOptions& options = parsed.value();
  if (options.command == Command::help || options.command == Command::version ||
      options.command == Command::report)
    return 0;
  const StudyPlan& study = options.study;
  require(study.count >= 1 && study.count <= max_runs());
  require(options.shard >= 1 && options.shard <= options.shards);
  // Added in 64 bits, so the sum cannot wrap where unsigned long has 32; count was shown to be at
  // least 1 above.
  require(std::uint64_t{study.first_seed} + study.count - 1 <= 4294967295u);
  require(options.jobs >= 1 && options.jobs <= kMaxJobs);
  require(options.command != Command::sweep || !study.values.empty());
  require((options.command == Command::sweep) == (study.kind == StudyKind::sweep));
  // The 1 lets index 0 stand where there are no values.
  require(study.baseline < std::max<std::size_t>(study.values.size(), 1));
  const LabSettings& s = study.settings;
  require(s.tail <= 10);
  require(s.mutation_d >= 1 && s.mutation_d <= 65536 && s.mutation_k <= s.mutation_d);
  require(s.stop > 0 && s.max_generations >= 1);
  require(s.arm.link1 > 0 && s.arm.link2 > 0);
  return 0;
}
