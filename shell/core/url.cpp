/*
 * Parses addresses in the manner of the WHATWG URL Standard into a Url that holds its href and the
 * offsets of its parts. parse_with first trims the input and strips tabs and newlines. UrlBuilder
 * then walks the input from start() through the scheme, authority, host, path, query and fragment
 * states; each state appends to url_.href_ and records where its part begins. finish() patches a
 * hostless path that begins with "//". The accessors slice href_ by those offsets, and origin and
 * same_origin look through a blob: address to an inner http or https address.
 */
#include "shell/core/url.hpp"

#include <unicode/uidna.h>

#include <array>
#include <charconv>
#include <limits>
#include <utility>

// The parser follows the Standard's basic URL parser state by state, but
// writes the href as it goes instead of filling a record and serialising it
// afterwards: every state appends to the output in href order, and the
// components are positions in it. Shortening the path is cutting the output
// back to the last '/' of the path. Everything the state machine decides on
// is ASCII, so the input is walked as UTF-8 bytes; a code point above ASCII
// is only ever percent-encoded (or, in a host, handed to ICU).

namespace shell {

namespace {

// Marks an absent query or fragment offset in Url.
constexpr std::uint32_t npos32 = std::numeric_limits<std::uint32_t>::max();

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Precondition: c is a hex digit, which callers check with is_hex; upper-case letters take the
// last line.
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::unexpected<Error> failure(std::string message) { return fail(ErrorKind::url, std::move(message)); }

// The percent-encode sets, for ASCII bytes; everything above ASCII is in
// every set.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// One table per set: bit k of entry c is set when byte c is in set k.
constexpr std::array<std::uint8_t, 256> encode_table = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    // c0 covers the controls, DEL and every byte above ASCII, and every other set is built on it,
    // so all the sets encode non-ASCII bytes.
    bool const c0 = c < 0x20 || c > 0x7E;
    bool const fragment = c0 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool const query = c0 || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    bool const special_query = query || c == '\'';
    bool const path = query || c == '?' || c == '`' || c == '{' || c == '}';
    // The range '[' to '^' takes in '[', '\\', ']' and '^'.
    bool const userinfo =
        path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
    bool const in[] = {c0, fragment, query, special_query, path, userinfo};
    std::uint8_t bits = 0;
    // Bit k matches the EncodeSet enumerator whose value is k, which is the amount in_set shifts
    // by, so the two orders must stay the same.
    for (unsigned k = 0; k < 6; ++k) bits = static_cast<std::uint8_t>(bits | (in[k] ? 1u << k : 0u));
    table[c] = bits;
  }
  return table;
}();

bool in_set(unsigned char c, EncodeSet set) {
  // For '?', the path bit (4) is set and the query bit (2) is not, so '?' is encoded inside a path
  // but kept inside a query.
  return ((static_cast<unsigned>(encode_table[c]) >> static_cast<unsigned>(set)) & 1u) != 0;
}

// Length of the UTF-8 sequence at s[i] when it is well-formed; otherwise 0,
// with `bad` set to the length of the ill-formed part that one U+FFFD
// stands for (the Encoding Standard's decoder: the longest prefix of a
// well-formed sequence, at least one byte).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0, 0xC1, 0xF5 and above never start a sequence, and a lone continuation byte also lands in
  // the else branch; each counts as one bad byte.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    // E0 and F0 raise the second byte's lower bound to exclude overlong forms; ED caps it to
    // exclude surrogates, and F4 caps it to stay at or below U+10FFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    // Reaching the end of the text also ends the sequence early.
    if (i + k >= s.size()) break;
    auto cb = static_cast<unsigned char>(s[i + k]);
    if (cb < lo || cb > hi) break;
    // Only the second byte has a narrowed range; the bytes after it take the full continuation
    // range.
    lo = 0x80;
    hi = 0xBF;
  }
  // For E2 82 41, the check fails at k = 2 because 41 is outside the range, so bad = 2 and the two
  // bytes become one U+FFFD; 41 is then read on its own.
  if (k == need + 1) return k;
  bad = k;
  return 0;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_escaped(std::string& out, unsigned char c) {
  out += '%';
  out += hex_digits[c >> 4];
  out += hex_digits[c & 0xF];
}

