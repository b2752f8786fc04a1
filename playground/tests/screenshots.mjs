// Remakes the README's pictures of the playground and of a replay page, in
// headless Chromium, served from a local address so that no path of this
// machine shows in them:
//   node playground/tests/screenshots.mjs --chromium /usr/bin/chromium
//        --build build --out docs
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync, copyFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch } from "./browser.mjs";

const options = { chromium: "chromium", build: "build", out: "docs", port: "8741" };
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];

const served = mkdtempSync(join(tmpdir(), "ga_ik_screenshots_"));
copyFileSync(join(options.build, "playground", "ga_ik_playground.html"), join(served, "ga_ik_playground.html"));
const replay = spawnSync(join(options.build, "lab", "ga_ik_lab"),
                         ["trace", "--seed", "2", "--html", join(served, "replay.html")]);
if (replay.status !== 0) throw new Error("the lab made no replay: " + replay.stderr);
const server = spawn("python3", ["-m", "http.server", options.port, "--bind", "127.0.0.1"],
                     { cwd: served, stdio: "ignore" });
await new Promise((r) => setTimeout(r, 800));
const address = (page) => `http://127.0.0.1:${options.port}/${page}`;

// The whole page at a width, down to its end.
async function shoot(b, width, file) {
  await b.page("Emulation.setDeviceMetricsOverride", { width, height: 900, deviceScaleFactor: 1, mobile: false });
  await b.evaluate("new Promise((r) => setTimeout(r, 400))");
  const height = await b.evaluate("document.documentElement.scrollHeight");
  const { data } = await b.page("Page.captureScreenshot",
    { format: "png", captureBeyondViewport: true, clip: { x: 0, y: 0, width, height, scale: 1 } });
  writeFileSync(join(options.out, file), Buffer.from(data, "base64"));
  console.log(`${file}: ${width} x ${height}`);
}

const b = await launch(options.chromium);
try {
  await b.open(address("ga_ik_playground.html#seed=2&g=300"));
  await b.waitFor("document.body.dataset.ready === 'yes'", 120);
  await b.evaluate("window.scrollTo(0, 0)");
  await shoot(b, 1280, "playground.png");
  await shoot(b, 400, "playground_narrow.png");
  await shoot(b, 320, "playground_320.png");
  // A study: a sweep of the mutation rate on 200 seeds.
  await b.page("Emulation.setDeviceMetricsOverride", { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  await b.evaluate(`(() => {
    const form = document.getElementById("study-form");
    form.elements.kind.value = "sweep";
    form.elements.kind.dispatchEvent(new Event("change"));
    form.elements.count.value = "200";
    form.elements.vary.value = "mutation";
    form.elements.values.value = "1/100,2/100,5/100";
    form.requestSubmit();
  })()`);
  await b.waitFor("!document.getElementById('study-table').hidden", 300);
  await b.evaluate("new Promise((r) => setTimeout(r, 500))");
  await shoot(b, 1280, "playground_study.png");
  await b.open(address("replay.html#g=300"));
  await b.waitFor("document.body.dataset.ready === 'yes'", 60);
  await shoot(b, 1280, "replay.png");
} finally {
  await b.close();
  server.kill();
  rmSync(served, { recursive: true, force: true });
}
