/*
 * Tests the asset provider over embedded files. Files are stored as brotli streams in perfect-hash
 * tables keyed by path, with content-security hashes shared by all pages plus lists for each page.
 * TableFixture lays out such tables with the shell's own key hash and index functions. FilledSet
 * builds a file set from them, and the tests read it through get, find_asset and
 * content_security_hashes.
 */
#include "shell/core/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Displacement = std::pair<std::uint32_t, std::uint32_t>;

// Compresses into a buffer of the encoder's worst-case size, then shrinks the buffer to the size
// the encoder reports.
Bytes brotli(std::string_view text) {
  Bytes out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<std::uint8_t const*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Lays keys out as the provider's lookup expects: one bucket per key, and for
// each bucket (largest first) the first displacement pair that puts all its
// keys in free, distinct slots. Tries further hash keys, as a real table
// builder would, when one leaves a bucket unplaceable.
template <class V>
struct TableFixture {
  // Starts at the shell's default key and goes up by one each time a layout fails.
  std::uint64_t hash_key = shell::default_asset_hash_key;
  std::vector<Displacement> displacements;
  std::vector<std::pair<std::string_view, V>> entries;

  explicit TableFixture(std::vector<std::pair<std::string_view, V>> const& items) {
    while (!try_build(items)) ++hash_key;
  }

  bool try_build(std::vector<std::pair<std::string_view, V>> const& items) {
    std::size_t n = items.size();
    // At least one bucket, so an empty item list still has a bucket to index. That bucket is
    // empty, so the layout succeeds at once with no entries.
    std::size_t m = std::max<std::size_t>(1, n);
    std::vector<std::vector<std::size_t>> buckets(m);
    // The bucket is picked by the g part of the key hash, modulo the bucket count.
    for (std::size_t i = 0; i < n; ++i) buckets[shell::asset_key_hash(hash_key, items[i].first).g % m].push_back(i);
    displacements.assign(m, {0, 0});
    std::vector<std::optional<std::size_t>> slots(n);
    std::vector<std::size_t> order(m);
    for (std::size_t b = 0; b < m; ++b) order[b] = b;
    // Largest buckets go first, while the most slots are still free. stable_sort keeps ties in
    // bucket order, so the same items always give the same layout.
    std::stable_sort(order.begin(), order.end(), [&](auto x, auto y) { return buckets[x].size() > buckets[y].size(); });
    for (std::size_t b : order) {
      bool placed = buckets[b].empty();
      // Tries each displacement pair in [0, n) × [0, n), with d1 as the outer loop, and keeps the
      // first pair that fits.
      for (std::uint32_t d1 = 0; !placed && d1 < n; ++d1) {
        for (std::uint32_t d2 = 0; !placed && d2 < n; ++d2) {
          displacements[b] = {d1, d2};
          std::vector<std::size_t> taken;
          for (std::size_t i : buckets[b]) {
            auto s = shell::perfect_hash_index(shell::asset_key_hash(hash_key, items[i].first), displacements, n);
            // A slot already filled by an earlier bucket, or taken twice within this bucket,
            // rejects this pair.
            if (slots[s] || std::find(taken.begin(), taken.end(), s) != taken.end()) break;
            taken.push_back(s);
          }
          // The pair is kept and the slots filled only when every key of the bucket found a slot;
          // otherwise the next pair is tried.
          if (taken.size() != buckets[b].size()) continue;
          for (std::size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = buckets[b][k];
          placed = true;
        }
      }
      // One unplaceable bucket discards this hash key, and the constructor retries with the next
      // one.
      if (!placed) return false;
    }
    entries.clear();
    // n keys took n distinct slots out of n, so every slot holds a value. Entries are stored in
    // slot order, so the index from perfect_hash_index leads back to its own key.
    for (auto const& s : slots) entries.push_back(items[s.value()]);
    return true;
  }
};

TEST(Assets, EmptySetAnswersNothing) {
  shell::EmbeddedFileSet empty;
  EXPECT_EQ(empty.stored_files.hash_key, 0xe207de9eb6020399ULL);
  EXPECT_EQ(empty.page_hashes.hash_key, 0xe207de9eb6020399ULL);
  shell::AssetProvider provider(empty);
  for (std::string_view path : {"index.html", "", "app.js", "/index.html"}) {
    EXPECT_FALSE(provider.get(path).has_value()) << path;
    EXPECT_TRUE(provider.content_security_hashes(path).empty()) << path;
  }
  EXPECT_TRUE(provider.iterate().empty());
  EXPECT_FALSE(shell::find_asset(provider, "").has_value());
}

class FilledSet : public testing::Test {
 protected:
  FilledSet() {
    // streams_ owns the bytes that the table spans point into, so it must live as long as set_.
    for (auto const& [path, text] : files_) streams_.emplace(path, brotli(text));
    // A stored entry that is not valid brotli, so that get fails at decoding rather than at
    // lookup.
    streams_.emplace("broken.html", bytes_of("not a brotli stream"));
    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> items;
    // The items come from a std::map, so they arrive sorted by path.
    for (auto const& [path, stream] : streams_) items.emplace_back(path, stream);
    stored_.emplace(items);
    pages_.emplace(std::vector<std::pair<std::string_view, std::span<const shell::ContentSecurityHash>>>{
        {"index.html", index_hashes_}});
    // set_ takes the fixtures' displacements, entries and hash key; those fixture members live as
    // long as set_.
    set_.stored_files = {stored_->displacements, stored_->entries, stored_->hash_key};
    set_.shared_hashes = shared_;
    set_.page_hashes = {pages_->displacements, pages_->entries, pages_->hash_key};
  }

  std::map<std::string, std::string> files_ = {{"index.html", "<h1>home</h1>"},
                                               {"about.html", "<h1>about</h1>"},
                                               {"docs/index.html", "<h1>docs</h1>"},
                                               {"app.js", std::string(100000, 'x')},
                                               {"empty.txt", ""}};
  std::map<std::string, Bytes> streams_;
  std::optional<TableFixture<std::span<const std::uint8_t>>> stored_;
  std::optional<TableFixture<std::span<const shell::ContentSecurityHash>>> pages_;
  shell::ContentSecurityHash shared_[1] = {{shell::ContentSecurityHash::Kind::style, "'sha256-shared'"}};
  shell::ContentSecurityHash index_hashes_[2] = {{shell::ContentSecurityHash::Kind::script, "'sha256-a'"},
                                                 {shell::ContentSecurityHash::Kind::script, "'sha256-b'"}};
  shell::EmbeddedFileSet set_;
};

TEST_F(FilledSet, GetDecodesStoredStreams) {
  shell::AssetProvider provider(set_);
  for (auto const& [path, text] : files_) {
    auto got = provider.get(path);
    ASSERT_TRUE(got.has_value()) << path;
    EXPECT_EQ(*got, bytes_of(text)) << path;
  }
  EXPECT_FALSE(provider.get("missing.html").has_value());
  EXPECT_FALSE(provider.get("index.htm").has_value());
  EXPECT_FALSE(provider.get("broken.html").has_value());  // present but does not decode
  // iterate lists every stored entry, the broken one included: five files plus one, so six.
  EXPECT_EQ(provider.iterate().size(), streams_.size());
}

TEST_F(FilledSet, FindAssetTriesTheShellsFallbacksInOrder) {
  shell::AssetProvider provider(set_);
  struct Case {
    std::string_view request, found;
  };
  // The cases cover an empty path and "/" (both give index.html), a missing .html suffix, a
  // leading '/', a directory with its own index.html, and an unknown path, which falls back to
  // index.html.
  for (auto c : {Case{"", "index.html"}, Case{"/", "index.html"}, Case{"about", "about.html"},
                 Case{"/about.html", "about.html"}, Case{"docs", "docs/index.html"}, Case{"nowhere", "index.html"},
                 Case{"app.js", "app.js"}}) {
    auto found = shell::find_asset(provider, c.request);
    ASSERT_TRUE(found.has_value()) << c.request;
    EXPECT_EQ(found->path, c.found) << c.request;
    EXPECT_EQ(found->bytes, bytes_of(files_.at(std::string(c.found))));
  }
}

TEST_F(FilledSet, ContentSecurityHashesAreSharedThenPerPage) {
  shell::AssetProvider provider(set_);
  EXPECT_EQ(provider.content_security_hashes("index.html"),
            (std::vector<shell::ContentSecurityHash>{shared_[0], index_hashes_[0], index_hashes_[1]}));
  EXPECT_EQ(provider.content_security_hashes("about.html"), std::vector<shell::ContentSecurityHash>{shared_[0]});
}

}  // namespace
