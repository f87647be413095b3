#pragma once

// The frontend files an application may carry inside its executable, and
// the provider the shell asks for them.
//
// A stored-file table is a perfect hash table over constant data. Lookup of
// key k in a table with n entries and m displacement pairs:
//   a = SipHash-1-3 of k under the keys (hash_key, 0)
//   b = SipHash-1-3 of k under the keys (hash_key, 1)
//   g = a >> 32, f1 = a & 0xffffffff, f2 = b & 0xffffffff
//   (d1, d2) = displacements[g % m]
//   index = (f1 + d1 * f2 + d2) % n     (exact arithmetic, no wrapping)
// and the entry at index is the answer when its key equals k. A table with
// no displacements answers "absent" without hashing.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class App;

struct ContentSecurityHash {
  enum class Kind { script, style };
  Kind kind = Kind::script;
  std::string_view hash;  // as it goes into a policy, e.g. "'sha256-...'"
  friend bool operator==(ContentSecurityHash const&, ContentSecurityHash const&) = default;
};

inline constexpr std::uint64_t default_asset_hash_key = 0xe207de9eb6020399;

template <class V>
struct PerfectHashTable {
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const std::pair<std::string_view, V>> entries;
  std::uint64_t hash_key = default_asset_hash_key;

  // Index of `key`'s entry, if present.
  std::optional<std::size_t> index_of(std::string_view key) const;
  V const* find(std::string_view key) const {
    auto i = index_of(key);
    return i ? &entries[*i].second : nullptr;
  }
};

using StoredAsset = std::pair<std::string_view, std::span<const std::uint8_t>>;

// Everything refers to constant data; copying copies views only.
struct EmbeddedFileSet {
  PerfectHashTable<std::span<const std::uint8_t>> stored_files;  // values are Brotli streams
  std::span<const ContentSecurityHash> shared_hashes;
  PerfectHashTable<std::span<const ContentSecurityHash>> page_hashes;
};

// The hashes and the slot index of the lookup above (exposed for table
// builders).
struct AssetKeyHash {
  std::uint32_t g, f1, f2;
};
AssetKeyHash asset_key_hash(std::uint64_t hash_key, std::string_view key) noexcept;
std::size_t perfect_hash_index(AssetKeyHash hash,
                               std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements,
                               std::size_t entry_count) noexcept;

template <class V>
std::optional<std::size_t> PerfectHashTable<V>::index_of(std::string_view key) const {
  if (displacements.empty() || entries.empty()) return std::nullopt;
  std::size_t i = perfect_hash_index(asset_key_hash(hash_key, key), displacements, entries.size());
  if (entries[i].first != key) return std::nullopt;
  return i;
}

class AssetProvider {
 public:
  // Copies the (view-only) state into storage of the provider's own.
  explicit AssetProvider(EmbeddedFileSet const& state);

  AssetProvider(AssetProvider&&) noexcept = default;
  AssetProvider& operator=(AssetProvider&&) noexcept = default;
  AssetProvider(AssetProvider const&) = delete;
  AssetProvider& operator=(AssetProvider const&) = delete;

  // Called once when the event loop is ready; embedded files need nothing.
  void setup(App& app) const;

  // The decoded bytes of the file at `path`; absent when there is none or its
  // stream does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

  // The stored entries as they are (not decoded), in table order.
  std::span<const StoredAsset> iterate() const;

  // The shared hashes, then those recorded for `path`.
  std::vector<ContentSecurityHash> content_security_hashes(std::string_view path) const;

  EmbeddedFileSet const& state() const { return *state_; }

 private:
  std::unique_ptr<EmbeddedFileSet> state_;
};

// A found asset: the path it was found under and its bytes.
struct FoundAsset {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// The shell's lookup for a request to its built-in local address: the path
// without its leading slashes (empty means "index.html"), then path + ".html", path + "/index.html", and
// "index.html". Absent when none exists.
std::optional<FoundAsset> find_asset(AssetProvider const& provider, std::string_view path);

}  // namespace shell
