/*
 * Draws the run key, keeps it as Z85 text, and wipes the copies it lets go of: the raw bytes after
 * encoding, the moved-from key, and the key on destruction.
 */
#include "shell/bridge/run_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "shell/bridge/z85.hpp"

namespace shell::bridge {

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data == nullptr || size == 0) return;
  std::memset(data, 0, size);
  // Tells the optimiser the zeroed memory is observed.
  asm volatile("" : : "r"(data) : "memory");
}

Result<RunKey> RunKey::draw() {
  std::array<std::uint8_t, raw_size> raw{};
  std::size_t filled = 0;
  while (filled < raw.size()) {
    // getrandom may fill less than asked, so the loop continues from where it stopped, and EINTR
    // retries.
    ssize_t got = ::getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // errno is saved before further calls, and the partial bytes are wiped.
      int code = errno;
      secure_wipe(raw.data(), raw.size());
      return fail(ErrorKind::io, std::string("getrandom failed: ") + std::strerror(code));
    }
    filled += static_cast<std::size_t>(got);
  }
  // 16 raw bytes are a multiple of 4, so encoding gives 20 characters and is never absent.
  auto text = z85_encode(raw);
  secure_wipe(raw.data(), raw.size());
  return RunKey(std::move(*text));
}

RunKey::RunKey(RunKey&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

RunKey& RunKey::operator=(RunKey&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

RunKey::~RunKey() { wipe(); }

void RunKey::wipe() noexcept {
  secure_wipe(text_.data(), text_.size());
  text_.clear();
}

bool RunKey::matches(std::string_view candidate) const {
  // An empty key, as left by a move, matches nothing. Past the length check, every byte is
  // compared, so timing does not show where a difference lies.
  if (text_.empty() || candidate.size() != text_.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(text_[i]) ^
                                              static_cast<unsigned char>(candidate[i])));
  }
  return diff == 0;
}

}  // namespace shell::bridge
