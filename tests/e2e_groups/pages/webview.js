run(async () => {
  const V = "plugin:webview|";
  await call("get_all_webviews", V + "get_all_webviews", {});
  await call("webview_position", V + "webview_position", {});
  await call("webview_size", V + "webview_size", {});
  await call("size by label", V + "webview_size", {label: "main"});
  await call("size of unknown", V + "webview_size", {label: "nope"});
  await call("position bad label", V + "webview_position", {label: ["main"]});
  await call("internal_toggle_devtools", V + "internal_toggle_devtools", {});
});
