// GlobPattern::compile and matches. Input: the pattern on the first line,
// the label as the rest (newlines included).
//
// Properties: compile accepts exactly the patterns a reference reading of
// the syntax accepts and reports a position inside the pattern when it
// refuses; a compiled pattern keeps its text and matches exactly the labels
// a reference matcher (dynamic programming, no backtracking shortcuts)
// matches; a pattern with every byte escaped matches that text alone.

#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "shell/acl/glob.hpp"

namespace {

struct Element {
  enum { byte, any, star, set } kind;
  std::bitset<256> members;  // byte: the one byte; set: the class
};

// The syntax as documented: * ? [...] [!...] [^...] \c, ranges a-z, "]"
// first in a class and "-" first or last are members.
std::optional<std::vector<Element>> reference_compile(std::string_view p) {
  std::vector<Element> out;
  auto u = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  std::size_t i = 0;
  while (i < p.size()) {
    Element e{Element::byte, {}};
    if (p[i] == '*') {
      e.kind = Element::star;
      ++i;
    } else if (p[i] == '?') {
      e.kind = Element::any;
      ++i;
    } else if (p[i] == '\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      e.members.set(u(i + 1));
      i += 2;
    } else if (p[i] == '[') {
      e.kind = Element::set;
      std::size_t j = i + 1;
      bool negate = j < p.size() && (p[j] == '!' || p[j] == '^');
      if (negate) ++j;
      bool closed = false;
      for (bool first = true; j < p.size(); first = false) {
        if (p[j] == ']' && !first) {
          closed = true;
          ++j;
          break;
        }
        auto take = [&]() -> std::optional<unsigned char> {
          if (p[j] == '\\') {
            if (j + 1 >= p.size()) return std::nullopt;
            j += 2;
            return u(j - 1);
          }
          return u(j++);
        };
        auto lo = take();
        if (!lo) return std::nullopt;
        bool range = j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']';
        if (!range) {
          e.members.set(*lo);
          continue;
        }
        ++j;
        auto hi = take();
        if (!hi || *hi < *lo) return std::nullopt;
        for (unsigned b = *lo; b <= *hi; ++b) e.members.set(b);
      }
      if (!closed) return std::nullopt;
      if (negate) e.members.flip();
      i = j;
    } else {
      e.members.set(u(i));
      ++i;
    }
    out.push_back(e);
  }
  return out;
}

bool reference_match(std::vector<Element> const& pattern, std::string_view label) {
  // reach[j]: the first i elements can match the first j bytes.
  std::vector<char> reach(label.size() + 1, 0);
  reach[0] = 1;
  for (auto const& e : pattern) {
    std::vector<char> next(label.size() + 1, 0);
    if (e.kind == Element::star) {
      char any = 0;
      for (std::size_t j = 0; j <= label.size(); ++j) next[j] = any = static_cast<char>(any | reach[j]);
    } else {
      for (std::size_t j = 0; j < label.size(); ++j) {
        auto c = static_cast<unsigned char>(label[j]);
        bool ok = e.kind == Element::any || e.members.test(c);
        if (reach[j] && ok) next[j + 1] = 1;
      }
    }
    reach.swap(next);
  }
  return reach[label.size()] != 0;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view label = orv::fuzz::as_text(data, size);
  std::string_view text = orv::fuzz::next_line(label);
  if (text.size() > 512 || label.size() > 2048) return 0;

  auto compiled = shell::GlobPattern::compile(text);
  auto reference = reference_compile(text);
  ORV_FUZZ_CHECK(compiled.has_value() == reference.has_value());
  if (!compiled) {
    ORV_FUZZ_CHECK(compiled.error().position < text.size());
    ORV_FUZZ_CHECK(compiled.error().describe().starts_with("Pattern syntax error near position "));
  } else {
    ORV_FUZZ_CHECK(compiled->text() == text);
    ORV_FUZZ_CHECK(compiled->matches(label) == reference_match(*reference, label));
    if (text.find_first_of("*?[\\") == std::string_view::npos) {
      ORV_FUZZ_CHECK(compiled->matches(label) == (label == text));
      ORV_FUZZ_CHECK(compiled->matches(text));
    }
  }

  auto exact = shell::GlobPattern::compile(escaped(label));
  ORV_FUZZ_CHECK(exact.has_value());
  ORV_FUZZ_CHECK(exact->matches(label));
  ORV_FUZZ_CHECK(exact->matches(text) == (text == label));
  return 0;
}
