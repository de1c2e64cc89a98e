#include "workspace-index/par_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using workspace_index::par_map_chunk_size;
using workspace_index::par_map_on;
using workspace_index::par_map_thread_count;

TEST(ParMap, ThreadCountAndChunkSize) {
  EXPECT_EQ(par_map_thread_count(0), 4u);
  EXPECT_EQ(par_map_thread_count(1), 1u);
  EXPECT_EQ(par_map_thread_count(8), 8u);
  EXPECT_EQ(par_map_thread_count(32), 16u);
  EXPECT_EQ(par_map_chunk_size(63, 16), 0u);
  EXPECT_EQ(par_map_chunk_size(64, 16), 4u);
  EXPECT_EQ(par_map_chunk_size(65, 16), 5u);
  EXPECT_EQ(par_map_chunk_size(100, 16), 7u);
  EXPECT_EQ(par_map_chunk_size(1000, 1), 0u);
}

// The thread that mapped each item, for a list of `n` items on `available` threads.
std::vector<std::thread::id> mapping_threads(std::size_t n, std::size_t available) {
  std::vector<int> items(n);
  auto ids = par_map_on(std::span<const int>(items), [](const int&) { return std::this_thread::get_id(); },
                        available);
  return ids;
}

// The number of items each distinct thread mapped, in item order.
std::vector<std::size_t> chunk_lengths(const std::vector<std::thread::id>& ids) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i == 0 || ids[i] != ids[i - 1]) lengths.push_back(0);
    ++lengths.back();
  }
  return lengths;
}

TEST(ParMap, SmallListsAndSingleThreadStayOnTheCallingThread) {
  for (auto ids : {mapping_threads(63, 16), mapping_threads(500, 1)}) {
    std::set<std::thread::id> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct, std::set<std::thread::id>{std::this_thread::get_id()});
  }
  EXPECT_TRUE(mapping_threads(0, 16).empty());
}

TEST(ParMap, ContiguousChunksOnWorkerThreads) {
  auto ids = mapping_threads(64, 16);
  EXPECT_EQ(chunk_lengths(ids), std::vector<std::size_t>(16, 4));
  std::set<std::thread::id> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), 16u);
  EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u);

  std::vector<std::size_t> want(14, 7);
  want.push_back(2);
  EXPECT_EQ(chunk_lengths(mapping_threads(100, 32)), want);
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

TEST(ParMap, FailingWorkerLeavesItsChunkEmptyAndKeepsPositions) {
  std::vector<int> items(64);
  std::iota(items.begin(), items.end(), 0);
  auto out = par_map_on(std::span<const int>(items), [](const int& v) -> std::optional<int> {
    if (v == 5) throw std::runtime_error("boom");
    return v;
  }, 16);
  ASSERT_EQ(out.size(), 64u);
  EXPECT_EQ(out[3], 3);
  EXPECT_FALSE(out[4]);   // chunk 1 (items 4..7) ran up to the failure at 5 ...
  EXPECT_FALSE(out[5]);   // ... and gives nothing for any of its items
  EXPECT_FALSE(out[7]);
  EXPECT_EQ(out[8], 8);   // the other chunks are untouched
  EXPECT_EQ(out[63], 63);
}

}  // namespace
