#pragma once

// A name a page suggests for a file (a download's), made safe to offer in a
// save dialog: one plain name in the chosen folder, never a path.

#include <string>
#include <string_view>

namespace shell {

// The last path segment of `suggested` with control characters, slashes
// and backslashes replaced by '_' and leading dots removed (no hidden
// file, no "." or ".."); "download" when nothing is left. At most 255 bytes,
// cut at a character boundary.
std::string safe_file_name(std::string_view suggested);

}  // namespace shell
