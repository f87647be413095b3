#include "src/thread.hpp"

#include <unistd.h>

#include <exception>

namespace orv::thread_detail {
namespace {

extern "C" void* thread_main(void* arg) {
  auto& packet = *static_cast<Packet*>(arg);
  shell::set_current_thread_name(packet.name);
  try {
    packet.work();
  } catch (shell::FatalStop const&) {
    // Already reported; the missing value is the thread's result.
  } catch (std::exception const& e) {
    report_unexpected(e.what());
  }
  // pthread_exit's forced unwind passes through (it must not be caught and
  // dropped): the thread then ends without a result, which the join reports.
  packet.delivered = true;
  return nullptr;
}

}  // namespace

std::expected<pthread_t, int> start(std::size_t stack_size, Packet& packet) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(rc);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &packet);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(rc);
  return thread;
}

std::expected<void, int> join(pthread_t thread) {
  if (int rc = pthread_join(thread, nullptr); rc != 0) return std::unexpected(rc);
  return {};
}

void report_unexpected(char const* what) noexcept {
  try {
    shell::fatal(what, shell::SourcePos::here());
  } catch (...) {
    // The report is written; the thread's result is the missing value.
  }
}

}  // namespace orv::thread_detail
