#pragma once

// JSON texts whose strings may hold lone surrogates ("\uD800"), as the URL
// test data does. A browser hands the URL parser a USVString, in which a
// lone surrogate has become U+FFFD; the JSON reader refuses them, so they
// are turned into "\uFFFD" escapes before the text is parsed.

#include <string>
#include <string_view>

namespace orv::test {

inline std::string usv_json(std::string_view text) {
  auto hex4 = [&](std::size_t i) -> int {
    if (i + 4 > text.size()) return -1;
    int v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      char c = text[k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] != 'u') {  // another escape: copied whole, so "\\u" stays text
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    int unit = hex4(i + 2);
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 11 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u') {
      int next = hex4(i + 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
        continue;
      }
    }
    if (high || low) {
      out += "\\uFFFD";
    } else {
      out += text.substr(i, 6);
    }
    i += 5;
  }
  return out;
}

}  // namespace orv::test
