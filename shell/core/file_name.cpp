/*
 * Turns a suggested download name into one plain file name: it keeps the last '/' segment,
 * replaces control bytes and backslashes, strips leading dots and trims the result to 255 bytes.
 */
#include "shell/core/file_name.hpp"

namespace shell {

std::string safe_file_name(std::string_view suggested) {
  std::size_t slash = suggested.find_last_of('/');
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    auto u = static_cast<unsigned char>(c);
    name += (u < 0x20 || u == 0x7f || c == '\\') ? '_' : c;
  }
  std::size_t first = name.find_first_not_of('.');
  name.erase(0, first == std::string::npos ? name.size() : first);
  constexpr std::size_t max_bytes = 255;
  if (name.size() > max_bytes) {
    // Index 255 is the first byte dropped; if it is a continuation byte, the cut moves back so
    // that no partial character remains.
    std::size_t cut = max_bytes;
    // Back to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "download" : name;
}

}  // namespace shell
