/*
 * Runs the solver; what run_solver returns becomes the program's exit status.
 */
#include "solver/solver.h"

int main() { return ga_ik::run_solver(); }
