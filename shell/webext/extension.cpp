// The web process side of the script bridge. In every frame's own script
// context it defines window.__SHELL__.invoke(cmd, args), a native function:
// each call goes to the shell as a user message naming the document the
// function belongs to and the window's top document, each by its own
// address as read from the document itself, never from the frame (whose
// address already names a navigation that has not committed, or the next
// document while the old one runs its unload handlers). A document whose
// origin is opaque (a sandboxed frame, even one at the application's own
// address) is named "null", which the shell refuses. Children at
// about:blank or srcdoc are named by that address, which is remote.
//
// A function belongs to the document its script context was made for. Kept
// by a same-origin script after its frame has moved to another document,
// with or without scripts, it is refused ("the calling document is gone").
// The per-run key arrives as the extension's initialisation data and stays
// in this process's memory; page scripts never see it.
//
// Events: window.__SHELL__.callback(fn) keeps fn and answers a number for
// it; the page passes that number as the handler of "plugin:event|listen".
// The shell then sends the page "orv.event" messages naming the callback and
// carrying the event as JSON text, which is parsed into a value (never run
// as script) and handed to fn. A frame's callbacks go with its document.
//
// Answers and events are queued as they arrive and handed to the page in
// short slices, in arrival order, so that a burst of thousands does not
// stop the page drawing.
#include <webkit2/webkit-web-extension.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "shell/bridge/events.hpp"
#include "shell/bridge/message.hpp"
#include "shell/bridge/sliced_queue.hpp"
#include "shell/core/glib_ptr.hpp"

namespace {

using shell::adopt;
using shell::GObjectPtr;
using shell::GText;
using shell::retain;

std::string run_key;  // NOLINT: one per web process, set once at initialisation

// Nothing of ours may unwind into JavaScriptCore, WebKit or GLib: this
// process has no stop of its own, so a failure of ours (out of memory, say)
// ends the step it happens in. False when `step` failed.
template <class Step>
bool contained(Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    return false;
  }
}

// Every script context a frame gets for a new document gets a number of its
// own (never reused in this process), kept on the frame.
std::uint64_t last_document = 0;  // NOLINT: one per web process

GQuark document_quark() {
  static GQuark const quark = g_quark_from_static_string("orv-document");
  return quark;
}

std::uint64_t current_document(WebKitFrame* frame) {
  auto const* number = static_cast<std::uint64_t const*>(g_object_get_qdata(G_OBJECT(frame), document_quark()));
  return number != nullptr ? *number : 0;
}

void new_document(WebKitFrame* frame) {
  g_object_set_qdata_full(G_OBJECT(frame), document_quark(), new std::uint64_t{++last_document},
                          [](gpointer p) { delete static_cast<std::uint64_t*>(p); });
}

// What the shell judges a call by (see read_caller): the calling document's
// address and the window's top document's origin.
constexpr char const* opaque_origin_text = "null";
struct Caller {
  std::string address = opaque_origin_text;
  std::string top_address = opaque_origin_text;
};

// What one frame's invoke or callback function is bound to. Weak pointers:
// the function may outlive its frame and its page.
struct FrameBinding {
  WebKitWebPage* page = nullptr;
  WebKitFrame* frame = nullptr;
  // The caller as read for the document numbered `read_for`. Neither the
  // address's origin nor the top document changes while a document lives,
  // and the function is refused once its document is not its frame's: the
  // reading is only used while the frame's document number is still that.
  std::optional<Caller> caller;
  std::uint64_t read_for = 0;
};

// Whether the function being called still belongs to its frame's active
// document. `current` is the context the function runs in, its own realm:
// the script context of the document it was made for. The frame's context
// is that of the document it shows now, whether or not that one may run
// scripts. Both contexts are alive here, so equal wrappers mean one and the
// same global object.
bool belongs_to_active_document(FrameBinding const& binding, JSCContext* current) {
  if (binding.frame == nullptr || binding.page == nullptr) return false;
  auto active = adopt(webkit_frame_get_js_context(binding.frame));
  return active.get() == current;
}

// Why a call through `binding` cannot speak for any document, or null.
char const* why_gone(FrameBinding const& binding, JSCContext* current) {
  if (binding.frame == nullptr || binding.page == nullptr) return "the calling frame is gone";
  if (!belongs_to_active_document(binding, current)) return "the calling document is gone";
  return nullptr;
}

