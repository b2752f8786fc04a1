// Writes the table of fitness/internal/turns.h as C++: the cosine and sine
// of every angle n / 128 on the gene grid, as this machine's C library
// gives them, in hexadecimal so that every bit is kept.
#include <cmath>
#include <cstdio>

#include "fitness/internal/turns.h"

int main() {
  std::printf("// Made by turn_table from the C library of the machine that built it.\n");
  std::printf("#include \"fitness/internal/turns.h\"\n\nnamespace ga_ik::internal {\n\n");
  std::printf("extern const Turn kTurns[kTurnSteps] = {\n");
  for (unsigned n = 0; n < ga_ik::internal::kTurnSteps; ++n) {
    const double angle = static_cast<double>(n) / ga_ik::kGeneScale;
    std::printf("    {%a, %a},\n", std::cos(angle), std::sin(angle));
  }
  std::printf("};\n\n}  // namespace ga_ik::internal\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
