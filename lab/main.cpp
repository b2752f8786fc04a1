#include <cstdio>

#include "lab/lab.h"

int main(int argc, char** argv) {
  const ParsedArguments parsed = parse_lab_arguments(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "ga_ik_lab: %s\n", parsed.error.c_str());
    return 2;
  }
  return run_lab(parsed.options);
}
