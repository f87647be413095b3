// Replacement global allocation functions. Running out of memory anywhere
// ends the process at once with a one-line report naming the size: no
// exception, no unwinding, no clean-up.

#include "shell/core/alloc.hpp"

#include <unicode/uclean.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>

namespace shell {
namespace {

std::atomic<std::uint64_t> allocations{0};

void* allocate(std::size_t size) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) allocation_failed(size);
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
  void* p = nullptr;
  auto align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) allocation_failed(size);
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// ICU (host names that are not plain ASCII) allocates with malloc unless
// told otherwise; these make its failures end the process like ours.
// Blocks stay malloc-compatible, so a block ICU took before the switch is
// still freed correctly.
void* icu_allocate(void const*, std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) allocation_failed(size);
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* icu_reallocate(void const*, void* block, std::size_t size) {
  void* p = std::realloc(block, size);
  if (p == nullptr) allocation_failed(size);
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void icu_free(void const*, void* block) { std::free(block); }

// ICU takes memory functions only before its first use: installed while
// the executable's static objects are set up, before main and any thread.
[[maybe_unused]] bool const icu_memory_routed = [] {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, icu_allocate, icu_reallocate, icu_free, &status);
  return U_SUCCESS(status);
}();

}  // namespace

std::uint64_t allocation_count() noexcept { return allocations.load(std::memory_order_relaxed); }

void allocation_failed(std::size_t size) noexcept {
  // Built on the stack: the heap is what just failed.
  char line[64] = "memory allocation of ";
  std::size_t n = sizeof("memory allocation of ") - 1;
  auto [end, ec] = std::to_chars(line + n, line + sizeof line, size);
  (void)ec;
  n = static_cast<std::size_t>(end - line);
  constexpr char tail[] = " bytes failed\n";
  for (char c : tail) {
    if (c != '\0') line[n++] = c;
  }
  ssize_t ignored = ::write(STDERR_FILENO, line, n);
  (void)ignored;
  std::abort();
}

}  // namespace shell

void* operator new(std::size_t size) { return shell::allocate(size); }
void* operator new[](std::size_t size) { return shell::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return shell::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return shell::allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return shell::allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return shell::allocate_aligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return shell::allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return shell::allocate_aligned(size, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
