#pragma once

// A named thread with an explicit stack size whose work runs under a catch of
// fatal stops, so that a stop inside the work ends at the thread's edge and
// becomes the thread's result instead of ending the process. Built on POSIX
// threads because std::thread cannot set the stack size.

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/core/error.hpp"
#include "shell/core/fatal.hpp"
#include "src/os_error.hpp"

namespace orv {

struct ThreadSettings {
  std::string name;        // for reports and the OS (which keeps 15 bytes)
  std::size_t stack_size;  // the stack's reserve in bytes
};

namespace thread_detail {

// What the started thread touches. The starting thread does not look at it
// again until the join has come back, so no lock is needed.
struct Packet {
  explicit Packet(std::string thread_name) : name(std::move(thread_name)) {}
  Packet(Packet const&) = delete;
  Packet& operator=(Packet const&) = delete;
  virtual ~Packet() = default;

  // Runs the work and stores its value; a fatal stop (or a std::exception)
  // leaves `delivered` set with no value.
  virtual void work() = 0;

  std::string name;
  bool delivered = false;
};

// Starts a thread that names itself and calls packet.work(); an errno value
// when the OS refuses. The packet must outlive the thread.
std::expected<pthread_t, int> start(std::size_t stack_size, Packet& packet);

// Waits without time limit; an errno value when the wait fails.
std::expected<void, int> join(pthread_t thread);

// Reports an exception that is not a fatal stop the way a fatal stop would.
void report_unexpected(char const* what) noexcept;

template <class F>
struct TypedPacket final : Packet {
  using Value = std::invoke_result_t<F&>;

  TypedPacket(std::string thread_name, F&& f) : Packet(std::move(thread_name)), fn(std::move(f)) {}

  void work() override { value.emplace(fn()); }

  F fn;
  std::optional<Value> value;
};

}  // namespace thread_detail

// Why a join produced no outcome.
struct JoinError {
  std::string description;
};

template <class T>
class JoinHandle {
 public:
  JoinHandle(pthread_t thread, std::unique_ptr<thread_detail::Packet> packet,
             std::optional<T>* value)
      : thread_(thread), packet_(std::move(packet)), value_(value) {}
  JoinHandle(JoinHandle&& other) noexcept
      : thread_(other.thread_), packet_(std::move(other.packet_)), value_(other.value_) {}
  JoinHandle& operator=(JoinHandle&&) = delete;
  // A thread is never left running on its own: dropping the handle waits.
  ~JoinHandle() {
    if (packet_) (void)thread_detail::join(thread_);
  }

  // Waits until the thread has ended and takes its result out, once: the
  // work's value, or nullopt when a fatal stop ended the work.
  std::expected<std::optional<T>, JoinError> join() && {
    auto packet = std::move(packet_);
    if (auto joined = thread_detail::join(thread_); !joined) {
      // The thread may still be using its packet: keep it alive for good.
      (void)packet.release();
      return std::unexpected(JoinError{"failed to join thread: " + describe_os_error(joined.error())});
    }
    if (!packet->delivered) {
      return std::unexpected(JoinError{"the thread was ended before it delivered its result"});
    }
    return std::move(*value_);
  }

 private:
  pthread_t thread_;
  std::unique_ptr<thread_detail::Packet> packet_;
  std::optional<T>* value_;
};

// Starts `work` on a new thread. The work (and what it captured) belongs to
// the thread facility from here on: if the thread cannot be started it is
// released and the errno value comes back.
template <class F>
auto spawn(ThreadSettings settings, F work)
    -> std::expected<JoinHandle<std::invoke_result_t<F&>>, int> {
  using Packet = thread_detail::TypedPacket<F>;
  auto packet = std::make_unique<Packet>(std::move(settings.name), std::move(work));
  ORV_TRY(auto started, thread_detail::start(settings.stack_size, *packet));
  auto* value = &packet->value;
  return JoinHandle<typename Packet::Value>(started, std::move(packet), value);
}

}  // namespace orv