// UTF-8 percent-encodes `text` with `set` onto `out`. An ill-formed
// sequence is encoded as U+FFFD, as the text would read after the
// conversion to a USVString that a browser does first.
void encode(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t i = 0;
  while (i < text.size()) {
    // The common case: a run of bytes that stay as they are, copied at once.
    std::size_t run = i;
    while (run < text.size() && !in_set(static_cast<unsigned char>(text[run]), set)) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    // An ASCII byte in the set becomes one %XX. A non-ASCII byte starts a UTF-8 sequence whose
    // bytes are escaped together only when the whole sequence is well-formed.
    if (c < 0x80) {
      append_escaped(out, c);
      ++i;
      continue;
    }
    std::size_t bad = 0;
    std::size_t n = utf8_sequence(text, i, bad);
    if (n == 0) {
      // These are the UTF-8 bytes of U+FFFD, escaped; i then skips the bad bytes that
      // utf8_sequence counted.
      out += "%EF%BF%BD";
      i += bad;
      continue;
    }
    for (std::size_t k = 0; k < n; ++k) append_escaped(out, static_cast<unsigned char>(text[i + k]));
    i += n;
  }
}

// Matches ".", "%2e" or "%2E", the forms that count as a single-dot segment.
bool single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && lower(s[2]) == 'e');
}

// Needs two dot forms in a row and nothing after them: "..", ".%2e", "%2E." and "%2e%2e" match,
// "..." does not.
bool double_dot(std::string_view s) {
  auto dot_at = [&](std::size_t& i) {
    if (i < s.size() && s[i] == '.') {
      ++i;
      return true;
    }
    if (i + 2 < s.size() && s[i] == '%' && s[i + 1] == '2' && lower(s[i + 2]) == 'e') {
      i += 3;
      return true;
    }
    return false;
  };
  std::size_t i = 0;
  return dot_at(i) && dot_at(i) && i == s.size();
}

// '|' counts as a drive-letter separator in the input; only the ':' form counts as normalized.
bool windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool normalized_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

// The letter pair must end the text or be followed by a separator, so "c:/x" starts with a drive
// letter and "c:x" does not.
bool starts_with_drive_letter(std::string_view s) {
  if (s.size() < 2 || !windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Byte classes for hosts: forbidden host code points, forbidden domain code
// points, and the bytes that send a domain off the ASCII fast path.
enum : std::uint8_t { forbidden_host_bit = 1, forbidden_domain_bit = 2, percent_bit = 4, non_ascii_bit = 8 };

constexpr std::array<std::uint8_t, 256> host_table = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    bool const host = c == 0x00 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' ||
                      c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' ||
                      c == ']' || c == '^' || c == '|';
    // The forbidden domain bytes are the forbidden host bytes plus the C0 controls, '%' and DEL.
    bool const domain = host || c <= 0x1F || c == '%' || c == 0x7F;
    table[c] = static_cast<std::uint8_t>((host ? forbidden_host_bit : 0) | (domain ? forbidden_domain_bit : 0) |
                                         (c == '%' ? percent_bit : 0) | (c >= 0x80 ? non_ascii_bit : 0));
  }
  return table;
}();

std::uint8_t host_class(char c) { return host_table[static_cast<unsigned char>(c)]; }

// ORs together every byte's class, so a single pass tells parse_host which checks and which path a
// host needs.
std::uint8_t host_classes(std::string_view text) {
  std::uint8_t classes = 0;
  for (char c : text) classes = static_cast<std::uint8_t>(classes | host_class(c));
  return classes;
}

// ---- IPv4 -------------------------------------------------------------

// The IPv4 number parser: decimal, octal after a leading 0, hexadecimal
// after 0x. Values past 2^32 saturate; they fail later either way.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  // An empty part, as in "1..2", is not a number.
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : s) {
    int d = -1;
    if (radix == 16 && is_hex(ch)) d = hex_value(ch);
    if (radix == 10 && is_digit(ch)) d = ch - '0';
    if (radix == 8 && ch >= '0' && ch <= '7') d = ch - '0';
    // An empty remainder after "0x" passes through the loop and yields 0.
    if (d < 0) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
    // Clamping at 2^40 keeps the value above every limit that ipv4_parse checks (none exceeds
    // 2^32) and stops long digit runs from overflowing.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

// Whether the last label (a trailing dot aside) is a number, in which case
// the whole host must be an IPv4 address.
bool ends_in_number(std::string_view s) {
  // A trailing dot is ignored, so in "a.1." the last label is "1".
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::size_t dot = s.rfind('.');
  // An all-digit last label answers yes without parsing. Any other last label counts only when it
  // parses as a number, as "0x7f" does; an empty one does not.
  std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_digit(c);
    if (digits) return true;
  }
  return ipv4_number(last).has_value();
}

std::optional<std::uint32_t> ipv4_parse(std::string_view s) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  // One trailing dot is dropped, as in "1.2.3.4."; a lone "." is kept and then fails as an empty
  // part.
  if (!s.empty() && s.back() == '.' && s.size() > 1) s.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // A fifth part fails.
    if (count == 4) return std::nullopt;
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  std::uint64_t last = numbers[count - 1];
  // The last part fills the bytes the other parts leave free. With count = 2 it must be below
  // 2^24, so "127.1" becomes 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  // Each earlier part becomes one byte counted from the top: part i is shifted left by 24 - 8i.
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Writes dotted decimal, most significant byte first; each byte needs at most three digits, so the
// four-byte buffer is enough.
void append_ipv4(std::string& out, std::uint32_t address) {
  for (int i = 3; i >= 0; --i) {
    char digits[4];
    auto [end, ec] = std::to_chars(digits, digits + 4, (address >> (8 * i)) & 0xFF);
    (void)ec;
    out.append(digits, end);
    if (i > 0) out += '.';
  }
}

