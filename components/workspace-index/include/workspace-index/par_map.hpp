// par_map: maps a worker over a list on up to 16 threads, which take the items one by one, and
// returns the results in the order of the items, as a plain call would.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace workspace_index {

// Fewer items than this are mapped on the calling thread.
inline constexpr std::size_t par_map_min_items = 64;
// The most worker threads par_map starts.
inline constexpr std::size_t par_map_max_threads = 16;

// The thread count for a machine reporting `available` (0 when it cannot tell): 4 when
// unknown, else the answer capped at 16.
constexpr std::size_t par_map_thread_count(std::size_t available) {
  if (available == 0) return 4;
  return available < par_map_max_threads ? available : par_map_max_threads;
}

// The number of worker threads for `items` on `threads`; 0 when the items are mapped on the
// calling thread.
constexpr std::size_t par_map_workers(std::size_t items, std::size_t threads) {
  if (items < par_map_min_items || threads <= 1) return 0;
  return threads;
}

// Maps `worker` over `items` with the thread count of `available` (see par_map_thread_count).
// Each item is handed to the worker exactly once. The workers take the items one at a time, in
// item order, each the next one nobody has taken yet, so that a few long items keep one
// thread busy while the others share the rest. If no thread can be started the calling thread
// maps the items itself. When workers throw, every item is still mapped, and the exception of
// the first item that threw (in item order) is thrown again once all threads have ended.
template <class T, class Worker>
auto par_map_on(std::span<const T> items, Worker&& worker, std::size_t available)
    -> std::vector<decltype(worker(items[0]))> {
  using R = decltype(worker(items[0]));
  std::vector<R> results(items.size());
  const std::size_t workers = par_map_workers(items.size(), par_map_thread_count(available));
  if (workers == 0) {
    for (std::size_t i = 0; i < items.size(); ++i) results[i] = worker(items[i]);
    return results;
  }
  // Each slot is written by the one thread that took its item, so no lock is needed.
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> thrown(items.size());
  auto map_items = [&]() noexcept {
    while (true) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= items.size()) return;
      try {
        results[i] = worker(items[i]);
      } catch (...) {
        // Carried to the calling thread, which throws it again: a thread cannot throw past its end.
        thrown[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t) {
    try {
      threads.emplace_back(map_items);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads.empty()) map_items();
  for (auto& thread : threads) thread.join();
  for (const auto& failure : thrown) {
    if (failure) std::rethrow_exception(failure);
  }
  return results;
}

// Maps `worker` over `items` on up to 16 threads (the machine's available parallelism);
// results in item order.
template <class T, class Worker>
auto par_map(std::span<const T> items, Worker&& worker) {
  return par_map_on(items, std::forward<Worker>(worker), std::thread::hardware_concurrency());
}

template <class T, class Worker>
auto par_map(const std::vector<T>& items, Worker&& worker) {
  return par_map(std::span<const T>(items), std::forward<Worker>(worker));
}

}  // namespace workspace_index
