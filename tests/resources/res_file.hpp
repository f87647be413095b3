#pragma once

// A reader for compiled Windows resource files (.res), enough to check what
// the resource compiler made: the sequence of resource headers with their
// data, and the tree of a version block.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::test {

// A resource type or name: a 16-bit ordinal or a UTF-16 text.
struct ResourceId {
  std::optional<std::uint16_t> ordinal;
  std::u16string text;
  friend bool operator==(ResourceId const&, ResourceId const&) = default;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  std::uint32_t data_version = 0;
  std::uint16_t memory_flags = 0;
  std::uint16_t language = 0;
  std::uint32_t version = 0;
  std::uint32_t characteristics = 0;
  std::vector<std::uint8_t> data;
};

// Every resource after the leading empty entry that marks a 32-bit .res file.
std::expected<std::vector<Resource>, std::string> read_res(std::span<std::uint8_t const> bytes);

// One block of a version resource: wLength, wValueLength, wType, szKey, the
// value and the child blocks.
struct VersionBlock {
  std::uint16_t length = 0;
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  std::u16string key;
  std::vector<std::uint8_t> value;
  std::vector<VersionBlock> children;
};

std::expected<VersionBlock, std::string> read_version_block(std::span<std::uint8_t const> bytes);

std::uint16_t le16(std::span<std::uint8_t const> bytes, std::size_t at);
std::uint32_t le32(std::span<std::uint8_t const> bytes, std::size_t at);
std::u16string utf16(std::span<std::uint8_t const> bytes);

}  // namespace orv::test