// ---- IPv6 -------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> ipv6_parse(std::string_view s) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; };
  // A leading "::" sets compress to piece 1; a single leading ':' fails.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    // A ':' at the start of a piece is the second colon of "::"; a second "::" in one address
    // fails.
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // A piece takes at most four hex digits; a fifth leaves p on a hex digit, which then fails as
    // an unexpected character.
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    // A '.' after the digits means they began an embedded IPv4 address. p rewinds to their start,
    // and the last 32 bits are read as four decimal bytes into two pieces, which is why piece must
    // be at most 6.
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          int number = at(p) - '0';
          if (v4 == -1) {
            v4 = number;
          } else if (v4 == 0) {
            // A number of more than one digit that starts with 0, such as "01", is rejected.
            return std::nullopt;
          } else {
            v4 = v4 * 10 + number;
          }
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal bytes fill one 16-bit piece: "1.2" gives 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing ':' fails.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces written after the "::" to the end of the address. For "1::2": 1 goes to
    // piece 0, the "::" sets compress and piece to 2, 2 is written to piece 2, and one swap moves
    // it to piece 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    // Without "::", all eight pieces must be present.
    return std::nullopt;
  }
  return address;
}

void append_ipv6(std::string& out, std::array<std::uint16_t, 8> const& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t best = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // best_len starts at 1, so a single zero piece is never compressed; because the test is '>', a
    // later run of the same length leaves the first one chosen.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  out += '[';
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best) {
      // At index 0 the "::" is written whole; anywhere else, the previous piece has already
      // written one ':'. The run's other pieces are then skipped, so [1,0,0,0,0,0,0,0] becomes
      // "[1::]".
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    char digits[8];
    // to_chars writes lower-case hex without padding, so 0x00AB becomes "ab".
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, address[i], 16);
    (void)ec;
    out.append(digits, end);
    if (i != 7) out += ':';
  }
  out += ']';
}

// ---- Domains ----------------------------------------------------------

UIDNA const* uts46() {
  // The Standard's options: CheckBidi, CheckJoiners, nontransitional; no
  // STD3 rules, no hyphen or DNS length checks (those errors are ignored).
  static UIDNA const* const idna = [] {
    // The handle is opened once, on first use, and shared. A failed open is kept as null, and
    // domain_to_ascii then rejects every name that needs ICU.
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    return U_FAILURE(status) ? nullptr : opened;
  }();
  return idna;
}

// These are the errors of checks the Standard leaves off; domain_to_ascii fails only on errors
// outside this mask.
constexpr std::uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// An ASCII label beginning "xn--" (in any case) is Punycode, for ICU.
bool has_ace_label(std::string_view domain) {
  // Looks at each label start for "xn--" in either case: "a.XN--b" matches, "axn--b" does not.
  for (std::size_t i = 0; i + 4 <= domain.size(); ++i) {
    if ((i == 0 || domain[i - 1] == '.') && lower(domain[i]) == 'x' && lower(domain[i + 1]) == 'n' &&
        domain[i + 2] == '-' && domain[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

// Domain to ASCII, appended to `out`. For an ASCII name with no "xn--"
// label, UTS #46 comes down to lower-casing, so ICU is not reached.
bool domain_to_ascii(std::string& out, std::string_view domain, bool& lowered) {
  // lowered tells the caller that the ASCII path ran, so the result's byte classes equal the
  // input's.
  lowered = (host_classes(domain) & non_ascii_bit) == 0 && !has_ace_label(domain);
  if (lowered) {
    std::size_t const start = out.size();
    out += domain;
    for (std::size_t i = start; i < out.size(); ++i) out[i] = lower(out[i]);
    return true;
  }
  UIDNA const* idna = uts46();
  // The size limit keeps length * 4 + 64 within int32.
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
    return false;
  }
  std::size_t const start = out.size();
  auto length = static_cast<std::int32_t>(domain.size());
  // Four output bytes per input byte plus 64 is a first guess; on overflow ICU reports the size it
  // needs, and the call is repeated with exactly that space.
  std::int32_t capacity = length * 4 + 64;
  out.resize(start + static_cast<std::size_t>(capacity));
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  std::int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data() + start, capacity, &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(start + static_cast<std::size_t>(written));
    status = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    written = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data() + start, written, &info, &status);
  }
  // On any error outside the mask, the partial output is cut back to where it started.
  if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) {
    out.resize(start);
    return false;
  }
  out.resize(start + static_cast<std::size_t>(written));
  return true;
}

