// What Windows will see in the executable's resources, read back from the
// compiled .res file, and the icon files those resources are made of.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "context/icon/window_icon_pixels.hpp"
#include "res_file.hpp"

namespace {

using orv::test::le16;
using orv::test::le32;
using orv::test::Resource;
using orv::test::ResourceId;
using Bytes = std::vector<std::uint8_t>;

// Resources are matched by type and id ordinals, never by text; en_us is the language every
// resource must carry.
constexpr std::uint16_t rt_icon = 3;
constexpr std::uint16_t rt_group_icon = 14;
constexpr std::uint16_t rt_version = 16;
constexpr std::uint16_t rt_manifest = 24;
constexpr std::uint16_t en_us = 1033;

// The icon group's images, in the group's order; image ids follow it.
constexpr std::array<unsigned, 6> group_sizes{32, 16, 24, 48, 64, 256};

// A file that cannot be opened records a failure and yields an empty buffer, so the later
// comparisons fail instead of the test stopping.
Bytes read_file(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Icon files are named by their size, so 32 maps to ORV_ICONS_DIR plus "/32x32.png".
std::string icon_path(unsigned size) {
  return std::string(ORV_ICONS_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
}

// Parses the .res file once for the whole suite; every fixture test reads the shared list through
// resources_.
class Resources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Bytes const bytes = read_file(ORV_RES_FILE);
    auto parsed = orv::test::read_res(bytes);
    // A parse failure returns here before resources_ is assigned, which leaves it null.
    ASSERT_TRUE(parsed) << parsed.error();
    // The list is allocated here and deleted in TearDownTestSuite, so it lives exactly as long as
    // the suite.
    resources_ = new std::vector<Resource>(std::move(*parsed));
  }
  static void TearDownTestSuite() {
    delete resources_;
    resources_ = nullptr;
  }

  // A linear search that needs both ids to be ordinals. It returns the first match, or null when
  // there is none, and every caller asserts against null.
  static Resource const* find(std::uint16_t type, std::uint16_t id) {
    for (auto const& r : *resources_) {
      if (r.type == ResourceId{type, {}} && r.name == ResourceId{id, {}}) return &r;
    }
    return nullptr;
  }

  static std::vector<Resource>* resources_;
};
std::vector<Resource>* Resources::resources_ = nullptr;

// Sorting the type, id and language of each resource and comparing with the whole expected list
// makes any extra, missing or mislabelled resource fail. Icon ids 1 to 6 are the positions in
// group_sizes.
TEST_F(Resources, HoldExactlyTheIconsVersionAndManifestInUsEnglish) {
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> found;
  for (auto const& r : *resources_) {
    ASSERT_TRUE(r.type.ordinal && r.name.ordinal) << "resource named by text";
    found.emplace_back(*r.type.ordinal, *r.name.ordinal, r.language);
  }
  std::ranges::sort(found);
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> const expected{
      {rt_icon, 1, en_us},       {rt_icon, 2, en_us},       {rt_icon, 3, en_us},
      {rt_icon, 4, en_us},       {rt_icon, 5, en_us},       {rt_icon, 6, en_us},
      {rt_group_icon, 32512, en_us}, {rt_version, 1, en_us}, {rt_manifest, 1, en_us},
  };
  EXPECT_EQ(found, expected);
}

// The root's length must equal the whole resource data, its fixed value is 52 bytes of 13 32-bit
// fields, and its two children must come in the order StringFileInfo, VarFileInfo.
TEST_F(Resources, VersionBlockFollowsTheVersionResourceFormat) {
  Resource const* r = find(rt_version, 1);
  ASSERT_NE(r, nullptr);
  auto root = orv::test::read_version_block(r->data);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(root->length, r->data.size());
  EXPECT_EQ(root->key, u"VS_VERSION_INFO");
  EXPECT_EQ(root->type, 0);
  ASSERT_EQ(root->value_length, 52);

  // VS_FIXEDFILEINFO, field by field.
  struct Field {
    char const* name;
    std::uint32_t value;
  };
  std::array<Field, 13> const fixed{{
      {"signature", 0xFEEF04BD},
      {"structure version", 0x00010000},
      {"file version high", 0x00000001},
      {"file version low", 0x00000000},
      {"product version high", 0x00000001},
      {"product version low", 0x00000000},
      {"flags mask", 0x3F},
      {"flags", 0},
      {"OS", 0x00040004},
      {"type", 1},
      {"subtype", 0},
      {"date high", 0},
      {"date low", 0},
  }};
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    // Field i sits at byte offset 4 * i of the root's value.
    EXPECT_EQ(le32(root->value, 4 * i), fixed[i].value) << fixed[i].name;
  }

