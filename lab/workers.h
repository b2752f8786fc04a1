// Work spread over worker processes.
//
// The C library's rand has one state per process, so seeded runs that go
// side by side need processes of their own: the parent hands item numbers
// to forked workers through pipes, a few at a time and the next to whichever
// answers first, and files each result in item order, so the results are
// the same for any number of workers.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// What went wrong, and the items of the worker that failed: held of them,
// first to last (a worker holds up to two at a time). held is 0 when no
// items are to blame: the workers could not be started or waited for, or
// one ended while it held nothing.
struct WorkerFailure {
  std::string reason;
  std::size_t held = 0;
  std::size_t first = 0, last = 0;
};

// Computes item(i, out) for every i below count in up to jobs workers
// (in this process when jobs is 1), each result size bytes long, into
// results (count * size bytes). progress(done) is called as results arrive.
// Returns false and fills failure when a worker dies or ends before it
// answers for every item it was given.
bool run_items(std::size_t count, unsigned jobs, std::size_t size,
               const std::function<void(std::size_t, unsigned char*)>& item,
               const std::function<void(std::size_t)>& progress,
               std::vector<unsigned char>& results, WorkerFailure& failure);

// run_items for results of a plain type.
template <class T, class Item, class Progress>
bool run_in_workers(std::size_t count, unsigned jobs, Item item, Progress progress,
                    std::vector<T>& results, WorkerFailure& failure) {
  static_assert(std::is_trivially_copyable_v<T>, "results travel as bytes");
  std::vector<unsigned char> bytes;
  const bool ok = run_items(
      count, jobs, sizeof(T),
      [&](std::size_t i, unsigned char* out) {
        const T result = item(i);
        std::memcpy(out, &result, sizeof(T));
      },
      progress, bytes, failure);
  results.resize(ok ? count : 0);
  if (ok && count > 0) std::memcpy(results.data(), bytes.data(), bytes.size());
  return ok;
}
