// ga_ik_lab: the commands of the lab, run from parsed arguments.
#pragma once

#include "lab/arguments.h"

// Runs a parsed command; returns the exit status: 0, or 1 when a file or
// standard output could not be written or a worker failed.
int run_lab(const LabOptions& options);
