// The built-in local address: orv://localhost/<path>, served from the
// application's embedded files. The application here carries none, so every
// request ends in the asset-not-found error.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge/local_headers.hpp"
#include "shell/bridge/origin.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/core/standard_error.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

void not_found(WebKitURISchemeRequest* request, std::string const& path) {
  log_line("orv: asset not found: " + bridge::loggable(path));
  // The error's text reaches pages (the failure page shows it): it names
  // no part of the request.
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

std::string mime_type_of(std::string const& path, std::vector<std::uint8_t> const& bytes) {
  gboolean uncertain = FALSE;
  GText type(g_content_type_guess(path.c_str(), bytes.data(), bytes.size(), &uncertain));
  GText mime(g_content_type_get_mime_type(type.get()));
  return mime != nullptr ? mime.get() : "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, App& app) {
  char const* uri = webkit_uri_scheme_request_get_uri(request);
  auto address = Url::parse(uri != nullptr ? uri : "");
  if (!address || !bridge::is_local_address(*address)) {
    not_found(request, uri != nullptr ? uri : "");
    return;
  }
  std::string path = address->path();
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  // A NUL would cut the path short where it is handed on as a C string.
  std::string decoded = percent_decode(path);
  if (decoded.find('\0') != std::string::npos) {
    not_found(request, path);
    return;
  }
  path = std::move(decoded);

  auto found = find_asset(app.context().asset_provider, path);
  if (!found) {
    not_found(request, path);
    return;
  }
  std::string mime = mime_type_of(found->path, found->bytes);
  auto size = static_cast<gint64>(found->bytes.size());
  // The stream holds its own reference to the bytes, the response one to the stream.
  GBytesPtr bytes(g_bytes_new(found->bytes.data(), found->bytes.size()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  bool html = mime == "text/html";
  std::vector<ContentSecurityHash> hashes;
  if (html) hashes = app.context().asset_provider.content_security_hashes(found->path);
  auto headers = bridge::local_response_headers(app.context().configuration.app_settings.security_settings, hashes, html);
  if (!headers.empty()) {
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (!guarded(*app, [&] { serve(request, *app); })) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, App& app) {
  std::string scheme(bridge::local_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace shell
