#pragma once

#include <cstdint>

namespace shell {

// Number of successful global operator-new calls in this process so far
// (all threads), ICU's own allocations included. Benchmarks use it to count the allocations of a call.
std::uint64_t allocation_count() noexcept;

// Writes "memory allocation of <size> bytes failed\n" to standard error and
// ends the process at once, without unwinding.
[[noreturn]] void allocation_failed(std::size_t size) noexcept;

}  // namespace shell
