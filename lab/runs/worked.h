// One step of a run worked through, for a student: how the population after
// it was bred from the one before, draw by draw. The run is made again from
// its seed up to the step, the generator's state taken there, and the step
// bred once more with the very operators of a run, one call at a time,
// reading the values each call drew; the result must be the run's next
// population, with as many draws, or the step is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lab/result/result.h"
#include "lab/settings/settings.h"

namespace ga_ik::lab {

// A parent drawn: the wheel's slot (the draw modulo the slots) and the
// member that owns it.
struct ParentDraw {
  std::uint32_t slot, member;
};

// A mating: its parents' draws in pairs, drawn again while both fell to
// one member (the last pair gives the parents); whether it crossed them,
// and the draw that said so (modulo the crossover's D; none where every
// mating crosses); and where it crossed them, for each gene, first then
// second, the tail lengths drawn, the last the one kept (one before it
// left a gene out of range, and was undone).
struct WorkedMating {
  std::vector<ParentDraw> draws;
  bool crossed = true;
  std::vector<std::uint32_t> cross;
  std::vector<std::uint32_t> tails[2];
};

// A child, k or k + N / 2 of mating k: its genes' numbers after
// crossover, the bits mutation flipped in each (a mask of the number's
// bits), its passes (more than one where a pass left a gene out of
// range), its genes at the end and its fitness once scored.
struct WorkedChild {
  std::uint16_t crossed[2];
  std::uint16_t flipped[2];
  std::uint32_t passes[2];
  std::uint16_t genes[2];
  float fitness;
};

struct WorkedStep {
  std::size_t step = 0;      // the step bred from; the worked one is step + 1
  bool fresh_start = false;  // a restart: new random members, no mating
  std::vector<WorkedMating> matings;
  std::vector<WorkedChild> children;
  std::uint32_t best = 0;   // step's best member, the one elitism carries over
  std::uint32_t elite = 0;  // the child it replaced; N without elitism
  std::uint64_t draws = 0;  // the step's draws, every one of them accounted for
};

// How step + 1 of the run of seed under settings was bred from step (0:
// the first population). Refused where the run ends at or before step.
Result<WorkedStep> work_step(unsigned seed, const LabSettings& settings, std::size_t step);

// The worked step as the playground's page reads it: {"step", "fresh",
// "best", "elite", "draws", "matings": [{"draws": [[slot, member], ...],
// "crossed", "cross": [...], "tails": [[...], [...]]}], "children":
// [{"crossed", "flipped", "passes", "genes": [first, second], "fitness"}]},
// the fitness to 9 digits.
std::string worked_json(const WorkedStep& worked);

}  // namespace ga_ik::lab
