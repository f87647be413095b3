/*
 * Tests for Z85 encoding and the per-run key. The encoder turns each four-byte group into five
 * alphabet characters and refuses lengths that are not a multiple of four. RunKey::draw yields a
 * new text of text_size alphabet characters each time, and matches accepts only that exact text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "shell/bridge/run_key.hpp"
#include "shell/bridge/z85.hpp"

namespace shell::bridge {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EdgesOfTheAlphabetAndLength) {
  std::array<std::uint8_t, 4> zero{};
  std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(zero), "00000");
  EXPECT_EQ(z85_encode(ones), "%nSc0");  // 2^32-1 in base 85
  EXPECT_EQ(z85_encode({}), "");
  std::array<std::uint8_t, 3> odd{1, 2, 3};
  // Three bytes are not a multiple of four, so the encoder returns an empty optional instead of
  // padding.
  EXPECT_FALSE(z85_encode(odd).has_value());
}

TEST(RunKey, IsTwentyAlphabetCharactersAndNewEachTime) {
  auto a = RunKey::draw();
  auto b = RunKey::draw();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text().size(), RunKey::text_size);
  for (char c : a->text()) EXPECT_NE(z85_alphabet.find(c), std::string_view::npos) << c;
  EXPECT_NE(a->text(), b->text());
}

TEST(RunKey, MatchesOnlyItsOwnText) {
  auto key = RunKey::draw();
  ASSERT_TRUE(key);
  std::string own(key->text());
  EXPECT_TRUE(key->matches(own));
  std::string changed = own;
  changed.back() = changed.back() == '0' ? '1' : '0';
  EXPECT_FALSE(key->matches(changed));
  EXPECT_FALSE(key->matches(own.substr(0, 19)));
  EXPECT_FALSE(key->matches(own + "0"));
  EXPECT_FALSE(key->matches(""));

  // Moving hands the key over. The moved-from object is then checked directly, and it matches
  // neither the old text nor an empty string.
  RunKey moved = std::move(*key);
  EXPECT_TRUE(moved.matches(own));
  EXPECT_FALSE(key->matches(own));  // the moved-from key is wiped and matches nothing
  EXPECT_FALSE(key->matches(""));
}

}  // namespace
}  // namespace shell::bridge