void percent_decode(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' not followed by two hex digits is copied as it is, so "%zz" and a trailing "%4" stay
    // unchanged.
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
}

// Default port of a special scheme, or -1 (for file and every other scheme).
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// The special schemes are http, https, ws, wss, ftp and file.
bool is_special_scheme(std::string_view scheme) { return default_port(scheme) >= 0 || scheme == "file"; }

// The schemes whose addresses have a tuple origin: the special ones but file.
bool tuple_scheme(std::string_view scheme) { return default_port(scheme) >= 0; }

}  // namespace

// The output is never longer than the input, so the reserve covers it.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  percent_decode(out, text);
  return out;
}

// The basic URL parser (no state override, UTF-8), writing the href of the
// new address into url_.href_ as it goes.
class UrlBuilder {
 public:
  // Keeps views of the input and the base, so both must outlive run().
  UrlBuilder(std::string_view input, Url const* base) : in_(input), base_(base) {}

  Result<Url> run() {
    out().reserve(in_.size() + (base_ != nullptr ? base_->href_.size() : 0) + 8);
    ORV_TRY_STEP(start());
    finish();
    return std::move(url_);
  }

 private:
  using Step = Result<void>;

  std::string_view in_;
  // The next input byte to read; each state moves it past what it consumed.
  std::size_t p_ = 0;
  Url const* base_;
  Url url_;
  // special_ and file_ are set once in set_scheme and read by slash, authority, parse_host, path,
  // query and the file states.
  bool special_ = false;
  bool file_ = false;
  // Counts the '/'-led segments written since path_start_; shorten removes one and stops at zero.
  std::size_t segments_ = 0;  // of a path that is a list

