#include <csignal>
#include <cstdio>
#include <new>

#include "lab/arguments/arguments.h"
#include "lab/cli/commands.h"

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG, reported like any
  // failed write, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const ga_ik::lab::Result<ga_ik::lab::LabOptions> parsed =
        ga_ik::lab::parse_lab_arguments(argc, argv);
    if (!parsed) {
      std::fprintf(stderr, "ga_ik_lab: %s\n", parsed.error().c_str());
      return 2;
    }
    return ga_ik::lab::run_lab(parsed.value());
  } catch (const std::bad_alloc&) {
    // Under a limit the counts' cap did not foresee: one line, as for any
    // failure, and the pending files vanish with the process.
    std::fputs("ga_ik_lab: out of memory: give fewer runs (--count) or more memory\n", stderr);
    return 1;
  }
}
