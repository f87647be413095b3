#include "shell/groups/image.hpp"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/bridge/message.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

// The bridge's argument cap and these limits are one rule: the largest input
// of this group (64 MiB of encoded data for from_bytes, or of pixels for new)
// must reach the command as base64 text with its other fields.
static_assert(max_image_pixels * 4 <= max_encoded_image_bytes);
static_assert(bridge::max_args_bytes >= (max_encoded_image_bytes + 2) / 3 * 4 + 4096);

using nlohmann::json;

Error too_large() { return Error{ErrorKind::image, "image too large"}; }

// The loader's type for the data's signature, or null.
char const* format_of(std::span<const std::uint8_t> d) {
  auto starts = [d](std::initializer_list<std::uint8_t> magic) {
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return "png";
  if (starts({0xff, 0xd8, 0xff})) return "jpeg";
  if (starts({'G', 'I', 'F', '8'})) return "gif";
  if (starts({'B', 'M'})) return "bmp";
  if (starts({0x00, 0x00, 0x01, 0x00})) return "ico";
  return nullptr;
}

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
         std::uint32_t{d[at + 3]} << 24;
}

// The BMP and ICO loaders size their header buffers from offsets in the
// data before any image size is known: a few bytes could make them ask for
// gigabytes. Offsets past the end of the data cannot be valid, so such data
// is refused before the loader sees it.
bool offsets_fit(std::string_view format, std::span<const std::uint8_t> d) {
  if (format == "bmp") {
    if (d.size() < 18) return true;  // too short to name an offset; the loader refuses it
    return le32(d, 10) <= d.size() && le32(d, 14) <= d.size() - 14;
  }
  if (format == "ico") {
    if (d.size() < 6) return true;
    std::size_t count = std::size_t{d[4]} | std::size_t{d[5]} << 8;
    if (6 + count * 16 > d.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t offset = le32(d, 6 + i * 16 + 12);
      if (offset + 40 > d.size()) return false;
    }
  }
  return true;
}

struct SizeCheck {
  bool too_large = false;
};

// Before the loader allocates its pixels: a size over the limits is refused.
// A size of zero tells the format's module to allocate nothing more (any
// other size is only a scaling request, made after the full-size pixels
// are allocated).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (width <= 0 || height <= 0 || !check_image_size(static_cast<std::uint64_t>(width),
                                                     static_cast<std::uint64_t>(height))) {
    check->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

std::shared_ptr<Image> to_rgba(GdkPixbuf* pixbuf) {
  auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  guint8 const* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  std::uint8_t* o = out.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    guint8 const* row = pixels + y * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      guint8 const* p = row + std::size_t{x} * static_cast<std::size_t>(channels);
      *o++ = p[0];
      *o++ = p[1];
      *o++ = p[2];
      *o++ = alpha ? p[3] : 0xff;
    }
  }
  return std::make_shared<Image>(std::move(out), width, height);
}

}  // namespace

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > max_image_side || height > max_image_side ||
      width * height > max_image_pixels) {
    return std::unexpected(too_large());
  }
  return {};
}

Result<std::vector<std::uint8_t>> bytes_field(json const& args, std::string_view command, std::string_view field,
                                              std::size_t limit) {
  constexpr std::string_view expected = "an array of bytes (0 to 255) or base64 text";
  if (!args.is_object() || !args.contains(field)) return bridge::invalid_arg(command, field, expected);
  json const& value = args.at(field);
  std::vector<std::uint8_t> out;
  if (value.is_array()) {
    if (value.size() > limit) return fail(ErrorKind::image, "image data too large");
    out.reserve(value.size());
    for (json const& item : value) {
      if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return bridge::invalid_arg(command, field, expected);
      out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
  }
  if (!value.is_string()) return bridge::invalid_arg(command, field, expected);
  auto const& text = value.get_ref<std::string const&>();
  // Strict standard base64: the alphabet, and '=' padding only at the end.
  if (text.size() % 4 != 0) return bridge::invalid_arg(command, field, expected);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              (c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '='));
    if (!ok) return bridge::invalid_arg(command, field, expected);
  }
  if (text.size() / 4 * 3 > limit + 2) return fail(ErrorKind::image, "image data too large");
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  out.assign(decoded, decoded + length);
  g_free(decoded);
  if (out.size() > limit) return fail(ErrorKind::image, "image data too large");
  return out;
}

Result<std::shared_ptr<Image>> decode_new_image(json const& args) {
  auto width = bridge::id_field(args, "new", "width");
  if (!width) return std::unexpected(width.error());
  auto height = bridge::id_field(args, "new", "height");
  if (!height) return std::unexpected(height.error());
  if (auto size = check_image_size(*width, *height); !size) return std::unexpected(size.error());
  std::size_t expected = static_cast<std::size_t>(*width * *height * 4);
  auto rgba = bytes_field(args, "new", "rgba", expected);
  if (!rgba) return std::unexpected(rgba.error());
  if (rgba->size() != expected) {
    return fail(ErrorKind::image, "rgba holds " + std::to_string(rgba->size()) + " bytes, but a " + std::to_string(*width) +
                             "x" + std::to_string(*height) + " image needs " + std::to_string(expected));
  }
  return std::make_shared<Image>(std::move(*rgba), static_cast<std::uint32_t>(*width),
                                 static_cast<std::uint32_t>(*height));
}

Result<std::shared_ptr<Image>> decode_image(std::span<const std::uint8_t> encoded) {
  if (encoded.size() > max_encoded_image_bytes) return fail(ErrorKind::image, "image data too large");
  char const* format = format_of(encoded);
  if (format == nullptr) return fail(ErrorKind::image, "unsupported image format");
  if (!offsets_fit(format, encoded)) return fail(ErrorKind::image, "cannot decode " + std::string(format) + ": truncated data");
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
  if (loader == nullptr) return fail(ErrorKind::image, "cannot decode " + std::string(format) + ": " + from_gerror(ErrorKind::image, error).message);
  SizeCheck check;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
  // In slices, so that a size found too large stops the work early.
  constexpr std::size_t slice = 64 * 1024;
  bool written = true;
  for (std::size_t at = 0; at < encoded.size() && written && !check.too_large; at += slice) {
    std::size_t n = std::min(slice, encoded.size() - at);
    written = gdk_pixbuf_loader_write(loader, encoded.data() + at, n, &error) != FALSE;
  }
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
  Result<std::shared_ptr<Image>> result = std::unexpected(too_large());
  if (!check.too_large) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!written || !closed || pixbuf == nullptr) {
      std::string why = error != nullptr ? from_gerror(ErrorKind::image, error).message : "no image in the data";
      error = nullptr;
      result = fail(ErrorKind::image, "cannot decode " + std::string(format) + ": " + why);
    } else {
      result = to_rgba(pixbuf);
    }
  }
  g_clear_error(&error);
  g_object_unref(loader);
  return result;
}

Result<std::vector<std::uint8_t>> read_image_file(std::string const& path) {
  auto failed = [&path](std::string_view what, int code) {
    return fail(ErrorKind::io, std::string(what) + " " + path + ": " + std::strerror(code));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed("cannot open", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int code = errno;
    ::close(fd);
    return failed("cannot read", code);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(ErrorKind::io, "not a regular file: " + path);
  }
  if (static_cast<std::uint64_t>(info.st_size) > max_encoded_image_bytes) {
    ::close(fd);
    return fail(ErrorKind::image, "image data too large");
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      return failed("cannot read", code);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

}  // namespace shell::groups
