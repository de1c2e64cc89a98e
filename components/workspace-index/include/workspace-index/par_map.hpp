// par_map: maps a worker over a list on up to 16 threads, one contiguous chunk per thread,
// and returns the results in the order of the items, as a plain call would.
#pragma once

#include <cstddef>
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

// The chunk size for `items` on `threads`; 0 when the items are mapped on the calling thread.
constexpr std::size_t par_map_chunk_size(std::size_t items, std::size_t threads) {
  if (items < par_map_min_items || threads <= 1) return 0;
  return (items + threads - 1) / threads;
}

// Maps `worker` over `items` with the thread count of `available` (see par_map_thread_count).
// Each item is handed to the worker exactly once. A chunk whose thread cannot be started is
// mapped on the calling thread instead; a chunk whose worker throws gives default (empty)
// results for all of its items, as if the chunk had given nothing.
template <class T, class Worker>
auto par_map_on(std::span<const T> items, Worker&& worker, std::size_t available)
    -> std::vector<decltype(worker(items[0]))> {
  using R = decltype(worker(items[0]));
  std::vector<R> results(items.size());
  const std::size_t chunk = par_map_chunk_size(items.size(), par_map_thread_count(available));
  if (chunk == 0) {
    for (std::size_t i = 0; i < items.size(); ++i) results[i] = worker(items[i]);
    return results;
  }
  // Each thread writes only the slots of its own chunk, so no lock is needed.
  auto map_chunk = [&](std::size_t begin, std::size_t end) noexcept {
    try {
      for (std::size_t i = begin; i < end; ++i) results[i] = worker(items[i]);
    } catch (...) {
      // A chunk that failed part-way gives nothing at all, not a part of its results.
      for (std::size_t i = begin; i < end; ++i) results[i] = R{};
    }
  };
  std::vector<std::thread> threads;
  threads.reserve((items.size() + chunk - 1) / chunk);
  std::vector<std::pair<std::size_t, std::size_t>> unstarted;
  for (std::size_t begin = 0; begin < items.size(); begin += chunk) {
    std::size_t end = begin + chunk < items.size() ? begin + chunk : items.size();
    try {
      threads.emplace_back(map_chunk, begin, end);
    } catch (const std::system_error&) {
      unstarted.emplace_back(begin, end);
    }
  }
  for (auto [begin, end] : unstarted) map_chunk(begin, end);
  for (auto& thread : threads) thread.join();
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
