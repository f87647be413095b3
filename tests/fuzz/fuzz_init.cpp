// The start-up every target shares: GLib warnings and criticals count as
// findings. Weak, so a target that checks more at start-up defines its own
// (and makes the warnings fatal itself).
#include "fuzz_check.hpp"

extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int*, char***) {
  orv::fuzz::make_glib_warnings_fatal();
  return 0;
}
