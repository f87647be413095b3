/*
 * Compiles glob text into tokens with a side table of byte sets, then matches labels with a single
 * backtracking point. compile reports malformed text as a PatternError with a byte offset, which
 * describe turns into a message; a pattern without special bytes is matched on its stored text.
 */
#include "shell/acl/glob.hpp"

#include <limits>
#include <utility>

namespace shell {

std::string PatternError::describe() const {
  std::string out = "Pattern syntax error near position ";
  out += std::to_string(position);
  out += ": ";
  out += reason;
  return out;
}

namespace {

std::unexpected<PatternError> error_at(std::size_t position, std::string_view reason) {
  return std::unexpected(PatternError{position, std::string(reason)});
}

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

std::expected<GlobPattern, PatternError> GlobPattern::compile(std::string_view text) {
  GlobPattern pattern;
  pattern.text_ = std::string(text);
  // Text without '*', '?', '[' or '\\' stays literal and keeps no tokens; matches then compares
  // texts, so an empty pattern matches only the empty label.
  if (text.find_first_of("*?[\\") == std::string_view::npos) return pattern;
  pattern.literal_ = false;

  std::size_t i = 0;
  while (i < text.size()) {
    char const c = text[i];
    if (c == '*') {
      // A run of stars means the same as one.
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::star) {
        pattern.tokens_.push_back({Kind::star, 0, 0});
      }
      ++i;
    } else if (c == '?') {
      pattern.tokens_.push_back({Kind::any, 0, 0});
      ++i;
    } else if (c == '\\') {
      // A backslash as the last byte has nothing to escape, so the offset points at the backslash
      // itself.
      if (i + 1 == text.size()) return error_at(i, "dangling '\\'");
      pattern.tokens_.push_back({Kind::byte, byte_at(text, i + 1), 0});
      i += 2;
    } else if (c == '[') {
      std::size_t const open = i;
      std::size_t j = i + 1;
      bool negated = false;
      if (j < text.size() && (text[j] == '!' || text[j] == '^')) {
        negated = true;
        ++j;
      }
      std::bitset<256> set;
      bool first = true;
      bool closed = false;
      while (j < text.size()) {
        // first lets a ']' directly after '[' or the negation mark count as a member, so "[]a]" is
        // the set of ']' and 'a'.
        if (text[j] == ']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        std::size_t const start = j;
        unsigned char low = 0;
        if (text[j] == '\\') {
          if (j + 1 == text.size()) return error_at(j, "dangling '\\'");
          low = byte_at(text, j + 1);
          j += 2;
        } else {
          low = byte_at(text, j);
          j += 1;
        }
        // "a-z" is a range unless the "-" is the last member before "]".
        if (j + 1 < text.size() && text[j] == '-' && text[j + 1] != ']') {
          ++j;
          unsigned char high = 0;
          if (text[j] == '\\') {
            if (j + 1 == text.size()) return error_at(j, "dangling '\\'");
            high = byte_at(text, j + 1);
            j += 2;
          } else {
            high = byte_at(text, j);
            j += 1;
          }
          // Reported at the offset of the range's low end, so "[z-a]" fails at the position of
          // 'z'.
          if (high < low) return error_at(start, "invalid range pattern");
          for (unsigned b = low; b <= high; ++b) set.set(b);
        } else {
          // In "[a-]" the '-' fails the range test because ']' follows it, so it lands here as a
          // plain member on the next pass.
          set.set(low);
        }
      }
      if (!closed) return error_at(open, "unclosed character class");
      if (negated) set.flip();
      // set_index is 16 bits wide, so the count of classes is kept below 65535.
      if (pattern.sets_.size() >= std::numeric_limits<std::uint16_t>::max()) {
        return error_at(open, "too many character classes");
      }
      pattern.tokens_.push_back({Kind::set, 0, static_cast<std::uint16_t>(pattern.sets_.size())});
      pattern.sets_.push_back(set);
      i = j;
    } else {
      pattern.tokens_.push_back({Kind::byte, byte_at(text, i), 0});
      ++i;
    }
  }
  return pattern;
}

bool GlobPattern::token_matches(Token const& token, unsigned char c) const {
  switch (token.kind) {
    case Kind::byte:
      return token.byte == c;
    case Kind::any:
      return true;
    case Kind::set:
      return sets_[token.set_index].test(c);
    case Kind::star:
      return false;
  }
  return false;
}

bool GlobPattern::matches(std::string_view label) const {
  if (literal_) return label == text_;

  // Since a star matches any run, only the latest star ever needs to be
  // retried: earlier stars can absorb whatever the later one gives up.
  std::size_t p = 0;
  std::size_t s = 0;
  std::size_t star_p = std::string_view::npos;
  std::size_t star_s = 0;
  std::size_t const n = tokens_.size();
  while (s < label.size()) {
    if (p < n && tokens_[p].kind == Kind::star) {
      // Record where the star sits and how much of the label was consumed; a later mismatch
      // resumes right after it, with the star swallowing one more byte.
      star_p = p++;
      star_s = s;
    } else if (p < n && token_matches(tokens_[p], static_cast<unsigned char>(label[s]))) {
      ++p;
      ++s;
    } else if (star_p != std::string_view::npos) {
      // Tracing "a*b" on "axb": 'b' fails on 'x', so the star takes 'x', s becomes 2, and 'b' then
      // matches the last byte.
      p = star_p + 1;
      s = ++star_s;
    } else {
      return false;
    }
  }
  while (p < n && tokens_[p].kind == Kind::star) ++p;
  // Trailing stars match the empty rest, so "*" matches the empty label.
  return p == n;
}

}  // namespace shell
