/*
 * Tests the time-sliced queue: each run call handles queued items in push order, timing itself
 * with the injected clock, stops once its budget is spent or the queue is empty, and returns
 * whether items remain.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "shell/bridge/sliced_queue.hpp"

namespace shell::bridge {
namespace {

using namespace std::chrono_literals;

// A clock that moves on by `step` each time it is read.
struct SteppingClock {
  std::chrono::nanoseconds now{0};
  std::chrono::nanoseconds step;
  // Adds the step before returning, so the first reading is already one step past zero.
  std::chrono::nanoseconds operator()() { return now += step; }
};

TEST(SlicedQueue, SlicesKeepArrivalOrderAndStopAtTheBudget) {
  SlicedQueue<int> queue;
  for (int i = 0; i < 10; ++i) queue.push(i);
  SteppingClock clock{0ns, 1ms};
  std::vector<int> done;
  std::vector<std::size_t> slices;
  while (true) {
    auto before = done.size();
    bool more = queue.run(3ms, clock, [&](int item) { done.push_back(item); });
    slices.push_back(done.size() - before);
    if (!more) break;
  }
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // One clock reading at the start, one per item: three items a slice.
  EXPECT_EQ(slices, (std::vector<std::size_t>{3, 3, 3, 1}));
  EXPECT_TRUE(queue.empty());
}

TEST(SlicedQueue, ASliceDoesOneItemEvenPastItsBudget) {
  SlicedQueue<int> queue;
  queue.push(1);
  queue.push(2);
  SteppingClock slow{0ns, 1s};
  int handled = 0;
  // With 1s steps, the first reading after item 1 is far past the 1ms budget, yet that item still
  // runs and run reports that one item is left.
  EXPECT_TRUE(queue.run(1ms, slow, [&](int) { ++handled; }));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(queue.size(), 1u);
}

TEST(SlicedQueue, WhatAnItemPushesWaitsBehindTheRest) {
  SlicedQueue<int> queue;
  queue.push(1);
  queue.push(2);
  SteppingClock fast{0ns, 1ns};
  std::vector<int> done;
  bool more = queue.run(1s, fast, [&](int item) {
    done.push_back(item);
    // 3 is queued behind 2 and still runs in this slice, since 1ns steps never reach the 1s
    // budget.
    if (item == 1) queue.push(3);
  });
  EXPECT_FALSE(more);
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace shell::bridge
