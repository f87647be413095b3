// The drag region under real clicks. The page counts the presses it sees
// after the region's script has seen them, so its query comes after the
// script's calls.
run(async () => {
  document.body.style.margin = "0";
  const region = document.createElement("div");
  region.setAttribute("data-orv-drag-region", "");
  region.style.cssText = "position:absolute;left:0;top:0;width:400px;height:60px;background:#ccc";
  const button = document.createElement("button");
  button.textContent = "control";
  button.style.cssText = "position:absolute;left:300px;top:10px;width:80px;height:40px";
  region.append(button);
  document.body.append(region);
  let presses = 0;
  const waiters = [];
  document.addEventListener("mousedown", () => {
    presses++;
    for (const w of waiters.splice(0)) w();
  });
  const seen = async (n) => {
    for (const stop = Date.now() + 30000; presses < n && Date.now() < stop;) {
      await Promise.race([new Promise(r => waiters.push(r)), new Promise(r => setTimeout(r, 500))]);
    }
  };
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  await fetch("/ready", {method: "POST", body: "{}"});
  await seen(2);   // a double click on the region
  await call("after double click", "plugin:window|is_maximized", {});
  await seen(5);   // a double click on the control, then a single click on the region
  await call("after control and single click", "plugin:window|is_maximized", {});
  await seen(7);   // a double click on the region again
  await call("after second double click", "plugin:window|is_maximized", {});
  note("presses", presses);
});
