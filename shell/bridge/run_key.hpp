#pragma once

// The per-run key of the script bridge: drawn once per start from the
// kernel's CSPRNG, held in memory only and wiped when released. It is never
// logged; comparisons take the same time whatever the input.

#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace shell::bridge {

class RunKey {
 public:
  static constexpr std::size_t raw_size = 16;
  static constexpr std::size_t text_size = 20;

  // 16 bytes from getrandom(2), Z85-encoded. Fails only when the kernel
  // refuses (kind "Io", with the OS reason).
  static Result<RunKey> draw();

  RunKey(RunKey&& other) noexcept;
  RunKey& operator=(RunKey&& other) noexcept;
  RunKey(RunKey const&) = delete;
  RunKey& operator=(RunKey const&) = delete;
  ~RunKey();

  // For handing to the web process extension only.
  std::string_view text() const { return text_; }

  bool matches(std::string_view candidate) const;

 private:
  explicit RunKey(std::string text) : text_(std::move(text)) {}
  void wipe() noexcept;
  std::string text_;
};

// Overwrites the buffer in a way the compiler may not drop.
void secure_wipe(void* data, std::size_t size) noexcept;

}  // namespace shell::bridge
