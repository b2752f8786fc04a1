// ga_ik_lab's commands, run from parsed arguments.
#pragma once

#include "lab/arguments/arguments.h"
#include "lab/result/result.h"

namespace ga_ik::lab {

// Runs a parsed command; returns the exit status: 0, 1 when a file or
// standard output could not be written or a worker failed, 2 when the
// settings' runs could never end. Failures are reported on standard error.
int run_lab(const LabOptions& options);

// Puts "-" for each output path that names standard output (/dev/stdout
// too), so that two outputs there are seen as one place, and refuses two
// outputs that go to one place.
Status place_outputs(LabOptions& options);

}  // namespace ga_ik::lab
