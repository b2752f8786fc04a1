// What this machine gives a command: the cores it may run on and the
// memory that bounds how many runs it holds.
#pragma once

namespace ga_ik::lab {

// The most worker processes a command may ask for.
inline constexpr unsigned kMaxJobs = 256;

// The cores this process may run on, at least 1 and at most kMaxJobs; in
// a browser, which runs the lab in one worker, 1.
unsigned online_cores();

// The most runs one command holds (count times the values, twice for
// compare): a run takes 56 bytes and the statistics copy a few more, so a
// quarter of the memory this process may take at 4 times that; at least
// 100,000. That memory is the least of the machine's, the limits on the
// process's address space and data (ulimit -v, -d) and its cgroup's
// (what a batch scheduler or a container allows).
unsigned long max_runs();

}  // namespace ga_ik::lab