  ASSERT_EQ(root->children.size(), 2u);
  auto const& string_info = root->children[0];
  EXPECT_EQ(string_info.key, u"StringFileInfo");
  EXPECT_EQ(string_info.value_length, 0);
  ASSERT_EQ(string_info.children.size(), 1u);
  auto const& table = string_info.children[0];
  EXPECT_EQ(table.key, u"000004b0");
  EXPECT_EQ(table.value_length, 0);

  // Text values in UTF-16, their length counting the terminating zero.
  std::vector<std::pair<std::u16string, std::u16string>> const strings{
      {u"CompanyName", u"marrowby"},
      {u"FileDescription", u"Quelvane Orv"},
      {u"FileVersion", u"0.1.0"},
      {u"ProductName", u"Quelvane Orv"},
      {u"ProductVersion", u"0.1.0"},
  };
  // The table's entries must match this list in both number and order.
  ASSERT_EQ(table.children.size(), strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) {
    auto const& entry = table.children[i];
    // A text value_length counts UTF-16 units including the terminator, so "0.1.0" has
    // value_length 6.
    std::u16string const with_zero = strings[i].second + u'\0';
    EXPECT_EQ(entry.key, strings[i].first);
    EXPECT_EQ(entry.type, 1) << "text value";
    EXPECT_EQ(entry.value_length, with_zero.size()) << "for " << i;
    EXPECT_EQ(orv::test::utf16(entry.value), with_zero) << "for " << i;
    EXPECT_TRUE(entry.children.empty());
  }

  auto const& var_info = root->children[1];
  EXPECT_EQ(var_info.key, u"VarFileInfo");
  ASSERT_EQ(var_info.children.size(), 1u);
  auto const& translation = var_info.children[0];
  EXPECT_EQ(translation.key, u"Translation");
  EXPECT_EQ(translation.type, 0);
  // The translation value is two 16-bit words, read little-endian and checked one by one.
  ASSERT_EQ(translation.value_length, 4);
  EXPECT_EQ(le16(translation.value, 0), 0x0000);
  EXPECT_EQ(le16(translation.value, 2), 0x04B0);
}

TEST_F(Resources, IconGroupListsTheSixPngImagesInOrder) {
  Resource const* group = find(rt_group_icon, 32512);
  ASSERT_NE(group, nullptr);
  std::span<std::uint8_t const> g = group->data;
  // The group is a 6-byte header plus one 14-byte entry per image, so 6 + 14 * 6 = 90 bytes.
  ASSERT_EQ(g.size(), 6u + 14u * group_sizes.size());
  EXPECT_EQ(le16(g, 0), 0) << "reserved";
  EXPECT_EQ(le16(g, 2), 1) << "type icon";
  EXPECT_EQ(le16(g, 4), group_sizes.size()) << "count";

  for (std::size_t i = 0; i < group_sizes.size(); ++i) {
    unsigned const size = group_sizes[i];
    auto const id = static_cast<std::uint16_t>(i + 1);
    SCOPED_TRACE(testing::Message() << size << " px entry");
    Bytes const png = read_file(icon_path(size));
    std::span<std::uint8_t const> e = g.subspan(6 + 14 * i, 14);
    // Width and height get one byte each, so 256 is stored as 0 through size % 256.
    EXPECT_EQ(e[0], size % 256) << "width";
    EXPECT_EQ(e[1], size % 256) << "height";
    EXPECT_EQ(e[2], 0) << "colour count";
    EXPECT_EQ(e[3], 0) << "reserved";
    EXPECT_EQ(le16(e, 4), 1) << "planes";
    EXPECT_EQ(le16(e, 6), 32) << "bits per pixel";
    // The byte count must equal the PNG file's size, because images are embedded unchanged; entry
    // i names icon id i + 1.
    EXPECT_EQ(le32(e, 8), png.size()) << "bytes in image";
    EXPECT_EQ(le16(e, 12), id) << "image id";

    Resource const* image = find(rt_icon, id);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->data == png) << "image " << id << " is not " << icon_path(size) << " unchanged";
  }
}

