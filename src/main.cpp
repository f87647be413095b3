#include "shell/core/fatal.hpp"
#include "src/lib.hpp"

int main() {
  orv::prepare_standard_streams();
  try {
    orv::run();
  } catch (shell::FatalStop const&) {
    // The report has been written where the stop was raised.
    return 101;
  }
  return 0;
}
