// The menu model round trip, the default menu's about item, a menu bar above
// the web view, and a closed resource.
run(async () => {
  const M = "plugin:menu|";
  const made = await call("new item", M + "new",
      {kind: "MenuItem", options: {id: "save", text: "Save", accelerator: "CmdOrCtrl+S"}});
  const item = made[0];
  const check = (await call("new check", M + "new", {kind: "Check", options: {id: "wrap", text: "Wrap", checked: true}}))[0];
  const menu = (await call("new menu", M + "new", {kind: "Menu", options: {id: "bar"}}))[0];
  const file = (await call("new submenu", M + "new", {kind: "Submenu", options: {text: "File", items: [item, check]}}))[0];
  await call("append", M + "append", {rid: menu, kind: "Menu", items: [[file, "Submenu"]]});
  await call("items", M + "items", {rid: file, kind: "Submenu"});
  await call("get", M + "get", {rid: menu, kind: "Menu", id: "save"});
  await call("set_text", M + "set_text", {rid: item, kind: "MenuItem", text: "Save As"});
  await call("text", M + "text", {rid: item, kind: "MenuItem"});
  await call("set_checked", M + "set_checked", {rid: check, kind: "Check", checked: false});
  await call("is_checked", M + "is_checked", {rid: check, kind: "Check"});
  await call("set_enabled", M + "set_enabled", {rid: item, kind: "MenuItem", enabled: false});
  await call("is_enabled", M + "is_enabled", {rid: item, kind: "MenuItem"});
  await call("set_accelerator", M + "set_accelerator", {rid: item, kind: "MenuItem", accelerator: "Alt+F4"});
  await call("bad accelerator", M + "set_accelerator", {rid: item, kind: "MenuItem", accelerator: "Ctrl+Hyper"});
  await call("menu as item", M + "append", {rid: file, kind: "Submenu", items: [menu]});
  await call("wrong kind", M + "items", {rid: item, kind: "MenuItem"});
  await call("unknown kind", M + "new", {kind: "Tray", options: {}});
  await call("macOS only", M + "set_as_windows_menu_for_nsapp", {rid: menu});

  // An icon from an image resource keeps its own copy of the pixels.
  const image = await call("image", "plugin:image|new", {rgba: Array(4 * 4 * 4).fill(200), width: 4, height: 4});
  const pic = (await call("new icon", M + "new", {kind: "Icon", options: {id: "pic", text: "Picture", icon: image}}))[0];
  const pics = (await call("new icon menu", M + "new", {kind: "Menu", options: {items: [pic]}}))[0];
  await call("close image", "plugin:resources|close", {rid: image});
  await call("icon items", M + "items", {rid: pics});
  await call("icon from closed image", M + "set_icon", {rid: pic, icon: image});

  const defaults = (await call("create_default", M + "create_default", {}))[0];
  const subs = await call("default items", M + "items", {rid: defaults, kind: "Menu"});
  for (const sub of subs || []) {
    for (const entry of await window.__SHELL__.invoke(M + "items", {rid: sub.rid, kind: "Submenu"})) {
      if (entry.item === "About") note("about", {text: entry.text, about: entry.about});
    }
  }

  const before = await call("webview position before", "plugin:webview|webview_position", {});
  await call("set_as_window_menu", M + "set_as_window_menu", {rid: menu});
  let after = before;
  for (let i = 0; i < 100 && after && after.y === 0; i++) {
    await new Promise(r => setTimeout(r, 50));
    after = await window.__SHELL__.invoke("plugin:webview|webview_position", {});
  }
  note("webview position after", after);
  await call("webview size after", "plugin:webview|webview_size", {});
  await call("inner size after", "plugin:window|inner_size", {});
  await call("set_as_app_menu", M + "set_as_app_menu", {rid: defaults});
  await call("popup at", M + "popup", {rid: file, at: {x: 10, y: 10}});
  await call("popup unknown window", M + "popup", {rid: file, window: "other"});

  await call("close", "plugin:resources|close", {rid: item});
  await call("text after close", M + "text", {rid: item, kind: "MenuItem"});
});
