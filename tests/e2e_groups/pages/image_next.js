run(async () => {
  const rid = Number(sessionStorage.getItem("rid"));
  await call("old image", "plugin:image|size", {rid});
  sessionStorage.setItem("done", "1");
});
