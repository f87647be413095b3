// The web-platform-tests URL test data (data/urltestdata.json, source in
// data/SOURCE.txt), run as one table: every entry with an "input" is parsed
// against its "base"; "failure" entries must fail, the others must give
// exactly the expected components.
#include <gtest/gtest.h>

#include <glib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/core/glib_ptr.hpp"
#include "shell/core/url.hpp"
#include "tests/core/usv_json.hpp"

namespace {

using nlohmann::json;
using shell::Url;

// Reads the file named by ORV_URL_TEST_DATA and parses it after usv_json has replaced lone
// surrogates. If the file cannot be read, a null json is returned, which the test's first
// assertion rejects.
json load_table() {
  gchar* contents = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(ORV_URL_TEST_DATA, &contents, &size, nullptr)) return json();
  shell::GText const owned(contents);
  return json::parse(orv::test::usv_json(std::string_view(contents, size)));
}

// Compact one-line dump with non-ASCII escaped, used as the trace so that any failure names its
// table entry.
std::string describe(json const& entry) { return entry.dump(-1, ' ', true); }

TEST(UrlWebPlatformTests, EveryEntry) {
  json const table = load_table();
  ASSERT_TRUE(table.is_array() && !table.empty());
  for (json const& entry : table) {
    // Entries that are not objects, or have no input, are skipped.
    if (!entry.is_object() || !entry.contains("input")) continue;
    std::string const input = entry["input"].get<std::string>();
    SCOPED_TRACE(describe(entry));
    std::optional<Url> base;
    // With no base, or a null one, the input is parsed on its own.
    if (entry.contains("base") && !entry["base"].is_null()) {
      auto parsed_base = Url::parse(entry["base"].get<std::string>());
      // A base that does not parse is reported and the entry skipped, since the input cannot be
      // parsed against it.
      if (!parsed_base) {
        ADD_FAILURE() << "base does not parse";
        continue;
      }
      base = std::move(*parsed_base);
    }
    auto url = base ? Url::parse(input, *base) : Url::parse(input);
    // value() takes a missing failure key as false.
    if (entry.value("failure", false)) {
      EXPECT_FALSE(url) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "does not parse: " << url.error().message;
      continue;
    }
    EXPECT_EQ(url->href(), entry["href"].get<std::string>());
    // The origin is compared only where the entry gives one.
    if (entry.contains("origin")) {
      EXPECT_EQ(url->origin(), entry["origin"].get<std::string>());
    }
    EXPECT_EQ(url->protocol(), entry["protocol"].get<std::string>());
    EXPECT_EQ(url->username(), entry["username"].get<std::string>());
    EXPECT_EQ(url->password(), entry["password"].get<std::string>());
    EXPECT_EQ(url->host_and_port(), entry["host"].get<std::string>());
    EXPECT_EQ(url->hostname(), entry["hostname"].get<std::string>());
    EXPECT_EQ(url->port_text(), entry["port"].get<std::string>());
    EXPECT_EQ(url->pathname(), entry["pathname"].get<std::string>());
    EXPECT_EQ(url->search(), entry["search"].get<std::string>());
    EXPECT_EQ(url->hash(), entry["hash"].get<std::string>());
  }
}

}  // namespace
