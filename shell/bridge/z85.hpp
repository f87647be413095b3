#pragma once

// Z85 (ZeroMQ RFC 32): 4 bytes become 5 printable characters. The per-run key
// of the script bridge travels in this form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell::bridge {

inline constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(z85_alphabet.size() == 85);

// The encoded text, or absent when the length is not a multiple of 4 (the
// format has no padding).
std::optional<std::string> z85_encode(std::span<std::uint8_t const> bytes);

}  // namespace shell::bridge
