// shell::Url on arbitrary text. Input: the address on the first line, and
// optionally a base address on the second (newlines inside an address are
// removed by the parser anyway, so nothing is lost by splitting on them).
//
// Properties: no crash or sanitizer report; an href is printable ASCII
// (a space only in an opaque path, which keeps them), and parsing it again
// gives the same href (the Standard's idempotence) and the same origin.

#include <string>

#include "fuzz_check.hpp"
#include "shell/core/url.hpp"

namespace {

using shell::Url;

void check_href(Url const& url) {
  for (char c : url.href()) {
    auto b = static_cast<unsigned char>(c);
    ORV_FUZZ_CHECK(b >= 0x20 && b < 0x7F);
    if (b == ' ') ORV_FUZZ_CHECK(url.has_opaque_path());
  }
  auto again = Url::parse(url.href());
  ORV_FUZZ_CHECK(again.has_value());
  ORV_FUZZ_CHECK(again->href() == url.href());
  ORV_FUZZ_CHECK(again->origin() == url.origin());
  ORV_FUZZ_CHECK(again->pathname() == url.pathname());
  ORV_FUZZ_CHECK(again->host_and_port() == url.host_and_port());
  ORV_FUZZ_CHECK(again->same_origin(url) == !url.has_opaque_origin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string_view input = orv::fuzz::next_line(rest);
  std::string_view base_text = orv::fuzz::next_line(rest);

  auto url = Url::parse(input);
  if (url) {
    check_href(*url);
  } else {
    ORV_FUZZ_CHECK(url.error().kind == shell::ErrorKind::url);
  }
  auto base = Url::parse(base_text);
  if (!base) return 0;
  check_href(*base);
  auto resolved = Url::parse(input, *base);
  if (resolved) check_href(*resolved);
  return 0;
}
