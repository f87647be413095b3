// The bridge's handling of one call, as a page can shape it. Input, one
// field a line: the run key ("KEY" stands for the bridge's own key), the
// command key ("#<n><suffix>" stands for the n-th granted key followed by
// the suffix), the calling frame's address, the window label, the web-view
// label, and the arguments as the rest.
//
// Properties: a call with a wrong key gets no reply and exactly one log
// line, which holds neither the key nor a line break; a call with the right
// key gets a reply whose value is JSON (a text when rejected), unless it
// passed the access check and its command answers later; a call is
// fulfilled only from one of the application's own pages, in the window
// "main", for a granted key or the channel fetch key; the origin decision
// agrees with the written-out rule; and the call reads the same after
// encoding to the wire form and back.

#include <charconv>
#include <string>

#include "bridge_fixture.hpp"
#include "shell/bridge/origin.hpp"

namespace {

using namespace shell::bridge;
using orv::fuzz::BridgeUnderTest;

std::string expand_command(std::string_view command) {
  if (!command.starts_with('#')) return std::string(command);
  std::size_t index = 0;
  auto [end, ec] = std::from_chars(command.data() + 1, command.data() + command.size(), index);
  if (ec != std::errc()) return std::string(command);
  auto const& keys = orv::fuzz::granted_keys();
  std::string out = keys[index % keys.size()];
  out.append(end, command.data() + command.size());
  return out;
}

bool wire_safe(std::string const& text) {
  return text.find('\0') == std::string::npos && g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::fuzz::make_glib_warnings_fatal();
  ORV_FUZZ_CHECK(orv::fuzz::granted_keys().size() == 92);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string_view key_line = orv::fuzz::next_line(rest);
  std::string command = expand_command(orv::fuzz::next_line(rest));
  std::string frame(orv::fuzz::next_line(rest));
  std::string window(orv::fuzz::next_line(rest));
  std::string webview(orv::fuzz::next_line(rest));
  std::string args(rest);

  // The origin decision on its own.
  auto frontend = *shell::Url::parse(orv::fuzz::frontend_text);
  auto origin = decide_page_origin(frame, frontend);
  ORV_FUZZ_CHECK(origin.has_value() == (shell::Url::parse(frame).has_value()));
  if (origin) ORV_FUZZ_CHECK(origin->is_local() == orv::fuzz::is_own_page(frame));
  // A frame below a top document of the same address is judged as that address.
  auto framed = decide_call_origin(frame, frame, frontend);
  ORV_FUZZ_CHECK(framed.has_value() == origin.has_value());
  if (framed) ORV_FUZZ_CHECK(framed->is_local() == origin->is_local());

  BridgeUnderTest t;
  bool const right_key = key_line == "KEY";
  InvokeMessage message{right_key ? t.key : std::string(key_line), command, args, frame};
  auto reply = t.bridge->handle(message, window, webview);

  if (!right_key) {
    ORV_FUZZ_CHECK(!reply.has_value());
    ORV_FUZZ_CHECK(t.log.size() == 1);
    ORV_FUZZ_CHECK(t.log[0].find('\n') == std::string::npos);
    ORV_FUZZ_CHECK(t.log[0].find(t.key) == std::string::npos);
    return 0;
  }
  ORV_FUZZ_CHECK(t.log.empty());
  // Only a call that passed the access check may go without an answer here
  // (a command that answers later); every other one is answered at once.
  // The fetch key passes unchecked, from any page whose address reads.
  bool const admitted =
      (command == shell::channel_fetch_key && shell::Url::parse(frame).has_value()) ||
      (orv::fuzz::is_own_page(frame) && window == "main" && orv::fuzz::is_granted_key(command));
  if (!reply) {
    ORV_FUZZ_CHECK(admitted);
    return 0;
  }
  orv::fuzz::check_reply_value(*reply);
  if (reply->fulfilled) ORV_FUZZ_CHECK(admitted);

  // Through the wire form: the same call, the same answer.
  if (!(wire_safe(command) && wire_safe(args) && wire_safe(frame))) return 0;
  BridgeUnderTest u;
  message.run_key = u.key;
  GVariant* wire = g_variant_ref_sink(encode_invoke(message));
  auto decoded = decode_invoke(wire);
  ORV_FUZZ_CHECK(decoded.has_value());
  ORV_FUZZ_CHECK(decoded->run_key == message.run_key && decoded->command == message.command &&
                 decoded->args_json == message.args_json && decoded->frame_address == message.frame_address &&
                 decoded->top_address.empty());
  auto wire_reply = u.bridge->handle(wire, window, webview);
  g_variant_unref(wire);
  ORV_FUZZ_CHECK(wire_reply.has_value());
  ORV_FUZZ_CHECK(wire_reply->fulfilled == reply->fulfilled && wire_reply->value_json == reply->value_json);

  // The reply through the wire form too.
  GVariant* reply_wire = g_variant_ref_sink(encode_reply(*reply));
  auto back = decode_reply(reply_wire);
  g_variant_unref(reply_wire);
  ORV_FUZZ_CHECK(back.has_value());
  ORV_FUZZ_CHECK(back->fulfilled == reply->fulfilled && back->value_json == reply->value_json);
  return 0;
}
