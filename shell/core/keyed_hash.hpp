#pragma once

// Keyed hashing for the shell's hashed maps. Every map gets its own pair of
// 64-bit keys, taken from the creating thread's key pair: the pair is filled
// once per thread from getrandom(2), and each new map takes the current pair
// after which the thread's first key is increased by one, so no two maps
// share keys. The hash is SipHash-1-3 (one compression round, three
// finalisation rounds), the usual choice for tables that may hold
// attacker-chosen keys.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace shell {

struct HashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  friend bool operator==(HashKeys const&, HashKeys const&) = default;
};

// SipHash-1-3 of `bytes` under the two keys.
std::uint64_t siphash13(HashKeys keys, std::span<const std::byte> bytes) noexcept;
std::uint64_t siphash13(HashKeys keys, std::string_view text) noexcept;

// SipHash-2-4, the same construction with the published reference round
// counts; kept so the construction can be checked against the reference
// vectors.
std::uint64_t siphash24(HashKeys keys, std::string_view text) noexcept;

// Takes the calling thread's current key pair for a new map and advances
// the pair's first key. The first call on a thread draws the pair from the
// operating system; if that source fails the thread stops fatally.
HashKeys take_thread_hash_keys();

// The hasher of a KeyedHashMap. A default-constructed hasher takes fresh keys
// from the thread (so each default-constructed map gets its own); copies keep
// the keys they were given.
class KeyedHasher {
 public:
  using is_transparent = void;

  KeyedHasher() : keys_(take_thread_hash_keys()) {}
  explicit KeyedHasher(HashKeys keys) : keys_(keys) {}

  std::size_t operator()(std::string_view text) const noexcept { return siphash13(keys_, text); }
  std::size_t operator()(std::string const& text) const noexcept { return siphash13(keys_, text); }
  std::size_t operator()(std::filesystem::path const& path) const noexcept {
    return siphash13(keys_, std::string_view(path.native()));
  }

  HashKeys keys() const noexcept { return keys_; }

 private:
  HashKeys keys_;
};

// A hashed map with keys of its own. Created empty it allocates nothing.
template <class K, class V>
using KeyedHashMap = std::unordered_map<K, V, KeyedHasher, std::equal_to<>>;

}  // namespace shell
