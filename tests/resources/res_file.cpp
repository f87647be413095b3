/*
 * Parses a compiled resource file into a list of resources, and a version resource's data into a
 * tree of blocks, so tests can compare them with what the compiler should emit. read_res walks the
 * headers one after another: it reads each type and name with read_id, checks the header size
 * against its fields, copies the data and moves to the next 4-byte boundary. The first entry must
 * be the empty marker, and it is dropped. read_version_block reads one block's fixed fields, key
 * and value, then recurses over the rest of its own length for children. Malformed input is
 * returned as an error text, never thrown.
 */
#include "res_file.hpp"

namespace orv::test {
namespace {

// Adds 3 and clears the two low bits: 5 gives 8, and 8 stays 8.
constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

std::unexpected<std::string> bad(std::string message) { return std::unexpected(std::move(message)); }

// An ordinal (0xFFFF then the number) or a zero-terminated UTF-16 text.
std::expected<ResourceId, std::string> read_id(std::span<std::uint8_t const> bytes, std::size_t& at) {
  // Two bytes are needed before the first unit can be told apart as an ordinal marker or text.
  if (at + 2 > bytes.size()) return bad("truncated resource id");
  if (le16(bytes, at) == 0xFFFF) {
    if (at + 4 > bytes.size()) return bad("truncated ordinal");
    // The ordinal is the second 16-bit word; the id takes 4 bytes in all and leaves text empty.
    ResourceId id{le16(bytes, at + 2), {}};
    at += 4;
    return id;
  }
  ResourceId id;
  // Text runs to a zero unit, which is consumed but not stored, so at ends just past the
  // terminator. Running out of bytes first is an error.
  for (;;) {
    if (at + 2 > bytes.size()) return bad("unterminated resource name");
    char16_t c = static_cast<char16_t>(le16(bytes, at));
    at += 2;
    if (c == 0) return id;
    id.text.push_back(c);
  }
}

// The same zero-terminated UTF-16 read as a text id, but with no check for an ordinal marker.
std::expected<std::u16string, std::string> read_key(std::span<std::uint8_t const> bytes, std::size_t& at) {
  std::u16string key;
  for (;;) {
    if (at + 2 > bytes.size()) return bad("unterminated version key");
    char16_t c = static_cast<char16_t>(le16(bytes, at));
    at += 2;
    if (c == 0) return key;
    key.push_back(c);
  }
}

}  // namespace

// Reads the low byte first, with no bounds check, so the caller must keep at + 1 in range.
std::uint16_t le16(std::span<std::uint8_t const> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The low word comes first: bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(std::span<std::uint8_t const> bytes, std::size_t at) {
  return std::uint32_t{le16(bytes, at)} | (std::uint32_t{le16(bytes, at + 2)} << 16);
}

std::u16string utf16(std::span<std::uint8_t const> bytes) {
  std::u16string out;
  // An odd last byte is dropped, and any zero units are kept in the result.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<char16_t>(le16(bytes, i)));
  return out;
}

std::expected<std::vector<Resource>, std::string> read_res(std::span<std::uint8_t const> bytes) {
  std::vector<Resource> out;
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    std::size_t const start = at;
    if (start + 8 > bytes.size()) return bad("truncated resource header");
    std::uint32_t const data_size = le32(bytes, start);
    std::uint32_t const header_size = le32(bytes, start + 4);
    // The two size fields, two ids of at least 4 bytes each and 16 fixed bytes make 32, the
    // smallest possible header. The header must also fit in the buffer before it is sliced.
    if (header_size < 32 || start + header_size > bytes.size()) return bad("bad header size");
    std::span<std::uint8_t const> header = bytes.subspan(start, header_size);
    std::size_t pos = 8;
    Resource r;
    auto type = read_id(header, pos);
    if (!type) return std::unexpected(type.error());
    auto name = read_id(header, pos);
    if (!name) return std::unexpected(name.error());
    // The ids are padded to a 4-byte boundary before the fixed fields start.
    pos = align4(pos);
    // The fixed fields must end exactly at header_size, so extra header bytes are rejected.
    if (pos + 16 != header_size) return bad("header size does not match its fields");
    r.type = std::move(*type);
    r.name = std::move(*name);
    r.data_version = le32(header, pos);
    r.memory_flags = le16(header, pos + 4);
    r.language = le16(header, pos + 6);
    r.version = le32(header, pos + 8);
    r.characteristics = le32(header, pos + 12);
    if (start + header_size + data_size > bytes.size()) return bad("resource data runs past the end");
    auto data = bytes.subspan(start + header_size, data_size);
    r.data.assign(data.begin(), data.end());
    // Every entry starts on a 4-byte boundary: a 32-byte header with 5 data bytes puts the next
    // entry 40 bytes on.
    at = align4(start + header_size + data_size);

    // Only the first entry is checked as the marker, and it is not returned. A file holding just
    // the marker therefore yields an empty list.
    if (first) {
      // The marker entry: no data, both ids ordinal 0.
      if (data_size != 0 || header_size != 32 || r.type != ResourceId{0, {}} || r.name != ResourceId{0, {}}) {
        return bad("missing the leading empty resource entry");
      }
      first = false;
      continue;
    }
    out.push_back(std::move(r));
  }
  // No entry at all, including zero-length input, is an error rather than an empty list.
  if (first) return bad("empty file");
  return out;
}

std::expected<VersionBlock, std::string> read_version_block(std::span<std::uint8_t const> bytes) {
  if (bytes.size() < 6) return bad("truncated version block");
  VersionBlock block;
  block.length = le16(bytes, 0);
  block.value_length = le16(bytes, 2);
  block.type = le16(bytes, 4);
  // length covers this block and its children and must fit in the given bytes. own then confines
  // the key, value and child reads to it.
  if (block.length < 6 || block.length > bytes.size()) return bad("version block length out of range");
  if (block.type > 1) return bad("version block type is neither binary nor text");
  std::span<std::uint8_t const> own = bytes.first(block.length);
  std::size_t at = 6;
  auto key = read_key(own, at);
  if (!key) return std::unexpected(key.error());
  block.key = std::move(*key);
  at = align4(at);
  // Text values count UTF-16 units, binary ones bytes.
  std::size_t const value_bytes = block.type == 1 ? std::size_t{block.value_length} * 2 : block.value_length;
  if (at + value_bytes > own.size()) return bad("version value runs past its block");
  auto value = own.subspan(at, value_bytes);
  block.value.assign(value.begin(), value.end());
  at = align4(at + value_bytes);
  // Children fill the rest of the block. Each child's length, rounded up to 4, moves to the next
  // one, and a child that runs past the parent's end fails in its own length check.
  while (at < own.size()) {
    auto child = read_version_block(own.subspan(at));
    if (!child) return std::unexpected(child.error());
    at = align4(at + child->length);
    block.children.push_back(std::move(*child));
  }
  return block;
}

}  // namespace orv::test
