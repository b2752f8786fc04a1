#include "solver/solver.h"

int main() { return run_solver(); }
