// Work spread over worker processes.
//
// The C library's rand has one state per process, so seeded runs that go
// side by side need processes of their own: the parent hands item numbers
// to forked workers through pipes, a few at a time and the next to whichever
// answers first, and hands each result on in item order, so the results
// are the same for any number of workers.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "lab/result/result.h"

namespace ga_ik::lab {

// What a pool of workers computes: item(i, out) writes item i's result, of
// any size, to out (which it finds empty); take(i, result) receives the
// results in item order, in the calling process; progress(done) is called
// as results arrive; name(i) names item i in a failure's message ("seed
// 14"); note, when given, hears of fewer workers than asked for.
struct WorkItems {
  std::size_t count;
  std::function<void(std::size_t, std::vector<unsigned char>&)> item;
  std::function<void(std::size_t, std::span<const unsigned char>)> take;
  std::function<void(std::size_t)> progress;
  std::function<std::string(std::size_t)> name;
  std::function<void(const std::string&)> note = {};
};

// Computes every item in up to jobs workers (in this process when jobs is
// 1) and hands every result to take, in item order. Fails when
// the workers cannot be started or waited for, or when a worker dies or
// ends before it answers for every item it was given: the message then
// names the items that worker held, the first of them the one it was
// working on.
Status run_items(const WorkItems& work, unsigned jobs);

// run_items for results of a plain type.
// REQUIRES: T has no padding, so that no undefined byte travels.
template <class T, class Item, class Progress, class Name>
Result<std::vector<T>> run_in_workers(std::size_t count, unsigned jobs, Item item,
                                      Progress progress, Name name,
                                      std::function<void(const std::string&)> note = {}) {
  static_assert(std::is_trivially_copyable_v<T>, "results travel as bytes");
  std::vector<T> results(count);
  const WorkItems work{count,
                       [&](std::size_t i, std::vector<unsigned char>& out) {
                         const T result = item(i);
                         out.resize(sizeof(T));
                         std::memcpy(out.data(), &result, sizeof(T));
                       },
                       [&](std::size_t i, std::span<const unsigned char> result) {
                         std::memcpy(&results[i], result.data(), sizeof(T));
                       },
                       progress,
                       name,
                       std::move(note)};
  if (Status ran = run_items(work, jobs); !ran) return Failure{ran.error()};
  return results;
}

}  // namespace ga_ik::lab
