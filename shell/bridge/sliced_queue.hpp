#pragma once
// Work that arrives in bursts, done in slices. A web process receives the
// answers to thousands of calls in one batch of messages; settling them all
// in one go keeps its main loop, and with it the page's drawing, busy for
// as long as that takes. Queued here instead, they are carried out in
// arrival order, a slice of at most about `budget` at a time.
#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>

namespace shell::bridge {

template <typename Item>
class SlicedQueue {
 public:
  void push(Item item) { items_.push_back(std::move(item)); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  [[nodiscard]] std::size_t size() const { return items_.size(); }

  // Hands items to `handle` in order until `budget` has passed by `now`
  // (read before the first item and after each one, so a slice always does
  // at least one). An item is taken off before it is handled: what
  // `handle` pushes goes behind the rest. True when items remain.
  template <typename Now, typename Handle>
  bool run(std::chrono::nanoseconds budget, Now&& now, Handle&& handle) {
    auto const start = now();
    while (!items_.empty()) {
      Item item = std::move(items_.front());
      items_.pop_front();
      handle(std::move(item));
      if (now() - start >= budget) break;
    }
    return !items_.empty();
  }

 private:
  std::deque<Item> items_;
};

}  // namespace shell::bridge
