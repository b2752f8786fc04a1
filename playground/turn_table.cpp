// Writes playground/turns.h's table as C++: the cosine and sine of every
// angle n / 128 on the gene grid, as this machine's C library gives them,
// in hexadecimal so that every bit is kept.
#include <cmath>
#include <cstdio>

#include "genome/genome.h"
#include "playground/turns.h"

int main() {
  static_assert(ga_ik::playground::kTurnSteps == 2 * ((1u << ga_ik::GENE_BITS) - 1) + 1);
  static_assert(ga_ik::playground::kTurnScale == ga_ik::kGeneScale);
  const char* const names[] = {"kTurnCos", "kTurnSin"};
  std::printf("// Made by turn_table from the native C library.\n");
  std::printf("#include \"playground/turns.h\"\n\nnamespace ga_ik::playground {\n");
  for (int which = 0; which < 2; ++which) {
    std::printf("\nextern const double %s[kTurnSteps] = {\n", names[which]);
    for (unsigned n = 0; n < ga_ik::playground::kTurnSteps; ++n) {
      const double angle = static_cast<double>(n) / ga_ik::kGeneScale;
      std::printf("    %a,\n", which == 0 ? std::cos(angle) : std::sin(angle));
    }
    std::printf("};\n");
  }
  std::printf("\n}  // namespace ga_ik::playground\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