void free_binding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  if (binding->page != nullptr) g_object_remove_weak_pointer(G_OBJECT(binding->page), reinterpret_cast<gpointer*>(&binding->page));
  if (binding->frame != nullptr) g_object_remove_weak_pointer(G_OBJECT(binding->frame), reinterpret_cast<gpointer*>(&binding->frame));
  delete binding;
}

// A call's promise: its settling functions and their context, which is
// declared first so that it is released last.
struct PendingCall {
  GObjectPtr<JSCContext> context;
  GObjectPtr<JSCValue> resolve;
  GObjectPtr<JSCValue> reject;
};

void capture_settlers(JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  call->resolve = retain(resolve);
  call->reject = retain(reject);
}

// Calls `function` with `value`; what it returns is dropped.
void settle(JSCValue* function, JSCValue* value) {
  adopt(jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

// A promise already rejected with `text` (a string value, never script).
// The caller gets the promise's reference: it is the native function's answer.
JSCValue* rejected(JSCContext* context, char const* text) {
  PendingCall call;
  JSCValue* promise = jsc_value_new_promise(context, capture_settlers, &call);
  auto reason = adopt(jsc_value_new_string(context, text));
  settle(call.reject.get(), reason.get());
  return promise;
}

// What a web process was sent, waiting its turn: the answer to a call, or
// an event for a page callback. Both go through one queue, so a page sees
// them in the order the shell sent them.
struct Settlement {
  PendingCall* call;  // owned: the settlement's turn ends it
  bool fulfilled;
  bool json;  // `text` is a JSON value; otherwise it is a message string
  std::string text;
};
struct Delivery {
  std::uint64_t handler;
  std::string json;
};
using Arrival = std::variant<Settlement, Delivery>;

shell::bridge::SlicedQueue<Arrival>& arrivals() {
  static shell::bridge::SlicedQueue<Arrival> queue;  // NOLINT: one per web process
  return queue;
}
// A slice leaves the loop after about this long, so that the page draws,
// runs its timers and takes input between slices while a burst of answers
// is settled.
constexpr std::chrono::milliseconds arrival_slice{4};

// Slices run when WebKit has nothing of its own waiting (drawing, timers,
// messages): below its priorities. A page that keeps the loop busy all the
// time would then wait for ever, so a slice is also due at least this often.
constexpr guint arrival_fallback_ms = 50;

guint arrivals_idle = 0;   // NOLINT: one per web process
guint arrivals_timer = 0;  // NOLINT: one per web process

void settle_now(Settlement& settlement) {
  std::unique_ptr<PendingCall> call(settlement.call);
  JSCContext* context = call->context.get();
  GObjectPtr<JSCValue> value;
  if (settlement.json) {
    value = adopt(jsc_value_new_from_json(context, settlement.text.c_str()));
    jsc_context_clear_exception(context);
    if (value == nullptr) {
      value = adopt(jsc_value_new_string(context, "invalid reply from the shell"));
      settlement.fulfilled = false;
    }
  } else {
    value = adopt(jsc_value_new_string(context, settlement.text.c_str()));
  }
  settle((settlement.fulfilled ? call->resolve : call->reject).get(), value.get());
}

void deliver_now(Delivery const& delivery);

gboolean run_arrivals(gpointer) {
  bool more = arrivals().run(
      arrival_slice, [] { return std::chrono::microseconds(g_get_monotonic_time()); },
      [](Arrival arrival) {
        contained([&] {
          if (auto* settlement = std::get_if<Settlement>(&arrival)) {
            settle_now(*settlement);
          } else {
            deliver_now(std::get<Delivery>(arrival));
          }
        });
      });
  if (more) return G_SOURCE_CONTINUE;
  // Both sources go when the queue is empty; the one running now is removed
  // by its return value.
  GSource* running = g_main_current_source();
  for (guint* id : {&arrivals_idle, &arrivals_timer}) {
    if (*id != 0 && (running == nullptr || g_source_get_id(running) != *id)) g_source_remove(*id);
    *id = 0;
  }
  return G_SOURCE_REMOVE;
}

void enqueue(Arrival arrival) {
  arrivals().push(std::move(arrival));
  if (arrivals_idle == 0) arrivals_idle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_arrivals, nullptr, nullptr);
  if (arrivals_timer == 0) {
    arrivals_timer = g_timeout_add_full(G_PRIORITY_HIGH_IDLE, arrival_fallback_ms, run_arrivals, nullptr, nullptr);
  }
}

void take_reply(GObject* source, GAsyncResult* result, PendingCall* call) {
  GError* raw_error = nullptr;
  auto reply = adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  shell::GErrorPtr error(raw_error);
  if (reply == nullptr) {
    // The shell drops calls it will not answer (a wrong key): the promise
    // stays pending, as the caller gets no answer.
    if (g_error_matches(error.get(), WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE)) {
      delete call;
    } else {
      enqueue(Settlement{call, false, false, error != nullptr ? error->message : "call failed"});
    }
    return;
  }
  auto decoded = shell::bridge::decode_reply(webkit_user_message_get_parameters(reply.get()));
  if (!decoded) {
    enqueue(Settlement{call, false, false, "invalid reply from the shell"});
    return;
  }
  enqueue(Settlement{call, decoded->fulfilled, true, std::move(decoded->value_json)});
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // On a failure the call's promise stays pending, as for a dropped call.
  contained([&] { take_reply(source, result, static_cast<PendingCall*>(data)); });
}

// A world of the extension's own: page scripts cannot reach its globals or
// prototypes, so what it reads of the document is not the page's to forge.
WebKitScriptWorld* inspection_world() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("orv-inspection");  // NOLINT: one per process
  return world;
}

