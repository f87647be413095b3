// Run while configuring: reads the frontend address with the shell's own
// address parser, so what configuring lets through is what the program
// reads. Prints the href; exits 0 when the address is https with the path
// "/admin" and nothing else (no credentials, query or fragment).
#include <cstdio>
#include <string>

#include "shell/core/url.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto url = shell::Url::parse(argv[1]);
  if (!url) {
    std::printf("does not parse as an address: %s", url.error().message.c_str());
    return 1;
  }
  std::string href(url->href());
  std::printf("%s", href.c_str());
  if (url->scheme() != "https") return 1;
  if (href != url->origin() + "/admin") return 1;
  return 0;
}
