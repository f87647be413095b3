#pragma once

// Images as the image group holds them: 8-bit RGBA, straight (not
// premultiplied) alpha, rows top to bottom without padding.
//
// Bytes in arguments are either an array of numbers 0..255 or a text in
// standard base64. Limits, so that no page can make the shell allocate
// without bound: at most 64 MiB of encoded input (a file for "from_path"),
// each side at most 16384, at most 16 Mi pixels (64 MiB of RGBA). Decoded
// formats: PNG, JPEG, GIF (the first frame), BMP and ICO (the first image),
// chosen by the data's own signature; anything else is refused, whatever the
// file is called.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/registry.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/core/error.hpp"

namespace shell::groups {

inline constexpr std::size_t max_encoded_image_bytes = std::size_t{64} << 20;
inline constexpr std::uint32_t max_image_side = 16384;
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{16} << 20;

class Image final : public bridge::Resource {
 public:
  static constexpr std::string_view resource_kind = "image";
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}
  std::string_view kind() const override { return resource_kind; }
  std::span<const std::uint8_t> rgba() const { return rgba_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// "image too large" unless 1 <= width, height <= max_image_side and the
// pixel count is within max_image_pixels.
Result<void> check_image_size(std::uint64_t width, std::uint64_t height);

// A bytes field of the call's arguments (array of numbers or base64 text),
// at most `limit` bytes.
Result<std::vector<std::uint8_t>> bytes_field(bridge::CallContext const& call, std::string_view field,
                                              std::size_t limit);

// "new" {rgba, width, height}: rgba must hold exactly width * height * 4 bytes.
Result<std::shared_ptr<Image>> decode_new_image(bridge::CallContext const& call);

// Decodes an encoded image (see above). Safe on any thread.
Result<std::shared_ptr<Image>> decode_image(std::span<const std::uint8_t> encoded);

// Reads a file for decoding: a regular file of at most max_encoded_image_bytes.
Result<std::vector<std::uint8_t>> read_image_file(std::string const& path);

// Runs `work` on a worker thread, then `finish` on the main thread; called
// on the main thread. `work` touches only what it holds itself and throws
// nothing; `finish` may answer the call.
using OffLoop = std::function<void(std::function<void()> work, std::function<void()> finish)>;

// The group's commands. Images belong to the calling web view's page, as
// its resources. Decoding and the pixels' JSON text for "rgba" are made
// through `off_loop`, so no page stalls the loop; an image decoded for a page
// that has gone meanwhile is refused, not kept.
void add_image_commands(bridge::CommandGroup& group, OffLoop off_loop);

// The commands with workers of GLib's pool, their answers given on the
// thread-default main context of the caller (the shell's loop).
void add_image_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
