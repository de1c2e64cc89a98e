#include "workspace-index/par_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <new>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using workspace_index::par_map_on;
using workspace_index::par_map_thread_count;
using workspace_index::par_map_workers;

// An unknown thread count (0) is taken as 4 and large counts are capped at 16. Zero workers means
// the calling thread does the work, which holds below 64 items or with one thread.
TEST(ParMap, ThreadCountAndWorkers) {
  EXPECT_EQ(par_map_thread_count(0), 4u);
  EXPECT_EQ(par_map_thread_count(1), 1u);
  EXPECT_EQ(par_map_thread_count(8), 8u);
  EXPECT_EQ(par_map_thread_count(32), 16u);
  EXPECT_EQ(par_map_workers(63, 16), 0u);
  EXPECT_EQ(par_map_workers(64, 16), 16u);
  EXPECT_EQ(par_map_workers(100, 4), 4u);
  EXPECT_EQ(par_map_workers(1000, 1), 0u);
}

// The thread that mapped each item, for a list of `n` items on `available` threads.
std::vector<std::thread::id> mapping_threads(std::size_t n, std::size_t available) {
  // The values are all zero and unused; only the number of items decides how the map runs.
  std::vector<int> items(n);
  auto ids = par_map_on(std::span<const int>(items), [](const int&) { return std::this_thread::get_id(); },
                        available);
  return ids;
}

TEST(ParMap, SmallListsAndSingleThreadStayOnTheCallingThread) {
  // Each list trips one of the two conditions: 63 items are one too few for workers, and 500 items
  // have a single thread available.
  for (auto ids : {mapping_threads(63, 16), mapping_threads(500, 1)}) {
    std::set<std::thread::id> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct, std::set<std::thread::id>{std::this_thread::get_id()});
  }
  EXPECT_TRUE(mapping_threads(0, 16).empty());
}

TEST(ParMap, WorkerThreadsOnly) {
  for (auto [n, available, most] : {std::tuple<std::size_t, std::size_t, std::size_t>{64, 16, 16}, {100, 32, 16}, {500, 3, 3}}) {
    auto ids = mapping_threads(n, available);
    std::set<std::thread::id> distinct(ids.begin(), ids.end());
    // Only an upper bound holds, since a quick worker may take the items before another one gets
    // any.
    EXPECT_LE(distinct.size(), most);
    EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u);
  }
}

// One long item (a 4 MiB file among small ones) keeps one thread busy while the others map
// every other item, its neighbours in the list included.
TEST(ParMap, LongItemDoesNotHoldBackTheOthers) {
  // 64 is the smallest list that uses workers. Item 0 waits until the other 63 are done, so an
  // item queued behind it on the same thread would never finish in time.
  std::vector<int> items(64);
  std::iota(items.begin(), items.end(), 0);
  std::atomic<int> done{0};
  auto out = par_map_on(std::span<const int>(items), [&](const int& v) {
    if (v == 0) {
      // The deadline turns such a blocked item into a failed comparison, with a count below 63,
      // instead of a test that hangs.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (done.load() < 63 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      return done.load();
    }
    ++done;
    return -1;
  }, 16);
  EXPECT_EQ(out[0], 63);
}

TEST(ParMap, ResultsInItemOrderAndEachItemOnce) {
  std::vector<int> items(1000);
  std::iota(items.begin(), items.end(), 0);
  std::atomic<int> calls{0};
  // The first chunks work longest, so that the chunks end out of order.
  auto out = par_map_on(std::span<const int>(items), [&](const int& v) {
    ++calls;
    if (v < 200) std::this_thread::yield();
    return v * 2;
  }, 16);
  EXPECT_EQ(calls.load(), 1000);
  ASSERT_EQ(out.size(), items.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], static_cast<int>(i) * 2);
}

TEST(ParMap, FailingWorkerIsThrownAgainAfterEveryItem) {
  std::vector<int> items(200);
  std::iota(items.begin(), items.end(), 0);
  for (std::size_t available : {std::size_t{1}, std::size_t{16}}) {
    SCOPED_TRACE(available);
    std::atomic<int> calls{0};
    try {
      (void)par_map_on(std::span<const int>(items), [&](const int& v) -> std::optional<int> {
        ++calls;
        if (v == 150) throw std::runtime_error("later");
        if (v == 5) throw std::bad_alloc();
        return v;
      }, available);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::bad_alloc&) {
      // the first item that threw, in item order
    }
    // On threads every item is mapped before the failure comes back; alone, the failure
    // ends the mapping where it happens.
    EXPECT_EQ(calls.load(), available == 1 ? 6 : 200);
  }
}

}  // namespace
