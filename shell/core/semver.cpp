/*
 * Parses, prints and orders semantic versions. parse splits the text at the first '+' (build
 * metadata), then at the first '-' before it (pre-release), and requires exactly two dots in what
 * remains. It checks each of the three numbers and each dot-separated identifier list with the
 * helpers here and returns the first error. to_string writes the parts back in the same order.
 * operator<=> ranks by the three numbers and then by pre-release identifiers, ignoring build
 * metadata.
 */
#include "shell/core/semver.hpp"

#include <algorithm>
#include <charconv>

namespace shell {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

std::unexpected<Error> semver_error(std::string message) { return fail(ErrorKind::semver, std::move(message)); }

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (part.empty()) return semver_error("empty " + std::string(what) + " version number");
  if (!all_digits(part)) return semver_error("invalid character in " + std::string(what) + " version number");
  // A single "0" is allowed; "01" is not.
  if (part.size() > 1 && part[0] == '0') {
    return semver_error("invalid leading zero in " + std::string(what) + " version number");
  }
  std::uint64_t value = 0;
  // The text was checked to be digits only, so from_chars can fail here only by overflow, as with
  // "18446744073709551616".
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return semver_error("value of " + std::string(what) + " version number exceeds u64::MAX");
  }
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view ident = text.substr(0, dot);
    // Catches leading, trailing and doubled dots: "rc..1" yields an empty segment.
    if (ident.empty()) return semver_error("empty identifier segment in " + std::string(what));
    if (!std::all_of(ident.begin(), ident.end(), is_ident_char)) {
      return semver_error("unexpected character in " + std::string(what) + " identifier");
    }
    // Leading zeros are rejected only in numeric pre-release identifiers; build metadata such as
    // "001" is accepted, and so is "0a" in either list.
    if (pre_release && ident.size() > 1 && ident[0] == '0' && all_digits(ident)) {
      return semver_error("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(ident);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return out;
}

// Numeric identifiers compare by value and rank below alphanumeric ones, which compare bytewise:
// "2" < "11" < "alpha" < "beta".
std::strong_ordering compare_identifier(std::string const& a, std::string const& b) {
  bool an = all_digits(a);
  bool bn = all_digits(b);
  if (an && bn) {
    // No leading zeros, so a longer numeral is the larger number.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (an) return std::strong_ordering::less;
  if (bn) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return semver_error("empty string, expected a semver version");
  SemVer v;
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  bool has_pre = false;
  bool has_build = false;
  // The '+' is looked for first, so a '-' inside build metadata, as in "1.0.0+build-5", is not
  // taken as the start of a pre-release.
  if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  // Only the first '-' splits, so "1.0.0-rc-1" has the single identifier "rc-1", which is valid
  // because '-' is an identifier character.
  if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  std::size_t d1 = core.find('.');
  if (d1 == std::string_view::npos) return semver_error("unexpected end of input while parsing minor version number");
  std::size_t d2 = core.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return semver_error("unexpected end of input while parsing patch version number");
  if (core.find('.', d2 + 1) != std::string_view::npos) {
    return semver_error("unexpected character '.' after patch version number");
  }
  ORV_TRY(v.major, parse_number(core.substr(0, d1), "major"));
  ORV_TRY(v.minor, parse_number(core.substr(d1 + 1, d2 - d1 - 1), "minor"));
  ORV_TRY(v.patch, parse_number(core.substr(d2 + 1), "patch"));
  // has_pre keeps "1.0.0-" apart from "1.0.0": the empty pre-release text then fails as an empty
  // identifier.
  if (has_pre) {
    ORV_TRY(v.pre_release, parse_identifiers(pre, true));
  }
  if (has_build) {
    ORV_TRY(v.build_metadata, parse_identifiers(build, false));
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  auto append = [&](char lead, std::vector<std::string> const& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The first identifier is led by '-' or '+' and the rest by '.'; an empty list adds nothing.
      out += i == 0 ? lead : '.';
      out += ids[i];
    }
  };
  append('-', pre_release);
  append('+', build_metadata);
  return out;
}

std::weak_ordering operator<=>(SemVer const& a, SemVer const& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // When one list is a prefix of the other, the longer list ranks higher, so 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace shell
