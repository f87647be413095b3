#include "shell/core/url.hpp"

#include <glib.h>

#include <utility>

namespace shell {
namespace {

constexpr auto parse_flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);

std::string own(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An address without a host whose path begins with "//" (dot segments can
// leave one behind: "https:/..//x") has no text form: written out, the path
// would read as a host. GLib refuses to write it, so it is refused here.
bool writable(GUri* uri, GError** error) {
  char const* path = g_uri_get_path(uri);
  if (g_uri_get_host(uri) != nullptr || !g_str_has_prefix(path, "//")) return true;
  g_set_error(error, G_URI_ERROR, G_URI_ERROR_BAD_PATH, "address without a host has a path beginning with '//'");
  g_uri_unref(uri);
  return false;
}

// A NUL-terminated copy of `text` for GLib, on the stack when it is short
// (building the context parses the frontend address twice and should not
// allocate for it). A text with a NUL inside is refused: GLib would read only
// the part before it.
class CText {
 public:
  explicit CText(std::string_view text) : size_(text.size()) {
    if (text.find('\0') != std::string_view::npos) {
      valid_ = false;
      return;
    }
    if (text.size() < sizeof small_) {
      text.copy(small_, text.size());
      small_[text.size()] = '\0';
    } else {
      large_.assign(text);
    }
  }
  bool valid() const { return valid_; }
  const char* c_str() const { return size_ < sizeof small_ ? small_ : large_.c_str(); }

 private:
  std::size_t size_;
  bool valid_ = true;
  char small_[256];
  std::string large_;
};

std::unexpected<Error> embedded_nul() { return fail("Url", "the address contains a NUL character"); }

}  // namespace

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

Url::Url(GUri* uri) : uri_(uri), text_(own(g_uri_to_string(uri))) {}

Result<Url> Url::parse(std::string_view text) {
  CText owned(text);
  if (!owned.valid()) return embedded_nul();
  GError* error = nullptr;
  GUri* uri = g_uri_parse(owned.c_str(), parse_flags, &error);
  if (uri == nullptr || !writable(uri, &error)) {
    Error e = from_gerror(error);
    e.kind = "Url";
    return std::unexpected(std::move(e));
  }
  return Url(uri);
}

Url::Url(Url const& other) : uri_(g_uri_ref(other.uri_)), text_(other.text_) {}

Url& Url::operator=(Url const& other) {
  if (this != &other) {
    Url copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Url::Url(Url&& other) noexcept : uri_(std::exchange(other.uri_, nullptr)), text_(std::move(other.text_)) {}

Url& Url::operator=(Url&& other) noexcept {
  if (this != &other) {
    if (uri_ != nullptr) g_uri_unref(uri_);
    uri_ = std::exchange(other.uri_, nullptr);
    text_ = std::move(other.text_);
  }
  return *this;
}

Url::~Url() {
  if (uri_ != nullptr) g_uri_unref(uri_);
}

std::string Url::scheme() const { return lower_ascii(g_uri_get_scheme(uri_)); }

std::string Url::host() const {
  const char* host = g_uri_get_host(uri_);
  return host != nullptr ? host : "";
}

std::optional<int> Url::port() const {
  int port = g_uri_get_port(uri_);
  if (port < 0) return std::nullopt;
  return port;
}

int Url::effective_port() const {
  int port = g_uri_get_port(uri_);
  return port >= 0 ? port : default_port(scheme());
}

std::string Url::path() const { return g_uri_get_path(uri_); }

std::optional<std::string> Url::userinfo() const {
  const char* info = g_uri_get_userinfo(uri_);
  if (info == nullptr) return std::nullopt;
  return std::string(info);
}

Result<Url> Url::resolve(std::string_view reference) const {
  CText owned(reference);
  if (!owned.valid()) return embedded_nul();
  GError* error = nullptr;
  GUri* uri = g_uri_parse_relative(uri_, owned.c_str(), parse_flags, &error);
  if (uri == nullptr || !writable(uri, &error)) {
    Error e = from_gerror(error);
    e.kind = "Url";
    return std::unexpected(std::move(e));
  }
  return Url(uri);
}

bool Url::same_origin(Url const& other) const {
  std::string s = scheme();
  if (s != other.scheme()) return false;
  const char* a = g_uri_get_host(uri_);
  const char* b = g_uri_get_host(other.uri_);
  if (a == nullptr || b == nullptr) return false;
  if (lower_ascii(a) != lower_ascii(b)) return false;
  return effective_port() == other.effective_port();
}

}  // namespace shell
