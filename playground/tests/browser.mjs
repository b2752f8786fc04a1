// A headless Chromium driven over the DevTools protocol on a pipe: open a
// page, evaluate in it, press keys, click, read its console.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export async function launch(chromium, { width = 1280, height = 1000 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "ga_ik_browser_"));
  // Quiet, with no network of its own; as root it cannot start sandboxed.
  const flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--hide-scrollbars", "--remote-debugging-pipe", "--user-data-dir=" + profile,
    "--window-size=" + width + "," + height, "about:blank"];
  if (process.getuid?.() === 0) flags.unshift("--no-sandbox");
  const child = spawn(chromium, flags, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  child.stderr.resume();
  const toBrowser = child.stdio[3], fromBrowser = child.stdio[4];
  let nextId = 0, pending = new Map(), listeners = [], buffered = "";
  fromBrowser.on("data", (chunk) => {
    buffered += chunk.toString("utf8");
    let end;
    while ((end = buffered.indexOf("\0")) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(JSON.stringify(message.error)));
        else resolve(message.result);
      } else {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = ++nextId;
    pending.set(id, { resolve, reject });
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  });
  const { targetInfos } = await send("Target.getTargets");
  const pageTarget = targetInfos.find((t) => t.type === "page");
  const { sessionId } = await send("Target.attachToTarget", { targetId: pageTarget.targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  const problems = [];  // console errors and warnings, exceptions, of pages and workers
  listeners.push((m) => {
    if (m.method === "Runtime.exceptionThrown")
      problems.push("exception: " + m.params.exceptionDetails.exception?.description);
    if (m.method === "Runtime.consoleAPICalled" && ["error", "warning", "assert"].includes(m.params.type))
      problems.push("console." + m.params.type + ": " + m.params.args.map((a) => a.value ?? a.description).join(" "));
    if (m.method === "Log.entryAdded" && ["error", "warning"].includes(m.params.entry.level))
      problems.push("log: " + m.params.entry.text);
    if (m.method === "Target.attachedToTarget") {
      // Workers: their console too, and let them run.
      const worker = m.params.sessionId;
      send("Runtime.enable", {}, worker).catch(() => {});
      send("Runtime.runIfWaitingForDebugger", {}, worker).catch(() => {});
    }
  });
  await page("Runtime.enable");
  await page("Log.enable");
  await page("Page.enable");
  await page("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
  await page("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false });

  // An expression's value, awaited: one that takes longer than five
  // minutes fails instead of hanging the test.
  const evaluate = async (expression) => {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("no answer in 300 s to " + expression.slice(0, 200))), 300000);
    });
    const { result, exceptionDetails } = await Promise.race([late, page("Runtime.evaluate",
      { expression, awaitPromise: true, returnByValue: true })]).finally(() => clearTimeout(timer));
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    return result.value;
  };
  const waitFor = async (expression, seconds = 60) => {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const value = await evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error("timed out waiting for " + expression);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const key = async (keyName, code, keyCode, text) => {
    const base = { key: keyName, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await page("Input.dispatchKeyEvent", { type: "keyDown", ...base, ...(text ? { text } : {}) });
    await page("Input.dispatchKeyEvent", { type: "keyUp", ...base });
  };
  // As a mouse clicks: moved there first, so that the element under it,
  // not the one pressed before, takes the press.
  const click = async (x, y) => {
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"])
      await page("Input.dispatchMouseEvent", { type, x, y, button: "left", buttons: type === "mousePressed" ? 1 : 0, clickCount: 1 });
  };
  const open = async (url) => {
    await page("Page.navigate", { url });
    await waitFor("document.readyState === 'complete'");
  };
  const screenshot = async () => Buffer.from((await page("Page.captureScreenshot", { format: "png" })).data, "base64");
  const close = async () => {
    try { await send("Browser.close"); } catch { /* gone already */ }
    await new Promise((r) => { if (child.exitCode !== null) r(); else child.on("exit", r); setTimeout(r, 3000); });
    child.kill("SIGKILL");
    rmSync(profile, { recursive: true, force: true });
  };
  return { page, evaluate, waitFor, key, click, open, screenshot, close, problems };
}
