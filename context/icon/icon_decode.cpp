// Build-time tool: decodes the 32 x 32 application icon into the constant
// RGBA table the window icon refers to, so the pixels always follow the
// icon file and are never typed by hand.
//
//   orv_icon_decode <icons/32x32.png> <output.cpp>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "context/icon/window_icon_pixels.hpp"

namespace {

constexpr png_uint_32 width = orv::window_icon_width;
constexpr png_uint_32 height = orv::window_icon_height;
constexpr std::size_t row_bytes = std::size_t{width} * 4;

// Only trivially destructible locals live here: libpng reports errors with
// longjmp, which must not skip a destructor.
bool decode(std::FILE* file, png_bytep pixels, char const** problem) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    *problem = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *problem = "libpng could not start";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *problem = "not a readable PNG file";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    *problem = "the icon must be a non-interlaced 32 x 32 PNG";
    return false;
  }
  // Whatever the file's layout, the table is 8-bit RGBA with straight alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != row_bytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    *problem = "unexpected row size after conversion to RGBA";
    return false;
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, pixels + std::size_t{y} * row_bytes, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string table_source(std::vector<png_byte> const& pixels) {
  std::string out =
      "// Generated at build time from icons/32x32.png by orv_icon_decode.\n"
      "#include \"context/icon/window_icon_pixels.hpp\"\n\n"
      "namespace orv {\n"
      "const std::array<std::uint8_t, window_icon_width * window_icon_height * 4> window_icon_rgba{{\n";
  char cell[8];
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::snprintf(cell, sizeof cell, "0x%02x,", static_cast<unsigned>(pixels[i]));
    out += (i % 16 == 0) ? "    " : " ";
    out += cell;
    if (i % 16 == 15) out += '\n';
  }
  out += "}};\n}  // namespace orv\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv_icon_decode <icon.png> <output.cpp>\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<png_byte> pixels(row_bytes * height);
  char const* problem = nullptr;
  bool const ok = decode(file, pixels.data(), &problem);
  std::fclose(file);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], problem);
    return 1;
  }

  // Written beside the target and renamed, so a failed run never leaves a
  // half-written table that the build would take as up to date.
  std::filesystem::path const target = argv[2];
  std::filesystem::path const partial = target.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << table_source(pixels);
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write\n", partial.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", target.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