// What the shell judges a call by, read in that world from the frame's
// active document:
//   - the document's address: "null" when its origin is opaque (a sandboxed
//     frame, a sandboxing content-security policy, a data: document; its
//     address still names the host it came from, but it speaks for no
//     origin), otherwise the document's own address;
//   - for a frame below the top, the window's top document by its origin as
//     the frame's location lists its ancestors ("null" when opaque or
//     withheld); empty for the top document itself.
// Undecidable counts as opaque.
constexpr char const* caller_script =
    "[self.origin === 'null' ? 'null' : document.URL,"
    " self === top ? '' : (location.ancestorOrigins[location.ancestorOrigins.length - 1] || 'null')]";

std::string string_at(JSCValue* array, guint index, std::string fallback) {
  auto item = adopt(jsc_value_object_get_property_at_index(array, index));
  if (item != nullptr && jsc_value_is_string(item.get())) {
    GText text(jsc_value_to_string(item.get()));
    if (text != nullptr) fallback = text.get();
  }
  return fallback;
}

Caller read_caller(WebKitFrame* frame) {
  Caller caller;
  auto context = adopt(webkit_frame_get_js_context_for_script_world(frame, inspection_world()));
  if (context == nullptr) return caller;
  auto value = adopt(jsc_context_evaluate(context.get(), caller_script, -1));
  if (value != nullptr && jsc_value_is_array(value.get())) {
    caller.address = string_at(value.get(), 0, opaque_origin_text);
    caller.top_address = string_at(value.get(), 1, opaque_origin_text);
    if (caller.address.empty()) caller.address = opaque_origin_text;
  }
  jsc_context_clear_exception(context.get());
  return caller;
}

// The number of UTF-16 code units of valid UTF-8 text: one per character,
// two for those beyond the Basic Multilingual Plane (four-byte sequences).
double utf16_length(char const* utf8) {
  double units = 0;
  for (auto const* p = reinterpret_cast<unsigned char const*>(utf8); *p != 0; ++p) {
    if ((*p & 0xC0) != 0x80) units += 1;  // a character starts here
    if (*p >= 0xF0) units += 1;
  }
  return units;
}

// A string's length in UTF-16 units: its own property, which page scripts
// cannot redefine. Absent when it cannot be read.
std::optional<double> utf16_units(JSCContext* context, JSCValue* value) {
  auto length = adopt(jsc_value_object_get_property(value, "length"));
  jsc_context_clear_exception(context);
  if (length == nullptr || !jsc_value_is_number(length.get())) return std::nullopt;
  return jsc_value_to_double(length.get());
}

