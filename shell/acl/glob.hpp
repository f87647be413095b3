#pragma once

// Glob patterns over window and web-view labels. A pattern matches the whole
// label, byte for byte and case-sensitively; nothing is normalised.
//
// Syntax:
//   *        any run of bytes, also empty, also "/" and a leading "."
//   ?        any one byte, also "/" and "."
//   [...]    one byte from the class: single bytes and ranges "a-z"; "[!...]"
//            or "[^...]" negates; a "]" right after "[" (or after the "!"/"^")
//            is a member; a "-" first or last is a member
//   \c       the byte c itself, outside and inside classes
// Everything else stands for itself; there are no named classes
// ("[[:alpha:]]"), no braces and no special meaning for "/". Malformed patterns (an unclosed class,
// a trailing backslash, a range whose ends are reversed) do not compile.
//
// Matching is iterative with one restart point per star, so its cost is
// bounded by the product of pattern and label lengths, never exponential.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct PatternError {
  std::size_t position;  // byte offset in the pattern text
  std::string reason;    // e.g. "invalid range pattern"

  // "Pattern syntax error near position <n>: <reason>"
  std::string describe() const;
};

class GlobPattern {
 public:
  static std::expected<GlobPattern, PatternError> compile(std::string_view text);

  bool matches(std::string_view label) const;

  // The text the pattern was compiled from (its own copy).
  std::string_view text() const { return text_; }

  friend bool operator==(GlobPattern const& a, GlobPattern const& b) { return a.text_ == b.text_; }

 private:
  enum class Kind : std::uint8_t { byte, any, star, set };
  struct Token {
    Kind kind;
    unsigned char byte;       // for Kind::byte
    std::uint16_t set_index;  // for Kind::set, into sets_
  };

  GlobPattern() = default;
  bool token_matches(Token const& token, unsigned char c) const;

  std::string text_;
  // A pattern without any special character is matched by comparing texts;
  // it then keeps no tokens, which makes copies cheap.
  bool literal_ = true;
  std::vector<Token> tokens_;
  std::vector<std::bitset<256>> sets_;
};

}  // namespace shell
