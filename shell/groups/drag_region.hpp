#pragma once

// The page script the shell adds to every frame of every window (at document
// start): drag regions. Pressing the primary button on an element that
// carries the attribute `data-orv-drag-region` (or inside one) asks the
// window to start a move; pressing it a second time in a row (a double
// click) toggles maximize. A press on or inside an interactive control
// (links, buttons, form fields, editable content, widgets by role) is left to
// the control, even inside a region. The calls go through the bridge like
// any other: each frame's calls are judged by that frame's own origin.
//
// The script is constant text: it is never built from values.

#include <string_view>

namespace shell::groups {

inline constexpr std::string_view drag_region_attribute = "data-orv-drag-region";
inline constexpr std::string_view drag_command = "plugin:window|start_dragging";
inline constexpr std::string_view toggle_maximize_command = "plugin:window|internal_toggle_maximize";

inline constexpr std::string_view drag_region_script = R"js((() => {
  "use strict";
  const region = "[data-orv-drag-region]";
  const controls = "a[href], button, input, select, textarea, label, summary, option, video, audio, " +
      "[contenteditable]:not([contenteditable='false']), [role='button'], [role='link'], [role='checkbox'], " +
      "[role='menuitem'], [role='tab'], [role='textbox'], [role='slider'], [role='switch']";
  const call = (command) => {
    const shell = window.__SHELL__;
    if (!shell || typeof shell.invoke !== "function") return;
    shell.invoke(command, {}).catch(() => {});
  };
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.closest(region) || target.closest(controls)) return;
    if (event.detail === 2) {
      call("plugin:window|internal_toggle_maximize");
    } else if (event.detail <= 1) {
      call("plugin:window|start_dragging");
    }
  }, true);
})();
)js";

}  // namespace shell::groups