// Whether `utf8` is all of a string of `units` UTF-16 units. The conversion ends at a NUL
// and leaves out unpaired surrogates, either of which would make another
// command key of the one the page sent.
bool converted_whole(double units, char const* utf8) {
  return utf8 != nullptr && g_utf8_validate(utf8, -1, nullptr) && units == utf16_length(utf8);
}

// No command key comes near this; a longer text is refused before it is
// copied or sent.
constexpr double max_command_bytes = 1024;

std::string const& too_long_text() {
  static std::string const text =
      "invalid command: longer than " + std::to_string(static_cast<int>(max_command_bytes)) + " bytes";
  return text;
}

JSCValue* invoke(GPtrArray* args, FrameBinding* binding, JSCContext* context) {
  if (char const* gone = why_gone(*binding, context)) return rejected(context, gone);

  if (args->len < 1 || !jsc_value_is_string(JSC_VALUE(args->pdata[0]))) {
    return rejected(context, "invalid command: expected a string");
  }
  auto* command_value = JSC_VALUE(args->pdata[0]);
  // Every UTF-16 unit is at least one byte of UTF-8: a string with more
  // units than the cap allows bytes is too long before it is converted.
  auto units = utf16_units(context, command_value);
  if (!units) return rejected(context, "invalid command: not a well-formed string");
  if (*units > max_command_bytes) return rejected(context, too_long_text().c_str());
  GText command(jsc_value_to_string(command_value));
  if (!converted_whole(*units, command.get())) return rejected(context, "invalid command: not a well-formed string");
  if (static_cast<double>(std::strlen(command.get())) > max_command_bytes) {
    return rejected(context, too_long_text().c_str());
  }
  std::string args_json = "null";
  if (args->len >= 2 && !jsc_value_is_undefined(JSC_VALUE(args->pdata[1]))) {
    GText text(jsc_value_to_json(JSC_VALUE(args->pdata[1]), 0));
    if (text == nullptr) {
      jsc_context_clear_exception(context);
      return rejected(context, "invalid args: not serialisable as JSON");
    }
    args_json = text.get();
  }

  // The arguments' toJSON is the page's own script: it may have removed the
  // frame or moved it on. Everything about the calling document is read
  // after it.
  if (char const* gone = why_gone(*binding, context)) return rejected(context, gone);
  // The window's top document counts too: a page of the application
  // framed by another site does not speak for the application.
  std::uint64_t document = current_document(binding->frame);
  if (!binding->caller || binding->read_for != document) {
    binding->caller = read_caller(binding->frame);
    binding->read_for = document;
  }
  shell::bridge::InvokeMessage message{run_key, command.get(), std::move(args_json), binding->caller->address,
                                       binding->caller->top_address};

  auto* call = new PendingCall{};  // ends with its settlement, or in on_reply when unanswered
  call->context = retain(context);
  JSCValue* promise = jsc_value_new_promise(context, capture_settlers, call);
  // Floating, as are its parameters: sending takes them.
  WebKitUserMessage* user_message =
      webkit_user_message_new(shell::bridge::invoke_message_name, shell::bridge::encode_invoke(message));
  webkit_web_page_send_message_to_view(binding->page, user_message, nullptr, on_reply, call);
  return promise;
}

// Page callbacks for event deliveries, by id; ids are never reused in this
// process, so a delivery for a gone document finds nothing.
struct PageCallback {
  WebKitFrame* frame = nullptr;  // weak
  GObjectPtr<JSCValue> function;
};

std::map<std::uint64_t, PageCallback>& callbacks() {
  static std::map<std::uint64_t, PageCallback> table;  // NOLINT: one per web process
  return table;
}
std::uint64_t next_callback_id = 1;  // NOLINT: one per web process

void drop_callback(std::map<std::uint64_t, PageCallback>::iterator it) {
  if (it->second.frame != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(it->second.frame), reinterpret_cast<gpointer*>(&it->second.frame));
  }
  callbacks().erase(it);
}

// The frame's callbacks when it gets a new document, and those of frames
// that are gone.
void drop_callbacks_of(WebKitFrame* frame) {
  auto& table = callbacks();
  for (auto it = table.begin(); it != table.end();) {
    auto next = std::next(it);
    if (it->second.frame == nullptr || it->second.frame == frame) drop_callback(it);
    it = next;
  }
}

