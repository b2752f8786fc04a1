#include <csignal>
#include <cstdio>

#include "lab/cli/arguments.h"
#include "lab/cli/commands.h"

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG, reported like any
  // failed write, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const ga_ik::lab::Result<ga_ik::lab::LabOptions> parsed =
      ga_ik::lab::parse_lab_arguments(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "ga_ik_lab: %s\n", parsed.error().c_str());
    return 2;
  }
  return ga_ik::lab::run_lab(parsed.value());
}
