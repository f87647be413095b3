#pragma once

// Parsed addresses, on GLib's URI parser. A Url owns its own parse (two
// parses of one text are two independent values). Origins compare scheme,
// host (ASCII case-insensitively) and port, with the scheme's default port
// elided, so "https://h/" and "https://h:443/" are the same origin.

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

using GUri = struct _GUri;

namespace shell {

class Url {
 public:
  // Parses an absolute address. Errors carry kind "Url" and GLib's message.
  static Result<Url> parse(std::string_view text);

  Url(Url const& other);
  Url& operator=(Url const& other);
  Url(Url&& other) noexcept;
  Url& operator=(Url&& other) noexcept;
  ~Url();

  std::string_view text() const { return text_; }  // the normalised full text
  std::string scheme() const;
  std::string host() const;             // empty when the address has none
  std::optional<int> port() const;      // absent when not written
  int effective_port() const;           // written port, else the scheme's default, else -1
  std::string path() const;
  std::optional<std::string> userinfo() const;

  // Resolves a relative reference against this address (RFC 3986 section 5,
  // which agrees with WHATWG for the forms the shell resolves).
  Result<Url> resolve(std::string_view reference) const;

  bool same_origin(Url const& other) const;

  friend bool operator==(Url const& a, Url const& b) { return a.text_ == b.text_; }

  GUri* raw() const { return uri_; }

 private:
  Url(GUri* uri);
  GUri* uri_ = nullptr;
  std::string text_;
};

// Default port of a scheme ("http" 80, "https" 443, "ws" 80, "wss" 443), or -1.
int default_port(std::string_view scheme);

}  // namespace shell