JSCValue* on_invoke(GPtrArray* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  JSCValue* promise = nullptr;
  if (!contained([&] { promise = invoke(args, static_cast<FrameBinding*>(data), context); })) {
    return rejected(context, "internal error");
  }
  return promise;
}

JSCValue* on_callback(GPtrArray* args, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  JSCContext* context = jsc_context_get_current();
  if (!belongs_to_active_document(*binding, context)) {
    jsc_context_throw(context, "the calling document is gone");
    return jsc_value_new_undefined(context);
  }
  if (args->len < 1 || !jsc_value_is_function(JSC_VALUE(args->pdata[0]))) {
    jsc_context_throw(context, "callback: expected a function");
    return jsc_value_new_undefined(context);
  }
  std::uint64_t id = next_callback_id++;
  if (!contained([&] {
        PageCallback& entry = callbacks()[id];
        entry.frame = binding->frame;
        g_object_add_weak_pointer(G_OBJECT(entry.frame), reinterpret_cast<gpointer*>(&entry.frame));
        entry.function = retain(JSC_VALUE(args->pdata[0]));
      })) {
    jsc_context_throw(context, "internal error");
    return jsc_value_new_undefined(context);
  }
  return jsc_value_new_number(context, static_cast<double>(id));
}

void deliver_now(Delivery const& delivery) {
  auto it = callbacks().find(delivery.handler);
  if (it == callbacks().end() || it->second.frame == nullptr) return;
  // The call may register or drop callbacks: keep the function alive.
  auto function = retain(it->second.function.get());
  JSCContext* context = jsc_value_get_context(function.get());
  if (auto value = adopt(jsc_value_new_from_json(context, delivery.json.c_str()))) {
    settle(function.get(), value.get());
  }
  // A throwing listener is the page's affair; it must not affect the next.
  jsc_context_clear_exception(context);
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), shell::bridge::event_message_name) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(shell::bridge::event_signature))) {
    return TRUE;
  }
  guint64 handler = 0;
  char const* text = nullptr;
  g_variant_get(parameters, "(t&s)", &handler, &text);
  // The callback is looked up when the event's turn comes: by then its
  // document may have gone, and the event with it. An event that cannot be
  // queued is lost, like one for a gone document.
  contained([&] { enqueue(Delivery{handler, text}); });
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

void bind_document(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame) {
  auto owned_context = adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  JSCContext* context = owned_context.get();
  drop_callbacks_of(frame);
  new_document(frame);
  auto make_binding = [&] {
    auto* binding = new FrameBinding{};
    binding->page = page;
    binding->frame = frame;
    g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&binding->page));
    g_object_add_weak_pointer(G_OBJECT(frame), reinterpret_cast<gpointer*>(&binding->frame));
    return binding;
  };

  auto invoke = adopt(jsc_value_new_function_variadic(context, "invoke", G_CALLBACK(on_invoke), make_binding(),
                                                      free_binding, JSC_TYPE_VALUE));
  auto callback = adopt(jsc_value_new_function_variadic(context, "callback", G_CALLBACK(on_callback), make_binding(),
                                                        free_binding, JSC_TYPE_VALUE));
  auto shell_object = adopt(jsc_value_new_object(context, nullptr, nullptr));
  // Neither writable nor configurable: page scripts cannot swap the bridge.
  jsc_value_object_define_property_data(shell_object.get(), "invoke", JSC_VALUE_PROPERTY_ENUMERABLE, invoke.get());
  jsc_value_object_define_property_data(shell_object.get(), "callback", JSC_VALUE_PROPERTY_ENUMERABLE,
                                        callback.get());
  auto global = adopt(jsc_context_get_global_object(context));
  jsc_value_object_define_property_data(global.get(), "__SHELL__", JSC_VALUE_PROPERTY_ENUMERABLE,
                                        shell_object.get());
  jsc_context_clear_exception(context);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // A document that could not be bound has no bridge: its calls fail in
  // the page, and nothing of it reaches the shell.
  contained([&] { bind_document(world, page, frame); });
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                 GVariant const* data) {
  auto* parameters = const_cast<GVariant*>(data);
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    run_key = g_variant_get_string(parameters, nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
