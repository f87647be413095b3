// Items of a menu bar activated from the keyboard: each activation reaches
// this page as a menu event with the item's id; a Check item has changed
// state by then. The test types the keys once the page says it is ready.
run(async () => {
  const M = "plugin:menu|";
  const got = [];
  const waiters = [];
  const handler = window.__SHELL__.callback(event => {
    got.push(event.payload);
    for (const w of waiters.splice(0)) w();
  });
  await call("listen", "plugin:event|listen", {event: "orv://menu-event", handler});
  const save = (await call("new save", M + "new",
      {kind: "MenuItem", options: {id: "save", text: "Save", accelerator: "CmdOrCtrl+S"}}))[0];
  const wrap = (await call("new wrap", M + "new",
      {kind: "Check", options: {id: "wrap", text: "Wrap", accelerator: "Ctrl+Shift+W"}}))[0];
  const off = (await call("new off", M + "new",
      {kind: "MenuItem", options: {id: "off", text: "Off", enabled: false, accelerator: "Ctrl+O"}}))[0];
  const file = (await call("new file", M + "new", {kind: "Submenu", options: {text: "File", items: [save, wrap, off]}}))[0];
  const bar = (await call("new bar", M + "new", {kind: "Menu", options: {items: [file]}}))[0];
  await call("set_as_window_menu", M + "set_as_window_menu", {rid: bar});
  await fetch("/ready", {method: "POST", body: "{}"});
  const deadline = Date.now() + 30000;
  while (got.length < 2 && Date.now() < deadline) {
    await Promise.race([new Promise(r => waiters.push(r)), new Promise(r => setTimeout(r, 500))]);
  }
  note("events", got.splice(0));
  await call("wrap checked", M + "is_checked", {rid: wrap, kind: "Check"});

  // A pop-up takes the keyboard: the test picks its first item.
  const pick = (await call("new pick", M + "new", {kind: "MenuItem", options: {id: "pick", text: "Pick"}}))[0];
  const context = (await call("new context", M + "new", {kind: "Menu", options: {items: [pick]}}))[0];
  await call("popup", M + "popup", {rid: context, at: {x: 40, y: 60}});
  await fetch("/ready-popup", {method: "POST", body: "{}"});
  const until = Date.now() + 30000;
  while (got.length < 1 && Date.now() < until) {
    await Promise.race([new Promise(r => waiters.push(r)), new Promise(r => setTimeout(r, 500))]);
  }
  note("popup events", got.splice(0));

  // A predefined item acts on the window and tells the page nothing.
  const maximize = (await call("new maximize", M + "new", {kind: "Predefined", options: {item: "Maximize"}}))[0];
  const windowMenu = (await call("new window menu", M + "new", {kind: "Menu", options: {items: [maximize]}}))[0];
  await call("popup window menu", M + "popup", {rid: windowMenu, at: {x: 40, y: 60}});
  await fetch("/ready-maximize", {method: "POST", body: "{}"});
  let maximized = false;
  for (const stop = Date.now() + 30000; !maximized && Date.now() < stop;) {
    await new Promise(r => setTimeout(r, 100));
    maximized = await window.__SHELL__.invoke("plugin:window|is_maximized", {});
  }
  note("maximized by the menu", maximized);
  // Any menu event would have come before the answer above.
  note("events after maximize", got);
});
