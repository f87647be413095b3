#pragma once

// Addresses as web browsers read them: the WHATWG URL Standard's basic URL
// parser, with and without a base address, its href serialiser and its
// origins. WebKit reads every frame's address with the same rules, so the
// origin decision compares like with like: two parsers that disagree on an
// odd address are the classic way past an origin check.
//
// A Url is one text, its href, with the positions of its components; a
// parse allocates that text and nothing else for ordinary addresses. Two
// parses of one text are two independent values. Non-ASCII host names go
// through ICU's UTS #46 processing; ASCII names (the usual case) are only
// lower-cased and never reach ICU.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace shell {

class Url {
 public:
  // Parses `text` as an absolute address. Errors carry kind "Url". A NUL
  // is read as the Standard reads it (stripped at the ends, percent-encoded
  // or refused inside), so an href never holds one and the C strings it is
  // handed on as (GTK, WebKit) carry the whole address.
  static Result<Url> parse(std::string_view text);
  // Parses `text` against `base`, as a browser resolves a link.
  static Result<Url> parse(std::string_view text, Url const& base);

  // The href: the normalised full text.
  std::string_view text() const { return href_; }
  std::string_view href() const { return href_; }

  // Components as the Standard's URL API names them ("https:", "443", "?q").
  std::string_view protocol() const { return std::string_view(href_).substr(0, scheme_end_ + 1); }
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host_and_port() const;  // the API's "host": hostname and any port
  std::string_view hostname() const;
  std::string_view pathname() const;
  std::string_view search() const;
  std::string_view hash() const;
  std::string port_text() const;  // "" when the address has no port

  // The serialised origin: "scheme://host[:port]" for http, https, ws, wss
  // and ftp (and blob: addresses of those), "null" when it is opaque.
  std::string origin() const;
  bool has_opaque_origin() const;

  std::string scheme() const { return std::string(std::string_view(href_).substr(0, scheme_end_)); }
  // The serialised host ("[::1]" for IPv6), empty when there is none.
  std::string host() const { return std::string(hostname()); }
  // Absent when not written or when it is the scheme's default.
  std::optional<int> port() const {
    if (port_ < 0) return std::nullopt;
    return port_;
  }
  int effective_port() const;  // port, else the scheme's default, else -1
  std::string path() const { return std::string(pathname()); }
  bool has_opaque_path() const { return opaque_path_; }
  // "user" or "user:password"; absent when both are empty.
  std::optional<std::string> userinfo() const;

  // Resolves a relative reference against this address.
  Result<Url> resolve(std::string_view reference) const { return parse(reference, *this); }

  // Same origin in the Standard's sense: both tuple origins, with equal
  // scheme, host and port. An opaque origin is the same as no other.
  bool same_origin(Url const& other) const;

  friend bool operator==(Url const& a, Url const& b) { return a.href_ == b.href_; }

 private:
  friend class UrlBuilder;
  Url() = default;

  std::string href_;
  // Positions in href_. Without a host, the credential and host positions
  // all sit just after the scheme's ':'.
  std::uint32_t scheme_end_ = 0;      // the ':' after the scheme
  std::uint32_t username_end_ = 0;    // credentials begin at scheme_end_ + 3
  std::uint32_t host_start_ = 0;      // after '@' when there are credentials
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;      // the pathname (after a "/." guard)
  std::uint32_t query_start_ = std::numeric_limits<std::uint32_t>::max();     // the '?', or none
  std::uint32_t fragment_start_ = std::numeric_limits<std::uint32_t>::max();  // the '#', or none
  std::int32_t port_ = -1;
  bool has_host_ = false;
  bool opaque_path_ = false;

  std::uint32_t path_end() const;
  std::uint32_t size32() const { return static_cast<std::uint32_t>(href_.size()); }
  std::string_view scheme_view() const { return std::string_view(href_).substr(0, scheme_end_); }
  // A blob: address has the origin of the http(s) address it was made on,
  // its path: that address, or nothing for any other address.
  std::optional<Url> blob_inner() const;
};

// The Standard's percent-decode: "%" and two hex digits become that byte;
// anything else, a stray "%" included, stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace shell
