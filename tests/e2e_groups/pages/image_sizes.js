// Arguments at the size limits: a PNG of several MB sent as base64 and as an
// array of numbers, the largest input the image group takes, and arguments of
// exactly the bridge's cap and one byte over it.
function checksum(bytes) {  // FNV-1a, 32 bits
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 0x01000193) >>> 0;
  return h;
}
run(async () => {
  const I = "plugin:image|";
  const b64 = FIXTURE.png_base64;
  const binary = atob(b64);
  const bytes = new Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  note("png bytes", bytes.length);
  note("array args bytes", JSON.stringify({bytes}).length);
  for (const [form, value] of [["base64", b64], ["array", bytes]]) {
    const rid = await call("from_bytes " + form, I + "from_bytes", {bytes: value});
    await call("size " + form, I + "size", {rid});
    const rgba = await window.__SHELL__.invoke(I + "rgba", {rid}).catch(text);
    note("rgba " + form, Array.isArray(rgba) ? [rgba.length, checksum(rgba)] : rgba);
    await call("close " + form, "plugin:resources|close", {rid});
  }
  // 64 MiB of zero bytes is not an image, but passes every size check.
  await call("largest input", I + "from_bytes", {bytes: "A".repeat(FIXTURE.image_limit_base64 - 4) + "AA=="});
  // The whole arguments' JSON text at the cap goes through the bridge; one
  // byte more is refused before it is parsed.
  const wrapper = JSON.stringify({bytes: ""}).length;
  await call("args at the cap", I + "from_bytes", {bytes: "A".repeat(FIXTURE.max_args_bytes - wrapper)});
  await call("args over the cap", I + "from_bytes", {bytes: "A".repeat(FIXTURE.max_args_bytes - wrapper + 1)});
  await call("after the refusal", "plugin:app|version", {});
});
