// The bridge's decoding of raw message parameters, as a compromised web
// process could send them. Input: a GVariant type string, a NUL byte, then
// the serialised value (read as untrusted data).
//
// Properties: decoding never faults; an invoke decodes exactly when the
// value is a tuple of four texts, a reply exactly when it is a tuple of a
// switch and a text; a message that does not decode still gets an error
// reply, and one that decodes is handled as the call it spells (with the
// bridge's own key put in, so the run gets past the key check).

#include <cstring>
#include <string>

#include "bridge_fixture.hpp"

namespace {

using namespace shell::bridge;
using orv::fuzz::BridgeUnderTest;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto const* nul = static_cast<std::uint8_t const*>(std::memchr(data, 0, size));
  if (nul == nullptr) return 0;
  std::string type_text(reinterpret_cast<char const*>(data), static_cast<std::size_t>(nul - data));
  if (!g_variant_type_string_is_valid(type_text.c_str())) return 0;
  GVariantType const* type = reinterpret_cast<GVariantType const*>(type_text.c_str());
  if (!g_variant_type_is_definite(type)) return 0;

  std::size_t const offset = static_cast<std::size_t>(nul - data) + 1;
  GBytes* bytes = g_bytes_new(data + offset, size - offset);
  GVariant* value = g_variant_ref_sink(g_variant_new_from_bytes(type, bytes, FALSE));
  g_bytes_unref(bytes);

  auto invoke = decode_invoke(value);
  ORV_FUZZ_CHECK(invoke.has_value() == (type_text == shell::bridge::invoke_signature));
  auto reply = decode_reply(value);
  ORV_FUZZ_CHECK(reply.has_value() == (type_text == "(bs)"));

  BridgeUnderTest t;
  auto answer = t.bridge->handle(value, "main", "main");
  if (!invoke) {
    ORV_FUZZ_CHECK(answer.has_value() && !answer->fulfilled);
    orv::fuzz::check_reply_value(*answer);
  } else {
    invoke->run_key = t.key;
    auto handled = t.bridge->handle(*invoke, "main", "main");
    ORV_FUZZ_CHECK(handled.has_value());
    orv::fuzz::check_reply_value(*handled);
  }
  g_variant_unref(value);
  return 0;
}
