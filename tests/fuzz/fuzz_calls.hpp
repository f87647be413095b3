#pragma once

// Inputs that script a page's command calls, one a line:
//   <command>[@<webview>] <JSON arguments>
// with the web view "main" when none is named. Shared by the targets that
// drive a group's handlers through a sequence of calls.

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "shell/bridge/message.hpp"

namespace orv::fuzz {

// Hands each of the first max_lines lines of `rest` to
// call(command, webview, args). A line whose arguments do not parse is
// skipped, but counts: the bound is on input read, not on calls made.
template <class Call>
void for_each_call(std::string_view rest, int max_lines, Call&& call) {
  for (int lines = 0; !rest.empty() && lines < max_lines; ++lines) {
    std::string_view line = next_line(rest);
    std::size_t space = line.find(' ');
    std::string_view head = line.substr(0, space);
    std::string_view text = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    std::size_t at = head.find('@');
    std::string webview = at == std::string_view::npos ? "main" : std::string(head.substr(at + 1));
    auto args = shell::bridge::parse_args(text);
    if (!args) continue;
    call(head.substr(0, at), std::as_const(webview), std::move(*args));
  }
}

}  // namespace orv::fuzz
