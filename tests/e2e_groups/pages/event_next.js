run(async () => {
  const anyId = Number(sessionStorage.getItem("anyId"));
  await call("old listener", "plugin:event|unlisten", {event: "shell-test:ping", eventId: anyId});
  sessionStorage.setItem("done", "1");
});
