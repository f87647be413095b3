#include "shell/acl/grant.hpp"

#include <utility>

namespace shell {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Host names made of letters, digits, '.' and '-', or an IPv6 literal; this
// keeps wildcard and group syntax out of the host.
bool plain_host(std::string_view host) {
  if (host.empty()) return false;
  bool const ipv6 = host.front() == '[';
  for (char c : host) {
    bool const ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                    (ipv6 ? c == ':' || c == '[' || c == ']' : c == '-');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::expected<CallOrigin, PatternError> CallOrigin::remote(std::string_view pattern) {
  constexpr std::string_view not_origin = "a remote pattern must be a plain origin \"scheme://host[:port]\"";
  std::string_view origin = pattern;
  if (origin.ends_with('/')) origin.remove_suffix(1);
  auto url = Url::parse(origin);
  if (!url) return std::unexpected(PatternError{0, std::string(not_origin)});
  if (!plain_host(url->host())) return std::unexpected(PatternError{0, std::string(not_origin)});
  // The pattern must read exactly like the origin serialised again, which
  // leaves no room for paths, queries, credentials, wildcard syntax or
  // another spelling of the host; a written default port is allowed.
  std::string spelled = url->origin();
  if (!url->port() && url->effective_port() >= 0 && !equal_ignoring_case(spelled, origin)) {
    std::string with_port = spelled + ":" + std::to_string(url->effective_port());
    if (equal_ignoring_case(with_port, origin)) spelled = std::move(with_port);
  }
  if (!equal_ignoring_case(spelled, origin)) {
    // Point at the first byte where the text stops being an origin.
    std::size_t i = 0;
    while (i < spelled.size() && i < origin.size() && lower(spelled[i]) == lower(origin[i])) ++i;
    return std::unexpected(PatternError{i, std::string(not_origin)});
  }
  CallOrigin out;
  out.pattern_ = std::string(pattern);
  out.compiled_ = std::make_shared<Url const>(std::move(*url));
  return out;
}

bool CallOrigin::matches(PageOrigin const& page) const {
  if (compiled_ == nullptr) return page.is_local();
  Url const* address = page.remote_address();
  return address != nullptr && compiled_->same_origin(*address);
}

bool CommandGrant::admits(PageOrigin const& page, std::string_view window_label,
                          std::string_view webview_label) const {
  if (!call_origin.matches(page)) return false;
  for (auto const& pattern : webview_patterns) {
    if (pattern.matches(webview_label)) return true;
  }
  for (auto const& pattern : window_patterns) {
    if (pattern.matches(window_label)) return true;
  }
  return false;
}

}  // namespace shell
