/*
 * Builds the headers for a locally served response. A content security policy, given either as
 * text or as a map of directives, is parsed into directives, and each hash is added to script-src
 * or style-src. Each extra header that is set in the security settings is then written as text in
 * a fixed order. The policy header is added only for HTML responses.
 */
#include "shell/bridge/local_headers.hpp"

#include <string_view>

namespace shell::bridge {
namespace {

// Trims only spaces and tabs, not other whitespace.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct Directive {
  std::string name;
  std::string sources;
};

// For policy text, splits on ';', trims each part, skips empty parts and cuts the name at the
// first space or tab. For example, "default-src 'self'; ;img-src  data: " gives default-src with
// 'self' and img-src with data:. A name repeated in the text stays as two entries. In the map
// form, names come out in key order, and list sources are joined by single spaces.
std::vector<Directive> directives_of(ContentSecurityPolicy const& policy) {
  std::vector<Directive> out;
  if (auto const* text = std::get_if<std::string>(&policy)) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      std::size_t end = rest.find(';');
      std::string_view part = trim(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      if (part.empty()) continue;
      std::size_t space = part.find_first_of(" \t");
      out.push_back({std::string(part.substr(0, space)),
                     space == std::string_view::npos ? std::string() : std::string(trim(part.substr(space)))});
    }
    return out;
  }
  for (auto const& [name, sources] : std::get<std::map<std::string, CspSources>>(policy)) {
    Directive d{name, {}};
    if (auto const* one = std::get_if<std::string>(&sources)) {
      d.sources = *one;
    } else {
      for (auto const& s : std::get<std::vector<std::string>>(sources)) {
        if (!d.sources.empty()) d.sources += ' ';
        d.sources += s;
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Appends to the first directive of that name, or adds a new directive at the end when there is
// none.
void add_source(std::vector<Directive>& directives, std::string_view name, std::string_view source) {
  for (auto& d : directives) {
    if (d.name == name) {
      if (!d.sources.empty()) d.sources += ' ';
      d.sources += source;
      return;
    }
  }
  directives.push_back({std::string(name), std::string(source)});
}

}  // namespace

// Absent only when there is neither a policy nor a hash. A present policy with no directives
// yields an empty string. With no policy and one script hash H, the result is "script-src H".
std::optional<std::string> content_security_policy(std::optional<ContentSecurityPolicy> const& policy,
                                                   std::vector<ContentSecurityHash> const& hashes) {
  if (!policy && hashes.empty()) return std::nullopt;
  std::vector<Directive> directives = policy ? directives_of(*policy) : std::vector<Directive>{};
  for (auto const& hash : hashes) {
    add_source(directives, hash.kind == ContentSecurityHash::Kind::script ? "script-src" : "style-src", hash.hash);
  }
  std::string out;
  for (auto const& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    if (!d.sources.empty()) out += ' ' + d.sources;
  }
  return out;
}

// A list is joined with ", " and a map becomes key=value pairs in key order, so {"a":"1","b":"2"}
// gives "a=1, b=2".
std::string header_text(HeaderValue const& value) {
  if (auto const* text = std::get_if<std::string>(&value)) return *text;
  std::string out;
  if (auto const* list = std::get_if<std::vector<std::string>>(&value)) {
    for (auto const& item : *list) {
      if (!out.empty()) out += ", ";
      out += item;
    }
    return out;
  }
  for (auto const& [key, item] : std::get<std::map<std::string, std::string>>(value)) {
    if (!out.empty()) out += ", ";
    out += key + "=" + item;
  }
  return out;
}

// The pointer array pairs each setting with extra_header_names by index. The static_assert keeps
// the two lists the same length, so each setting keeps its header name. Settings that are not set
// are skipped.
HeaderList local_response_headers(SecuritySettings const& security, std::vector<ContentSecurityHash> const& hashes,
                                  bool html) {
  HeaderList headers;
  if (html) {
    if (auto policy = content_security_policy(security.content_security_policy, hashes)) {
      headers.emplace_back("Content-Security-Policy", std::move(*policy));
    }
  }
  if (security.extra_headers) {
    auto const& h = *security.extra_headers;
    std::optional<HeaderValue> const* values[] = {
        &h.access_control_allow_credentials, &h.access_control_allow_headers, &h.access_control_allow_methods,
        &h.access_control_expose_headers,    &h.access_control_max_age,       &h.cross_origin_embedder_policy,
        &h.cross_origin_opener_policy,       &h.cross_origin_resource_policy, &h.permissions_policy,
        &h.service_worker_allowed,           &h.timing_allow_origin,          &h.x_content_type_options,
        &h.custom};
    static_assert(std::size(values) == std::size(extra_header_names));
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (*values[i]) headers.emplace_back(std::string(extra_header_names[i]), header_text(**values[i]));
    }
  }
  return headers;
}

}  // namespace shell::bridge
