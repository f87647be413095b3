/*
 * Names threads and stops them fatally. set_current_thread_name keeps the full name in a
 * thread-local for reports and gives the operating system its first 15 bytes. fatal builds a
 * header from that name and the source position, writes it through write_stderr, and then throws
 * FatalStop.
 */
#include "shell/core/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <string>

#include "shell/core/standard_error.hpp"

namespace shell {
namespace {

thread_local std::string given_name;

}  // namespace

void set_current_thread_name(std::string name) {
  std::string os_name = name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
  given_name = std::move(name);
}

// On Linux the initial thread's ID equals the process ID.
bool on_initial_thread() { return ::getpid() == ::gettid(); }

std::string current_thread_name() {
  if (!given_name.empty()) return given_name;
  if (on_initial_thread()) return "main";
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') {
    return "<unnamed>";
  }
  return name;
}

void fatal(std::string_view message, SourcePos pos) {
  std::string report = "thread '";
  report += current_thread_name();
  report += "' stopped at ";
  report += pos.file;
  report += ':';
  report += std::to_string(pos.line);
  report += ':';
  report += std::to_string(pos.column);
  report += ":\n";
  report += message;
  report += '\n';
  // A missing or closed stream loses the report; the stop goes on.
  (void)write_stderr(report);
  throw FatalStop(std::string(message));
}

}  // namespace shell