  std::string& out() { return url_.href_; }
  // -1 stands for the end of input, so a state can look at positions past the end.
  int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : -1; }
  std::uint32_t here() { return static_cast<std::uint32_t>(out().size()); }
  // Under a special scheme a backslash acts as a slash.
  bool slash(int c) const { return c == '/' || (special_ && c == '\\'); }

  Step start() {
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', and ended by ':';
    // otherwise the whole input is relative, so "1http:x" has no scheme.
    if (is_alpha(at(0))) {
      std::size_t i = 1;
      while (is_alpha(at(i)) || is_digit(at(i)) || at(i) == '+' || at(i) == '-' || at(i) == '.') ++i;
      if (at(i) == ':') {
        // The scheme is written lower-cased as the first bytes of href, which set_scheme relies
        // on.
        for (std::size_t k = 0; k < i; ++k) out() += lower(in_[k]);
        p_ = i + 1;
        return with_scheme();
      }
    }
    return no_scheme();
  }

  // The scheme is the whole output so far: records it and writes its ':'.
  void set_scheme() {
    // The view is taken before ':' is appended; it is not used after the append, which may
    // reallocate.
    std::string_view scheme = out();
    url_.scheme_end_ = here();
    special_ = is_special_scheme(scheme);
    file_ = scheme == "file";
    out() += ':';
  }

  Step with_scheme() {
    set_scheme();
    if (file_) return file_state();
    // A special scheme equal to the base's, written without "//", is read relative to the base, so
    // "http:foo" against an http base keeps the base's host.
    if (special_) {
      bool const same_as_base = base_ != nullptr && base_->scheme_view() == url_.scheme_view();
      if (same_as_base && !(at(p_) == '/' && at(p_ + 1) == '/')) return relative();
      return authority_after_slashes();
    }
    // Under a non-special scheme, "//" starts an authority, a single '/' starts a hostless path
    // such as "x:/a", and anything else is an opaque path such as "mailto:a".
    if (at(p_) == '/') {
      ++p_;
      if (at(p_) == '/') {
        ++p_;
        return authority();
      }
      no_host();
      url_.path_start_ = here();
      return path();
    }
    no_host();
    return opaque_path();
  }

  Step no_scheme() {
    if (base_ == nullptr) return failure("relative address without a base");
    // A base with an opaque path, such as "mailto:a", can only take a fragment: "#b" gives
    // "mailto:a#b".
    if (base_->opaque_path_) {
      if (at(0) != '#') return failure("relative address against a base that cannot be a base");
      // Everything of the base but its fragment.
      url_ = *base_;
      if (url_.fragment_start_ != npos32) {
        out().resize(url_.fragment_start_);
        url_.fragment_start_ = npos32;
      }
      p_ = 1;
      return fragment();
    }
    // Copies the base's scheme bytes so that set_scheme reads them as the output so far.
    out().assign(base_->href_, 0, base_->scheme_end_);
    set_scheme();
    if (file_) return file_state();
    return relative();
  }

  void no_host() {
    url_.has_host_ = false;
    // Putting all three offsets at the same position makes the username, password and hostname
    // empty.
    url_.username_end_ = url_.host_start_ = url_.host_end_ = here();
  }

  // Copies the base's credentials, host and port (from the "//" on).
  void copy_base_authority() {
    if (!base_->has_host_) {
      no_host();
      return;
    }
    // Copies from just after the base's ':' up to its path ("//user:pass@host:port"). The scheme
    // before it matches the base's, so the offsets taken from the base still hold.
    out().append(base_->href_, base_->scheme_end_ + 1, base_->path_start_ - (base_->scheme_end_ + 1));
    url_.has_host_ = true;
    url_.username_end_ = base_->username_end_;
    url_.host_start_ = base_->host_start_;
    url_.host_end_ = base_->host_end_;
    url_.port_ = base_->port_;
  }

  void copy_base_path() {
    url_.path_start_ = here();
    std::string_view path = base_->pathname();
    out() += path;
    segments_ = 0;
    // The base's pathname has one '/' before each segment, so counting slashes gives segments_:
    // "/a/b" has two.
    for (char c : path) segments_ += c == '/' ? 1 : 0;
  }

  void copy_base_query() {
    if (base_->query_start_ == npos32) return;
    url_.query_start_ = here();
    std::uint32_t end = base_->fragment_start_ != npos32 ? base_->fragment_start_ : base_->size32();
    out().append(base_->href_, base_->query_start_, end - base_->query_start_);
  }

  Step relative() {
    int c = at(p_);
    // After a leading slash, "//host" starts a new authority (under special schemes any mix of '/'
    // and '\\' does), while "/path" keeps the base's authority and replaces its path.
    if (slash(c)) {
      ++p_;
      c = at(p_);
      if (special_ && slash(c)) return authority_after_slashes();
      if (c == '/') {
        ++p_;
        return authority();
      }
      copy_base_authority();
      url_.path_start_ = here();
      return path();
    }
    // Without a slash, the base's authority and path are copied first. A query, a fragment or the
    // end then settles the address; anything else drops the base's last segment before the input's
    // path follows, so "c" against "/a/b" gives "/a/c".
    copy_base_authority();
    copy_base_path();
    if (auto done = after_base_path(c)) return std::move(*done);
    shorten();
    return path();
  }

  // With the base's authority and path copied: a query or a fragment of the
  // input, or its end, finishes the address; anything else is a path relative
  // to the base's (nullopt).
  std::optional<Step> after_base_path(int c) {
    // A query in the input replaces the base's; a fragment or the end of input keeps the base's
    // query.
    if (c == '?') {
      ++p_;
      return query();
    }
    if (c == '#') {
      copy_base_query();
      ++p_;
      return fragment();
    }
    if (c == -1) {
      copy_base_query();
      return Step{};
    }
    return std::nullopt;
  }

  Step authority_after_slashes() {
    while (at(p_) == '/' || at(p_) == '\\') ++p_;
    return authority();
  }

  Step authority() {
    out() += "//";
    url_.has_host_ = true;
    // The authority runs to the first '/', '?', '#' or, under a special scheme, '\\'. at_sign is
    // overwritten on each '@', so the last '@' splits the credentials from the host.
    std::size_t end = p_;
    std::size_t at_sign = std::string_view::npos;
    for (; end < in_.size(); ++end) {
      char const c = in_[end];
      if (c == '/' || c == '?' || c == '#' || (c == '\\' && special_)) break;
      if (c == '@') at_sign = end - p_;
    }
    std::string_view authority = in_.substr(p_, end - p_);
    std::uint32_t const credentials_start = here();
    if (at_sign != std::string_view::npos) {
      std::string_view credentials = authority.substr(0, at_sign);
      // The first ':' splits the username from the password; further colons belong to the password
      // and are encoded.
      std::size_t colon = credentials.find(':');
      encode(out(), credentials.substr(0, colon), EncodeSet::userinfo);
      url_.username_end_ = here();
      if (colon != std::string_view::npos) {
        out() += ':';
        encode(out(), credentials.substr(colon + 1), EncodeSet::userinfo);
        // An empty password drops its ':'.
        if (here() == url_.username_end_ + 1) out().pop_back();
      }
      if (here() != credentials_start) out() += '@';
      authority.remove_prefix(at_sign + 1);
      if (authority.empty()) return failure("credentials without a host");
    } else {
      // Without credentials username_end_ equals host_start_, which is what userinfo() tests.
      url_.username_end_ = credentials_start;
    }
    p_ = end;

    // Host and port: a ':' outside brackets starts the port.
    std::size_t colon = std::string_view::npos;
    bool brackets = false;
    // Colons inside "[...]" belong to an IPv6 address, so only a colon outside the brackets starts
    // the port.
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') brackets = true;
      if (authority[i] == ']') brackets = false;
      if (authority[i] == ':' && !brackets) {
        colon = i;
        break;
      }
    }
    std::string_view host = authority.substr(0, colon);
    if (host.empty() && (colon != std::string_view::npos || special_)) return failure("empty host");
    url_.host_start_ = here();
    // Non-special schemes get an opaque host; special ones get a domain or an IP address.
    if (auto ok = parse_host(host, !special_); !ok) return ok;
    url_.host_end_ = here();
    if (colon != std::string_view::npos) {
      std::string_view digits = authority.substr(colon + 1);
      std::uint32_t port = 0;
      for (char c : digits) {
        if (!is_digit(c)) return failure("invalid port");
        // The range test runs after each digit, so a long digit run fails before it can overflow.
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535) return failure("port out of range");
      }
      if (!digits.empty()) {
        std::string_view scheme(out().data(), url_.scheme_end_);
        if (static_cast<int>(port) != default_port(scheme)) {
          url_.port_ = static_cast<std::int32_t>(port);
          out() += ':';
          char text[8];
          auto [last, ec] = std::to_chars(text, text + sizeof text, port);
          (void)ec;
          out().append(text, last);
        }
      }
    }
    return path_start();
  }

  // The host parser, appending the serialised host.
  Step parse_host(std::string_view text, bool opaque) {
    // A bracketed host must be a whole IPv6 address, which is written back in its compressed form.
    if (!text.empty() && text.front() == '[') {
      if (text.size() < 2 || text.back() != ']') return failure("unclosed IPv6 address");
      auto address = ipv6_parse(text.substr(1, text.size() - 2));
      if (!address) return failure("invalid IPv6 address");
      append_ipv6(out(), *address);
      return {};
    }
    std::uint8_t classes = host_classes(text);
    if (opaque) {
      // An opaque host keeps its bytes; only C0 controls and non-ASCII bytes are percent-encoded.
      if ((classes & forbidden_host_bit) != 0) return failure("forbidden host code point");
      encode(out(), text, EncodeSet::c0_control);
      return {};
    }
    std::string decoded;
    std::string_view domain = text;
    // Percent-escapes are decoded before IDNA, so "ex%61mple" reaches it as "example".
    if ((classes & percent_bit) != 0) {
      percent_decode(decoded, text);
      domain = decoded;
      // The classes are computed again because decoding can bring in new bytes, such as a '%' or a
      // control.
      classes = host_classes(domain);
    }
    std::uint32_t const start = here();
    bool lowered = false;
    if (!domain_to_ascii(out(), domain, lowered)) return failure("invalid domain");
    std::string_view result = std::string_view(out()).substr(start);
    if (result.empty()) return failure("empty domain");
    // Lower-casing changes no byte's class, so the input's classes are the result's.
    if (!lowered) classes = host_classes(result);
    // The forbidden-domain check runs on the ASCII result.
    if ((classes & forbidden_domain_bit) != 0) return failure("forbidden domain code point");
    if (ends_in_number(result)) {
      auto address = ipv4_parse(result);
      if (!address) return failure("invalid IPv4 address");
      out().resize(start);
      append_ipv4(out(), *address);
    }
    return {};
  }

  Step path_start() {
    url_.path_start_ = here();
    int c = at(p_);
    if (special_) {
      if (slash(c)) ++p_;
      return path();
    }
    if (c == '?') {
      ++p_;
      return query();
    }
    if (c == '#') {
      ++p_;
      return fragment();
    }
    if (c != -1) {
      if (c == '/') ++p_;
      return path();
    }
    return {};
  }

  // Drops the last path segment by cutting href back to the path's last '/'. A file path whose
  // only segment is a drive letter, such as "/C:", keeps that segment.
  void shorten() {
    std::string_view path = std::string_view(out()).substr(url_.path_start_);
    if (file_ && segments_ == 1 && normalized_drive_letter(path.substr(1))) return;
    if (segments_ == 0) return;
    out().resize(url_.path_start_ + path.rfind('/'));
    --segments_;
  }

  void append_segment(std::string_view raw) {
    out() += '/';
    ++segments_;
    // In a file address, a first segment that is a drive letter is written as the letter and ':',
    // so "C|" becomes "C:".
    if (file_ && segments_ == 1 && windows_drive_letter(raw)) {
      out() += raw[0];
      out() += ':';
      return;
    }
    encode(out(), raw, EncodeSet::path);
  }

  // The path state, from p_ to the end of the path.
  Step path() {
    while (true) {
      // A segment ends at a slash, '?', '#' or the end of input; the loop ends when the segment is
      // not followed by a slash.
      std::size_t end = p_;
      while (end < in_.size() && in_[end] != '?' && in_[end] != '#' && !slash(at(end))) ++end;
      std::string_view raw = in_.substr(p_, end - p_);
      int const c = at(end);
      bool const more = slash(c);
      // ".." removes the previous segment and "." adds nothing. When either is the last segment,
      // an empty segment is added so the path ends in '/': "/a/b/.." gives "/a/".
      if (double_dot(raw)) {
        shorten();
        if (!more) append_segment("");
      } else if (single_dot(raw)) {
        if (!more) append_segment("");
      } else {
        append_segment(raw);
      }
      // Moves past the delimiter, so a query or a fragment starts just after its '?' or '#'.
      p_ = end + 1;
      if (more) continue;
      if (c == '?') return query();
      if (c == '#') return fragment();
      return {};
    }
  }

  Step opaque_path() {
    url_.opaque_path_ = true;
    url_.path_start_ = here();
    std::size_t end = p_;
    while (end < in_.size() && in_[end] != '?' && in_[end] != '#') ++end;
    // Opaque paths are copied with only controls and non-ASCII bytes encoded, so spaces stay as
    // they are.
    encode(out(), in_.substr(p_, end - p_), EncodeSet::c0_control);
    p_ = end + 1;
    if (at(end) == '?') return query();
    if (at(end) == '#') return fragment();
    return {};
  }

  Step query() {
    url_.query_start_ = here();
    out() += '?';
    // The query runs to the first '#' after it; under special schemes '\'' is also encoded.
    std::size_t end = in_.find('#', p_);
    if (end == std::string_view::npos) end = in_.size();
    encode(out(), in_.substr(p_, end - p_), special_ ? EncodeSet::special_query : EncodeSet::query);
    p_ = end + 1;
    if (end < in_.size()) return fragment();
    return {};
  }

  Step fragment() {
    url_.fragment_start_ = here();
    out() += '#';
    // The fragment takes the rest of the input, including any further '#'.
    if (p_ < in_.size()) encode(out(), in_.substr(p_), EncodeSet::fragment);
    p_ = in_.size();
    return {};
  }

  bool base_is_file() const { return base_ != nullptr && base_->scheme_view() == "file"; }

  Step file_state() {
    int c = at(p_);
    if (c == '/' || c == '\\') {
      ++p_;
      return file_slash();
    }
    if (base_is_file()) {
      copy_base_authority();
      copy_base_path();
      if (auto done = after_base_path(c)) return std::move(*done);
      if (!starts_with_drive_letter(in_.substr(p_))) {
        shorten();
      } else {
        out().resize(url_.path_start_);
        segments_ = 0;
      }
      return path();
    }
    empty_file_host();
    url_.path_start_ = here();
    return path();
  }

  void empty_file_host() {
    out() += "//";
    url_.has_host_ = true;
    url_.username_end_ = url_.host_start_ = url_.host_end_ = here();
  }

  Step file_slash() {
    int c = at(p_);
    if (c == '/' || c == '\\') {
      ++p_;
      return file_host();
    }
    empty_file_host();
    if (base_is_file()) {
      out() += base_->hostname();
      url_.host_end_ = here();
    }
    url_.path_start_ = here();
    if (base_is_file() && !starts_with_drive_letter(in_.substr(p_))) {
      // A file address's path is a list: its pathname begins with '/'.
      std::string_view base_path = base_->pathname();
      std::size_t second = base_path.find('/', 1);
      std::string_view first = base_path.substr(1, second == std::string_view::npos ? std::string_view::npos : second - 1);
      if (normalized_drive_letter(first)) {
        out() += '/';
        out() += first;
        segments_ = 1;
      }
    }
    return path();
  }

  Step file_host() {
    std::size_t end = p_;
    while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' && in_[end] != '#') ++end;
    std::string_view buffer = in_.substr(p_, end - p_);
    empty_file_host();
    if (windows_drive_letter(buffer)) {
      // Not a host: the path's first segment.
      url_.path_start_ = here();
      return path();
    }
    p_ = end;
    if (!buffer.empty()) {
      if (auto ok = parse_host(buffer, false); !ok) return ok;
      if (std::string_view(out()).substr(url_.host_start_) == "localhost") out().resize(url_.host_start_);
      url_.host_end_ = here();
    }
    return path_start();
  }

  // An address without a host whose path begins with an empty segment
  // would read back with that segment as its host; the href writes "/."
  // before such a path.
  void finish() {
    if (url_.has_host_ || url_.opaque_path_) return;
    std::string_view path = std::string_view(out()).substr(url_.path_start_);
    if (!path.starts_with("//")) return;
    out().insert(url_.path_start_, "/.");
    // Later offsets shift by the two inserted bytes; the host offsets lie before the path and stay
    // where they are.
    url_.path_start_ += 2;
    if (url_.query_start_ != npos32) url_.query_start_ += 2;
    if (url_.fragment_start_ != npos32) url_.fragment_start_ += 2;
  }
};

