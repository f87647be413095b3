/*
 * Serves frontend files stored as constant data: a perfect hash table maps each path to a Brotli
 * stream, which get decodes afresh on every call. content_security_hashes joins shared and
 * per-page policy hashes. asset_key_hash and perfect_hash_index give the slot that
 * PerfectHashTable::index_of then confirms by comparing keys. find_asset sits on top of the
 * provider and tries a fixed list of candidate paths for a request.
 */
#include "shell/core/assets.hpp"

#include <brotli/decode.h>

#include "shell/core/keyed_hash.hpp"

namespace shell {
namespace {

// Decodes one Brotli stream; absent when it is malformed or truncated.
std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  // All input is supplied in one go, and output is drained in 16 KiB pieces. Each piece is
  // appended before the result is checked, so the last piece is kept.
  std::size_t available_in = stream.size();
  std::uint8_t const* next_in = stream.data();
  while (true) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk, next_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the stream ended early
  }
}

}  // namespace

AssetKeyHash asset_key_hash(std::uint64_t hash_key, std::string_view key) noexcept {
  std::uint64_t a = siphash13(HashKeys{hash_key, 0}, key);
  std::uint64_t b = siphash13(HashKeys{hash_key, 1}, key);
  // g is the high half of a, f1 its low half, and f2 the low half of b; the high half of b is
  // unused.
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

std::size_t perfect_hash_index(AssetKeyHash hash,
                               std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements,
                               std::size_t entry_count) noexcept {
  auto const& [d1, d2] = displacements[hash.g % displacements.size()];
  // Reduced before adding, so nothing wraps: every term is below 2^32 and the
  // product of two reduced terms is below 2^64.
  std::uint64_t const n = entry_count;
  // Example: n = 5, f1 = 7, d1 = 3, f2 = 4, d2 = 9 gives 2 + (3 * 4) % 5 = 2 + 2, then + 4, so sum
  // = 8 and the index is 3. Callers must pass a non-empty displacement list and a non-zero count,
  // and index_of checks both.
  std::uint64_t sum = hash.f1 % n + (std::uint64_t{d1} % n) * (hash.f2 % n) % n + d2 % n;
  return static_cast<std::size_t>(sum % n);
}

AssetProvider::AssetProvider(EmbeddedFileSet const& state) : state_(std::make_unique<EmbeddedFileSet>(state)) {}

void AssetProvider::setup(App& /*app*/) const {}

// Nothing is cached, so each call pays for a full decode of the stream.
std::optional<std::vector<std::uint8_t>> AssetProvider::get(std::string_view path) const {
  auto const* stream = state_->stored_files.find(path);
  if (stream == nullptr) return std::nullopt;
  return decode_brotli(*stream);
}

std::span<const StoredAsset> AssetProvider::iterate() const { return state_->stored_files.entries; }

std::vector<ContentSecurityHash> AssetProvider::content_security_hashes(std::string_view path) const {
  std::vector<ContentSecurityHash> out(state_->shared_hashes.begin(), state_->shared_hashes.end());
  if (auto const* page = state_->page_hashes.find(path)) out.insert(out.end(), page->begin(), page->end());
  return out;
}

std::optional<FoundAsset> find_asset(AssetProvider const& provider, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // For "/about" the candidates are "about", "about.html", "about/index.html", then "index.html".
  // Any unknown path therefore falls back to the root page when it exists, and the returned path
  // is the candidate that matched.
  std::string first = path.empty() ? std::string("index.html") : std::string(path);
  std::string const candidates[] = {first, std::string(path) + ".html", std::string(path) + "/index.html",
                                    "index.html"};
  for (auto const& candidate : candidates) {
    if (auto bytes = provider.get(candidate)) return FoundAsset{candidate, std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace shell
