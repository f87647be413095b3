/*
 * Tests siphash24 against reference values, and siphash13 for its dependence on both keys, every
 * byte and the length. It also tests how KeyedHashMap takes its keys. Each thread draws its own
 * key pair; each new map on that thread gets that pair with the first key one higher than the
 * previous map's. A copied map keeps its keys, and an empty map allocates nothing.
 */
#include "shell/core/keyed_hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell/core/alloc.hpp"

namespace {

constexpr shell::HashKeys reference_keys{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

// Builds the n-byte input 0, 1, ..., n-1 on which the reference vectors are computed.
std::string bytes_upto(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

// The construction with the reference round counts must give the published
// SipHash-2-4 vectors; SipHash-1-3 differs only in those counts.
TEST(KeyedHash, ConstructionMatchesReferenceVectors) {
  EXPECT_EQ(shell::siphash24(reference_keys, bytes_upto(0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(shell::siphash24(reference_keys, bytes_upto(15)), 0xa129ca6149be45e5ULL);
  // Same keys and same input but different round counts must give different hashes.
  EXPECT_NE(shell::siphash13(reference_keys, bytes_upto(15)), shell::siphash24(reference_keys, bytes_upto(15)));
}

TEST(KeyedHash, HashDependsOnBothKeysAndEveryByte) {
  std::string text = "icons/32x32.png";
  auto base = shell::siphash13(reference_keys, text);
  EXPECT_NE(base, shell::siphash13({reference_keys.k0 + 1, reference_keys.k1}, text));
  EXPECT_NE(base, shell::siphash13({reference_keys.k0, reference_keys.k1 + 1}, text));
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_NE(base, shell::siphash13(reference_keys, changed)) << i;
  }
  // Length is part of the hash: a trailing zero byte is not ignored.
  EXPECT_NE(shell::siphash13(reference_keys, "ab"), shell::siphash13(reference_keys, std::string("ab\0", 3)));
}

TEST(KeyedHash, EachMapTakesTheThreadPairThenTheFirstKeyAdvances) {
  shell::HashKeys a{};
  shell::HashKeys b{};
  shell::HashKeys other{};
  std::thread([&] {
    shell::KeyedHashMap<std::string, int> first;
    shell::KeyedHashMap<std::string, int> second;
    a = first.hash_function().keys();
    b = second.hash_function().keys();
  }).join();
  // A new thread has not drawn a pair yet, so this call makes it draw one of its own.
  std::thread([&] { other = shell::take_thread_hash_keys(); }).join();
  // first and second were built in a row on one thread, so the second map's first key is exactly
  // one above the first map's, and the second key is shared.
  EXPECT_EQ(b.k0, a.k0 + 1);
  EXPECT_EQ(b.k1, a.k1);
  EXPECT_NE(other, a);  // another thread draws its own pair
}

TEST(KeyedHash, EmptyMapAllocatesNothingAndFindsNothing) {
  (void)shell::take_thread_hash_keys();  // the thread's pair exists already
  // The pair is taken before counting, so drawing it stays outside the window and only the map's
  // own allocations are measured.
  auto before = shell::allocation_count();
  {
    shell::KeyedHashMap<std::string, int> map;
    EXPECT_EQ(map.find(std::string_view("anything")), map.end());
    EXPECT_TRUE(map.empty());
  }
  EXPECT_EQ(shell::allocation_count(), before);
}

TEST(KeyedHash, CopiedMapKeepsItsKeys) {
  shell::KeyedHashMap<std::string, int> map;
  map.emplace("a", 1);
  // A copy must hash with the same keys, or a lookup in the copy would hash "a" differently from
  // the original.
  auto copy = map;
  EXPECT_EQ(copy.hash_function().keys(), map.hash_function().keys());
  EXPECT_EQ(copy.at("a"), 1);
}

}  // namespace
