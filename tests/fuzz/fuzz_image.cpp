// The image group: "new" and the bytes fields of "from_bytes" (the input
// taken as argument text), and the decoding of encoded images (the input
// taken as image data, at most 64 KiB so that each run stays short).
//
// Properties: "new" accepts exactly a width and height within the limits
// with rgba of width * height * 4 bytes, written as numbers 0..255 or strict
// standard base64 (checked against a decoder written out here), and keeps
// those pixels; a bytes field gives back the bytes and refuses more than its
// limit; refusals are "InvalidArgs" or "Image" errors. Decoding refuses data
// without a known signature as "unsupported image format" and otherwise
// gives an image within the limits whose pixels fill width * height * 4
// bytes, or an "Image" error.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glib.h>

#include "fuzz_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/message.hpp"
#include "shell/groups/image.hpp"

namespace {

using nlohmann::json;
using namespace shell::groups;
using shell::ErrorKind;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t max_decoded_input = 64 * 1024;

std::optional<std::uint64_t> count_at(json const& args, char const* field) {
  if (!args.contains(field)) return std::nullopt;
  json const& v = args[field];
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
  return std::nullopt;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with padding; '=' only as the last one or two characters.
std::optional<Bytes> reference_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;
  Bytes out;
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text.substr(0, text.size() - padding)) {
    int v = base64_value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  return out;
}

std::optional<Bytes> reference_bytes(json const& args, char const* field) {
  if (!args.contains(field)) return std::nullopt;
  json const& v = args[field];
  if (v.is_string()) return reference_base64(v.get_ref<std::string const&>());
  if (!v.is_array()) return std::nullopt;
  Bytes out;
  for (json const& item : v) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return out;
}

bool reference_size(std::uint64_t w, std::uint64_t h) {
  return w >= 1 && h >= 1 && w <= 16384 && h <= 16384 && w * h <= (std::uint64_t{1} << 24);
}

void check_arguments(json const& args) {
  auto w = count_at(args, "width");
  auto h = count_at(args, "height");
  auto rgba = reference_bytes(args, "rgba");
  bool valid = w && h && reference_size(*w, *h) && rgba && rgba->size() == *w * *h * 4;
  shell::bridge::AppState state;
  auto made = decode_new_image(shell::bridge::CallContext{"new", "main", "main", args, state});
  ORV_FUZZ_CHECK(made.has_value() == valid);
  if (made) {
    ORV_FUZZ_CHECK((*made)->width() == *w && (*made)->height() == *h);
    ORV_FUZZ_CHECK(std::ranges::equal((*made)->rgba(), *rgba));
  } else {
    ORV_FUZZ_CHECK(made.error().kind == ErrorKind::invalid_args || made.error().kind == ErrorKind::image);
  }

  if (w && h) ORV_FUZZ_CHECK(check_image_size(*w, *h).has_value() == reference_size(*w, *h));

  // from_bytes's field, under the real limit and under one small enough to reach.
  auto bytes = reference_bytes(args, "bytes");
  for (std::size_t limit : {max_encoded_image_bytes, std::size_t{16}}) {
    auto got = bytes_field(shell::bridge::CallContext{"from_bytes", "main", "main", args, state}, "bytes", limit);
    ORV_FUZZ_CHECK(got.has_value() == (bytes && bytes->size() <= limit));
    if (got) {
      ORV_FUZZ_CHECK(*got == *bytes);
    } else if (got.error().kind == ErrorKind::image) {
      // An array longer than the limit is refused before its items are read.
      ORV_FUZZ_CHECK(got.error().message == "image data too large");
      bool long_array = args.contains("bytes") && args["bytes"].is_array() && args["bytes"].size() > limit;
      ORV_FUZZ_CHECK(bytes ? bytes->size() > limit : long_array);
    } else {
      ORV_FUZZ_CHECK(!bytes && got.error().kind == ErrorKind::invalid_args);
      ORV_FUZZ_CHECK(got.error().message.starts_with("invalid args `bytes` for command `from_bytes`: expected "));
    }
  }
}

bool has_signature(std::span<const std::uint8_t> d) {
  auto starts = [d](std::string_view magic) {
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin(), [](char m, std::uint8_t b) {
             return static_cast<std::uint8_t>(m) == b;
           });
  };
  using namespace std::string_view_literals;
  return starts("\x89PNG\r\n\x1a\n"sv) || starts("\xff\xd8\xff"sv) || starts("GIF8"sv) || starts("BM"sv) ||
         starts("\0\0\1\0"sv);
}

void check_decoding(std::span<const std::uint8_t> data) {
  auto image = decode_image(data);
  if (!has_signature(data)) {
    ORV_FUZZ_CHECK(!image.has_value() && image.error().message == "unsupported image format");
    return;
  }
  if (!image) {
    ORV_FUZZ_CHECK(image.error().kind == ErrorKind::image);
    return;
  }
  auto const& img = **image;
  ORV_FUZZ_CHECK(reference_size(img.width(), img.height()));
  ORV_FUZZ_CHECK(img.rgba().size() == std::size_t{img.width()} * img.height() * 4);
}

// The format loaders check their own work with criticals and then report
// an error, which is what the decoder hands on (a GIF frame of no height,
// say). Those are no findings; a critical about how the decoder calls the
// library still is, as is everything else.
void on_log(char const* domain, GLogLevelFlags level, char const* message, gpointer data) {
  std::string_view text = message != nullptr ? message : "";
  bool ours = text.starts_with("gdk_pixbuf_loader_") || text.starts_with("gdk_pixbuf_get_") ||
              text.starts_with("gdk_pixbuf_read_pixels");
  if (domain != nullptr && std::string_view(domain) == "GdkPixbuf" && !ours) return;
  orv::fuzz::on_glib_message(domain, level, message, data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_log_set_default_handler(on_log, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto args = shell::bridge::parse_args(orv::fuzz::as_text(data, size));
  if (args) check_arguments(*args);
  if (size <= max_decoded_input) check_decoding({data, size});
  return 0;
}
