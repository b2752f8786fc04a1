// The study that per-run CSV files hold, read back: the rows of runs,
// compare or sweep, from one file or many slices in any order, a header
// once or many times.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/result/result.h"
#include "lab/study/study.h"

namespace ga_ik::lab {

// Reads the files ("-" for standard input) into the study of the command
// that wrote them. Refuses, naming the file and line, rows one command could
// not have made: unknown columns, a broken row, settings that differ where
// they cannot, the same seed twice for one setting, values that lack seeds
// the others have. With a baseline (a value as --baseline gives it), a
// sweep's values are set against it. Files of improvements, among the
// others, mark the runs on the ladders of the targets and budgets given
// (empty: the defaults); every run must then have its improvements, and
// they must end at its best. Slices of a study with parts missing are
// refused, naming them, unless `partial`: the study then holds the parts
// present, and says which it lacks. With `keep`, the study keeps every
// run's improvements too (Study::kept).
Result<Study> read_study(const std::vector<std::string>& files,
                         const std::optional<std::string>& baseline,
                         const std::vector<double>& targets = {},
                         const std::vector<std::uint64_t>& budgets = {}, bool partial = false,
                         bool keep = false);

}  // namespace ga_ik::lab