namespace {

// Leading and trailing C0 controls and spaces go; tabs and newlines
// anywhere go. A copy is made only when there is something inside to drop.
std::string_view clean_input(std::string_view text, std::string& storage) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  bool inside = false;
  for (char c : text) inside = inside || c == '\t' || c == '\n' || c == '\r';
  if (!inside) return text;
  storage.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') storage += c;
  }
  return storage;
}

// storage backs input whenever clean_input copies, so it lives until run() has finished reading.
Result<Url> parse_with(std::string_view text, Url const* base) {
  std::string storage;
  std::string_view input = clean_input(text, storage);
  return UrlBuilder(input, base).run();
}

}  // namespace

Result<Url> Url::parse(std::string_view text) { return parse_with(text, nullptr); }
// The result is built in its own href; the base is only read during the call.
Result<Url> Url::parse(std::string_view text, Url const& base) { return parse_with(text, &base); }

std::uint32_t Url::path_end() const {
  if (query_start_ != npos32) return query_start_;
  if (fragment_start_ != npos32) return fragment_start_;
  return size32();
}

std::string_view Url::username() const {
  if (!has_host_) return {};
  return std::string_view(href_).substr(scheme_end_ + 3, username_end_ - (scheme_end_ + 3));
}

std::string_view Url::password() const {
  // A password exists only when at least one byte lies between the ':' after username_end_ and the
  // '@' before host_start_; neither the ':' nor the '@' is included.
  if (!has_host_ || host_start_ <= username_end_ + 1) return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

std::string_view Url::hostname() const { return std::string_view(href_).substr(host_start_, host_end_ - host_start_); }

// Host and port as written between the host start and the path, such as "h:8080"; default ports
// are never written, so they do not appear.
std::string_view Url::host_and_port() const {
  if (!has_host_) return {};
  return std::string_view(href_).substr(host_start_, path_start_ - host_start_);
}

std::string_view Url::pathname() const { return std::string_view(href_).substr(path_start_, path_end() - path_start_); }

std::string_view Url::search() const {
  if (query_start_ == npos32) return {};
  std::uint32_t end = fragment_start_ != npos32 ? fragment_start_ : size32();
  // A '?' with nothing after it reads as empty, and so does a lone '#' in hash().
  if (end - query_start_ <= 1) return {};
  return std::string_view(href_).substr(query_start_, end - query_start_);
}

std::string_view Url::hash() const {
  if (fragment_start_ == npos32 || size32() - fragment_start_ <= 1) return {};
  return std::string_view(href_).substr(fragment_start_);
}

std::string Url::port_text() const { return port_ < 0 ? std::string() : std::to_string(port_); }

// The written port if there is one, else the scheme's default, which is -1 for schemes without
// one.
int Url::effective_port() const { return port_ >= 0 ? port_ : default_port(scheme_view()); }

std::optional<std::string> Url::userinfo() const {
  // Present whenever anything comes before the host, as in "user@" or "user:pass@"; the text
  // leaves out the '@' and keeps the ':'.
  if (!has_host_ || host_start_ == username_end_) return std::nullopt;
  return std::string(std::string_view(href_).substr(scheme_end_ + 3, host_start_ - 1 - (scheme_end_ + 3)));
}

// A blob address's path is itself parsed as an address, and only an http or https inner address
// counts.
std::optional<Url> Url::blob_inner() const {
  if (scheme_view() != "blob") return std::nullopt;
  auto inner = parse(pathname());
  if (!inner || (inner->scheme_view() != "http" && inner->scheme_view() != "https")) return std::nullopt;
  return std::move(*inner);
}

// Tuple origins belong to http, https, ws, wss and ftp, and to blob addresses that wrap http or
// https; every other address, file included, has an opaque origin.
bool Url::has_opaque_origin() const { return !tuple_scheme(scheme_view()) && !blob_inner(); }

std::string Url::origin() const {
  if (auto inner = blob_inner()) return inner->origin();
  std::string_view scheme = scheme_view();
  // An opaque origin serialises as "null".
  if (!tuple_scheme(scheme)) return "null";
  std::string out(scheme);
  out += "://";
  out += host_and_port();
  return out;
}

// Two opaque origins are never the same here, even when an address is compared with itself.
bool Url::same_origin(Url const& other) const {
  std::optional<Url> const inner = blob_inner(), other_inner = other.blob_inner();
  Url const& a = inner ? *inner : *this;
  Url const& b = other_inner ? *other_inner : other;
  if (!tuple_scheme(a.scheme_view()) || !tuple_scheme(b.scheme_view())) return false;
  return a.scheme_view() == b.scheme_view() && a.host_and_port() == b.host_and_port();
}

}  // namespace shell
