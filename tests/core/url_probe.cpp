// orv-url-probe: the address parser from the command line, for tests.
// Each line of standard input is a JSON array [input, base] (base a string
// or null); each answer is one line of JSON: the href, origin and
// components of the parsed address, or {"failure": true}. JSON, because
// inputs hold tabs, newlines and any code point; a lone surrogate is read
// as U+FFFD, as a browser's conversion to a USVString does. A line that is
// not such an array gets {"error": "..."}.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/core/url.hpp"
#include "tests/core/usv_json.hpp"

namespace {

using nlohmann::json;

json answer(std::string const& line) {
  json request = json::parse(orv::test::usv_json(line), nullptr, false);
  if (request.is_discarded() || !request.is_array() || request.size() != 2 || !request[0].is_string() ||
      !(request[1].is_string() || request[1].is_null())) {
    return json{{"error", "expected [input, base] with base a string or null"}};
  }
  std::string const input = request[0].get<std::string>();
  auto url = [&]() -> shell::Result<shell::Url> {
    if (request[1].is_null()) return shell::Url::parse(input);
    auto base = shell::Url::parse(request[1].get<std::string>());
    if (!base) return std::unexpected(base.error());
    return shell::Url::parse(input, *base);
  }();
  if (!url) return json{{"failure", true}};
  return json{
      {"href", url->href()},         {"origin", url->origin()},     {"protocol", url->protocol()},
      {"username", url->username()}, {"password", url->password()}, {"host", url->host_and_port()},
      {"hostname", url->hostname()}, {"port", url->port_text()},    {"pathname", url->pathname()},
      {"search", url->search()},     {"hash", url->hash()},
  };
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << answer(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    std::cout.flush();
  }
  return 0;
}
