// Listen, emit and unlisten in one page. Deliveries come in emission order,
// so once a later emission to this page has arrived, an earlier one that
// should not arrive never will.
run(async () => {
  const E = "plugin:event|";
  const got = [];
  const waiters = [];
  const handler = window.__SHELL__.callback(event => {
    got.push(event);
    for (const w of waiters.splice(0)) w();
  });
  // A delivery that never comes would hang the page; after a generous
  // while it reports what it has instead, and the comparison fails.
  const until = async (predicate) => {
    const started = Date.now();
    while (!predicate()) {
      if (Date.now() - started > 20000) throw new Error("missing deliveries: " + JSON.stringify(got));
      await new Promise(r => { waiters.push(r); setTimeout(r, 500); });
    }
  };
  const self = {kind: "Webview", label: "main"};
  const id = await call("listen", E + "listen", {event: "shell-test:ping", target: self, handler});
  const anyId = await call("listen any", E + "listen", {event: "shell-test:ping", target: {kind: "Any"}, handler});
  await call("emit", E + "emit", {event: "shell-test:ping", payload: {n: 1, text: "a\"b<" + "/script>"}});
  // The shell sends an emission's deliveries before its answer, and the page
  // gets both in that order.
  note("delivered when emit answered", got.length);
  await until(() => got.length >= 2);
  await call("emit_to other", E + "emit_to", {target: {kind: "Window", label: "other"}, event: "shell-test:ping", payload: 2});
  await call("emit_to self", E + "emit_to", {target: {kind: "Window", label: "main"}, event: "shell-test:ping", payload: 3});
  await until(() => got.some(e => e.payload === 3));
  await call("unlisten", E + "unlisten", {event: "shell-test:ping", eventId: id});
  await call("unlisten again", E + "unlisten", {event: "shell-test:ping", eventId: id});
  await call("emit after unlisten", E + "emit", {event: "shell-test:ping", payload: 4});
  await until(() => got.some(e => e.payload === 4));
  note("deliveries", got.map(e => [e.id === id ? "self" : e.id === anyId ? "any" : e.id, e.event, e.payload]));
  await call("bad name", E + "emit", {event: "no spaces"});
  await call("bad target", E + "emit_to", {target: {kind: "Tray"}, event: "x"});
  await call("missing handler", E + "listen", {event: "x"});
  // The next document must not inherit this one's listener.
  sessionStorage.setItem("anyId", String(anyId));
});
