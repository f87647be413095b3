// The engine's floor for the shell benchmark: a plain GTK 3 + WebKitGTK
// window of the same size on the same page, answering one reply-handler
// message, and nothing else of the shell.
//
//   orv_shell_floor <address> <trusted-cert.pem>
//
// The page calls window.webkit.messageHandlers.orvfloor.postMessage(key);
// the answer is the product name, as "plugin:app|name" answers in the app.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "Quelvane Orv");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: orv_shell_floor <address> <trusted-cert.pem>\n", stderr);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("orv_shell_floor: no display\n", stderr);
    return 1;
  }
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_file(argv[2], &error);
  if (cert == nullptr) {
    std::fprintf(stderr, "orv_shell_floor: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_allow_tls_certificate_for_host(context, cert, "127.0.0.1");
  g_object_unref(cert);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::orvfloor", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "orvfloor", nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quelvane Orv floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
