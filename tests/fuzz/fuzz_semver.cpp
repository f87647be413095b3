// SemVer::parse on arbitrary text. Input: one version per line (the first
// two lines are used).
//
// Properties: a parsed version's canonical text is the input itself (valid
// versions have exactly one spelling) and re-parses to an equal value; the
// parser accepts exactly what the grammar of Semantic Versioning 2.0.0
// accepts, less numbers beyond 64 bits; precedence is antisymmetric and
// ignores build metadata only.

#include <charconv>
#include <compare>
#include <optional>
#include <regex>
#include <string>

#include "fuzz_check.hpp"
#include "shell/core/semver.hpp"

namespace {

using shell::SemVer;

// The grammar as a regular expression, written from the standard's BNF.
std::regex const& grammar() {
  static std::regex const re(
      R"(^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*))"
      R"((?:-((?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
      R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)",
      std::regex::ECMAScript | std::regex::optimize);
  return re;
}

bool fits_u64(std::string const& digits) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

void check_one(std::string_view text, std::optional<SemVer>& out) {
  auto parsed = SemVer::parse(text);
  if (parsed) {
    ORV_FUZZ_CHECK(parsed->to_string() == text);
    auto again = SemVer::parse(parsed->to_string());
    ORV_FUZZ_CHECK(again.has_value());
    ORV_FUZZ_CHECK(*again == *parsed);
    ORV_FUZZ_CHECK((*again <=> *parsed) == 0);
    out = std::move(*parsed);
  } else {
    ORV_FUZZ_CHECK(parsed.error().kind == shell::ErrorKind::semver);
    ORV_FUZZ_CHECK(!parsed.error().message.empty());
  }

  // std::regex recurses per character; keep it to texts of a sane length.
  if (text.size() > 256) return;
  std::string owned(text);
  std::smatch m;
  bool const grammatical = std::regex_match(owned, m, grammar());
  bool const in_range = grammatical && fits_u64(m[1].str()) && fits_u64(m[2].str()) && fits_u64(m[3].str());
  ORV_FUZZ_CHECK(parsed.has_value() == in_range);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string_view first = orv::fuzz::next_line(rest);
  std::string_view second = orv::fuzz::next_line(rest);

  std::optional<SemVer> a;
  std::optional<SemVer> b;
  check_one(first, a);
  check_one(second, b);
  if (!a || !b) return 0;

  auto ab = *a <=> *b;
  auto ba = *b <=> *a;
  ORV_FUZZ_CHECK((ab < 0) == (ba > 0));
  ORV_FUZZ_CHECK((ab == 0) == (ba == 0));
  ORV_FUZZ_CHECK((*a == *b) == (first == second));
  if (*a == *b) ORV_FUZZ_CHECK(ab == 0);
  // Equivalent precedence means the same numbers and pre-release; build
  // metadata alone never orders two versions.
  bool const same_precedence_fields =
      a->major == b->major && a->minor == b->minor && a->patch == b->patch && a->pre_release == b->pre_release;
  ORV_FUZZ_CHECK((ab == 0) == same_precedence_fields);
  return 0;
}