TEST_F(Resources, ManifestIsTheFileAsWritten) {
  Resource const* r = find(rt_manifest, 1);
  ASSERT_NE(r, nullptr);
  Bytes const file = read_file(ORV_MANIFEST_FILE);
  // The size is pinned, so any edit to the manifest file must also update this number.
  EXPECT_EQ(file.size(), 334u);
  EXPECT_TRUE(r->data == file);
  std::string const text(file.begin(), file.end());
  EXPECT_FALSE(text.starts_with("<?xml")) << "no XML declaration";
  EXPECT_TRUE(text.starts_with("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"));
  EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  // None of these element names may appear anywhere in the text.
  for (char const* absent : {"requestedExecutionLevel", "compatibility", "windowsSettings"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

// Decoded here with libpng's simplified reader; the build decodes with the
// row-by-row one, so a fault in either shows up as a difference.
Bytes decode_rgba(Bytes const& png) {
  // The simplified reader needs a zeroed struct with version set before begin_read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    ADD_FAILURE() << image.message;
    return {};
  }
  // A size mismatch is recorded, but decoding continues, so the caller's buffer-size check fails
  // as well.
  EXPECT_EQ(image.width, orv::window_icon_width);
  EXPECT_EQ(image.height, orv::window_icon_height);
  // Forcing RGBA output gives 4 bytes per pixel, so the buffer size can be compared with
  // orv::window_icon_rgba.
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use the packed default of width times 4.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << image.message;
    return {};
  }
  return pixels;
}

TEST_F(Resources, FirstImageAndIconFileDecodeToTheWindowIcon) {
  Resource const* r = find(rt_icon, 1);
  ASSERT_NE(r, nullptr);
  // The embedded first icon and the 32 px file must both decode to the window icon's pixels, tying
  // the .res file to the source file and to the generated icon.
  for (Bytes const& png : {r->data, read_file(icon_path(32))}) {
    Bytes const pixels = decode_rgba(png);
    ASSERT_EQ(pixels.size(), orv::window_icon_rgba.size());
    EXPECT_TRUE(std::ranges::equal(pixels, orv::window_icon_rgba));
  }
}

TEST(WindowsResourceObject, IsAnX8664CoffObject) {
  Bytes const object = read_file(ORV_RES_OBJECT);
  // 20 bytes is the size of a COFF file header; only its leading machine field is checked.
  ASSERT_GE(object.size(), 20u);
  EXPECT_EQ(le16(object, 0), 0x8664) << "machine";
}

// The PNG layout every icon file must keep: 8-bit RGBA, not interlaced,
// exactly IHDR, one IDAT, IEND, each chunk's CRC intact.
std::uint32_t crc32(std::span<std::uint8_t const> bytes) {
  // A bitwise CRC-32, low bit first. 0u - (crc & 1u) is all ones when the low bit is set and zero
  // otherwise, so the polynomial is applied without a branch.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores chunk lengths and sizes big-endian, unlike the little-endian .res fields.
std::uint32_t be32(std::span<std::uint8_t const> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

TEST(IconFiles, ArePlainRgbaPngs) {
  struct Case {
    char const* file;
    unsigned size;
  };
  // 128x128@2x is a 256 px image, so its IHDR must say 256.
  std::array<Case, 8> const cases{{
      {"16x16.png", 16},
      {"24x24.png", 24},
      {"32x32.png", 32},
      {"48x48.png", 48},
      {"64x64.png", 64},
      {"128x128.png", 128},
      {"256x256.png", 256},
      {"128x128@2x.png", 256},
  }};
  // Every PNG file starts with this 8-byte signature.
  constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes const png = read_file(std::string(ORV_ICONS_DIR) + "/" + c.file);
    std::span<std::uint8_t const> b = png;
    ASSERT_GE(b.size(), signature.size());
    ASSERT_TRUE(std::ranges::equal(b.first(8), signature));
    std::vector<std::string> kinds;
    std::size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, 12 bytes beyond its
    // length. The CRC covers type and data, so its span starts at at + 4.
    while (at + 12 <= b.size()) {
      std::uint32_t const length = be32(b, at);
      ASSERT_LE(at + 12 + length, b.size());
      kinds.emplace_back(reinterpret_cast<char const*>(&b[at + 4]), 4);
      EXPECT_EQ(crc32(b.subspan(at + 4, 4 + length)), be32(b, at + 8 + length)) << kinds.back() << " CRC";
      if (kinds.back() == "IHDR") {
        // IHDR data is 13 bytes: width and height come first, then bit depth at data byte 8,
        // colour type 6 for RGBA at byte 9, and the interlace method at byte 12.
        ASSERT_EQ(length, 13u);
        EXPECT_EQ(be32(b, at + 8), c.size) << "width";
        EXPECT_EQ(be32(b, at + 12), c.size) << "height";
        EXPECT_EQ(b[at + 16], 8) << "bit depth";
        EXPECT_EQ(b[at + 17], 6) << "colour type";
        EXPECT_EQ(b[at + 20], 0) << "interlace";
      }
      at += 12 + length;
    }
    // Trailing bytes too short for a chunk header would end the loop quietly, so the final
    // position must equal the file size.
    EXPECT_EQ(at, b.size()) << "bytes after the last chunk";
    EXPECT_EQ(kinds, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  }
}

}  // namespace
