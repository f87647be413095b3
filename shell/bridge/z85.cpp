/*
 * Encodes each 4 bytes, read big-endian, as five base-85 digits, most significant first.
 */
#include "shell/bridge/z85.hpp"

namespace shell::bridge {

std::optional<std::string> z85_encode(std::span<std::uint8_t const> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Since 85^5 exceeds 2^32, five digits hold any value: bytes 00 00 00 01 give digits
    // 0,0,0,0,1.
    for (int j = 4; j >= 0; --j) {
      group[j] = z85_alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

}  // namespace shell::bridge
