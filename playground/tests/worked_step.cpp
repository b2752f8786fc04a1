// How a traced run's step was bred, as this native build works it through,
// for the browser build to give byte for byte:
//   worked_step STEP trace [OPTIONS...]
// prints the JSON the playground's core answers for the same words.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lab/arguments/arguments.h"
#include "lab/runs/worked.h"

int main(int argc, char** argv) {
  using namespace ga_ik::lab;
  if (argc < 3) {
    std::fputs("usage: worked_step STEP trace [OPTIONS...]\n", stderr);
    return 2;
  }
  const auto step = static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10));
  std::vector<const char*> words{"ga_ik_lab"};
  for (int i = 2; i < argc; ++i) words.push_back(argv[i]);
  const Result<LabOptions> options =
      parse_lab_arguments(static_cast<int>(words.size()), words.data());
  if (!options) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    return 2;
  }
  const StudyPlan& plan = options.value().study;
  const Result<WorkedStep> worked =
      work_step(static_cast<unsigned>(plan.first_seed), plan.settings, step);
  if (!worked) {
    std::fprintf(stderr, "%s\n", worked.error().c_str());
    return 1;
  }
  std::fputs(worked_json(worked.value()).c_str(), stdout);
  return 0;
}
