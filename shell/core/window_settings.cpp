#include "shell/core/window_settings.hpp"

namespace shell {

std::span<const std::string_view> window_settings_spellings() { return {}; }

Result<WindowSettings> read_window_settings(std::string_view) { return fail("Json", "not yet"); }

WindowUrl read_window_url(std::string_view text) { return AppRelativePath{std::string(text)}; }

Result<Url> resolve_window_address(WindowUrl const&, Url const& frontend) { return frontend; }

}  // namespace shell
