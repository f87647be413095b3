// Shared by the group pages: call commands, keep every outcome by name, and
// report them to the fixture server.
const results = {};
function text(e) {
  if (typeof e === "string") return e;
  if (e && typeof e.message === "string") return e.message;
  return JSON.stringify(e);
}
async function waitForBridge() {
  for (let i = 0; i < 600 && !(window.__SHELL__ && window.__SHELL__.invoke); i++) {
    await new Promise(r => setTimeout(r, 50));
  }
  return window.__SHELL__;
}
async function call(name, key, args) {
  try {
    const value = await window.__SHELL__.invoke(key, args);
    results[name] = {ok: true, value};
    return value;
  } catch (e) {
    results[name] = {ok: false, value: text(e)};
    return undefined;
  }
}
function note(name, value) { results[name] = {ok: true, value}; }
async function report() {
  await fetch(FIXTURE.report, {method: "POST", body: JSON.stringify({page: location.href, results})});
}
async function run(main) {
  if (!await waitForBridge()) {
    note("(bridge)", "no bridge on this page");
  } else {
    try { await main(); } catch (e) { note("(page error)", text(e)); }
  }
  await report();
  if (FIXTURE.next) location.assign(FIXTURE.next);
}
