// The per-run CSV written a piece at a time is the file written whole.
#include "lab/study/study.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lab/result/result.h"
#include "lab/runs/runs.h"

namespace ga_ik::lab {
namespace {

// Builds a plain, a compare and a sweep study from the same 40 seeds, then holds write_study_csv
// to study_csv as the reference for each of them.
TEST(StudyCsv, PiecesMakeTheWholeFileAndAFailureEndsThem) {
  LabSettings settings;
  settings.max_generations = 30;
  LabSettings narrow = settings;
  narrow.tail = 1;
  std::vector<SeededRun> ga, random, tail1;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    ga.push_back(run_ga(seed, settings));
    random.push_back(random_search(seed, settings));
    // The same seed runs under both settings, so tail is the only setting that differs between ga
    // and tail1.
    tail1.push_back(run_ga(seed, narrow));
  }
  Study runs, compare, sweep;
  runs.runs = compare.runs = ga;
  compare.kind = StudyKind::compare;
  compare.random = random;
  sweep.kind = StudyKind::sweep;
  sweep.vary = "tail";
  sweep.values = {{"5", settings, ga}, {"1", narrow, tail1}};
  for (Study* study : {&runs, &compare, &sweep}) {
    study->count = 40;
    study->settings = settings;
    study->whole = {1, 40, 1};
    const std::string whole = study_csv(*study);
    std::vector<std::string> pieces;
    const Status written = write_study_csv(*study, 1000, [&](std::string_view piece) {
      pieces.emplace_back(piece);
      return done();
    });
    ASSERT_TRUE(written);
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, whole);
    // Each piece but the last ends at the first row past the piece's size.
    ASSERT_GT(pieces.size(), 2u);
    // The last piece holds whatever is left and may be short, so the loop stops before it; having
    // more than two pieces ensures that it checks something.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::string& piece = pieces[i];
      EXPECT_GE(piece.size(), 1000u);
      // Dropping the final newline makes rfind find the end of the row before. With rows of 150
      // bytes a piece ends at 1050 and that newline sits at 899, below 1000.
      EXPECT_LT(piece.substr(0, piece.size() - 1).rfind('\n'), 1000u) << i;
    }
    int calls = 0;
    // The sink fails on its second call; calls staying at 2 shows that nothing more is handed over
    // after a failure.
    const Status failed = write_study_csv(*study, 1000, [&](std::string_view) {
      return ++calls == 2 ? Status{Failure{"disk full"}} : done();
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
    EXPECT_EQ(calls, 2);
  }
}

}  // namespace
}  // namespace ga_ik::lab
