/*
 * Turns the command line into options for run_lab, whose return value becomes the exit status;
 * arguments that fail to parse exit with 2.
 */
#include <cstdio>

#include "lab/arguments.h"
#include "lab/commands.h"

int main(int argc, char** argv) {
  const ga_ik::lab::Result<ga_ik::lab::LabOptions> parsed =
      ga_ik::lab::parse_lab_arguments(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "ga_ik_lab: %s\n", parsed.error().c_str());
    return 2;
  }
  return ga_ik::lab::run_lab(parsed.value());
}
