/*
 * Implements SipHash over little-endian 64-bit words with configurable round counts, and hands out
 * keys for each map from a thread-local pair. draw_keys fills 16 bytes from getrandom once per
 * thread. take_thread_hash_keys then returns the current pair and increments k0, so maps made one
 * after another on a thread differ in their first key.
 */
#include "shell/core/keyed_hash.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "shell/core/fatal.hpp"

namespace shell {
namespace {

// b must lie in 1..63, because a shift by 64 is undefined; the rounds use only 13, 16, 17, 21 and
// 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // One message word: XOR into v3, the compression rounds, then XOR into v0.
  void absorb(std::uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

std::uint64_t load_le(unsigned char const* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

HashKeys draw_keys() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted, so the loop resumes at `got`
  // until all 16 bytes are filled.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal(std::string("failed to generate random hash keys: ") + std::strerror(errno),
            SourcePos::here());
    }
    got += static_cast<std::size_t>(n);
  }
  return HashKeys{load_le(bytes, 8), load_le(bytes + 8, 8)};
}

thread_local std::optional<HashKeys> thread_keys;

std::uint64_t siphash(HashKeys keys, std::span<const std::byte> bytes, int compression, int finalisation) noexcept {
  SipState s{keys.k0 ^ 0x736f6d6570736575ULL, keys.k1 ^ 0x646f72616e646f6dULL, keys.k0 ^ 0x6c7967656e657261ULL,
             keys.k1 ^ 0x7465646279746573ULL};
  auto const* p = reinterpret_cast<unsigned char const*>(bytes.data());
  std::size_t n = bytes.size();
  // For n = 13, whole = 8: one full word is absorbed, and the last 5 bytes go into the final word
  // with n mod 256 in its top byte.
  std::size_t whole = n - n % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_le(p + i, 8), compression);
  std::uint64_t last = (std::uint64_t{n & 0xff} << 56) | load_le(p + whole, n % 8);
  s.absorb(last, compression);
  // The XOR of 0xff into v2 marks the start of finalisation, as the SipHash construction requires.
  s.v2 ^= 0xff;
  for (int i = 0; i < finalisation; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t siphash13(HashKeys keys, std::span<const std::byte> bytes) noexcept {
  return siphash(keys, bytes, 1, 3);
}

std::uint64_t siphash13(HashKeys keys, std::string_view text) noexcept {
  return siphash(keys, std::as_bytes(std::span(text.data(), text.size())), 1, 3);
}

std::uint64_t siphash24(HashKeys keys, std::string_view text) noexcept {
  return siphash(keys, std::as_bytes(std::span(text.data(), text.size())), 2, 4);
}

HashKeys take_thread_hash_keys() {
  if (!thread_keys) thread_keys = draw_keys();
  HashKeys taken = *thread_keys;
  thread_keys->k0 += 1;
  return taken;
}

}  // namespace shell
