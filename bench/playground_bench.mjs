// Generations a second of the playground's core in headless Chromium, next
// to the native lab on the same runs:
//   node bench/playground_bench.mjs --chromium /usr/bin/chromium
//        --page build/playground/ga_ik_playground.html --lab build/lab/ga_ik_lab
//        [--count 200] [--repeats 5]
// What is compared: the lab's native build, whose rand is the C library's
// (which takes a lock a call), against the page's core, whose rand is
// written from the same algorithm without one. Both time each run alone
// with the same code (the per-run CSV's seconds, the search's wall time),
// on seeds 1 to count, in rounds that alternate native and browser so
// that a change in the machine's load falls on both; the native rounds'
// CPU seconds are given too. Medians and their spread are printed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launch } from "../playground/tests/browser.mjs";

const options = { count: "200", repeats: "5" };
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
const count = Number(options.count), repeats = Number(options.repeats);

// Generations and rand draws a second over a per-run CSV.
function rates(csv) {
  const rows = csv.trimEnd().split("\n").map((line) => line.split(","));
  const head = rows.shift();
  const sum = (name) => rows.reduce((total, row) => total + Number(row[head.indexOf(name)]), 0);
  const seconds = sum("seconds");
  return { generations: sum("generations"), seconds, perSecond: sum("generations") / seconds,
           drawsPerSecond: sum("draws") / seconds };
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const native = [], browser = [], nativeCpu = [];
const scratch = mkdtempSync(join(tmpdir(), "ga_ik_bench_"));
const b = await launch(options.chromium);
try {
  await b.open("file://" + resolve(options.page));
  await b.waitFor("document.body.dataset.ready === 'yes' && typeof run !== 'undefined' && run !== null");
  for (let r = 0; r < repeats; ++r) {
    // A native round: the lab's process, its CPU seconds from the shell.
    const csv = join(scratch, "runs.csv");
    const cpu = execFileSync("bash", ["-c", `TIMEFORMAT='%U %S'; { time "$0" runs --count ${count} ` +
                             `--jobs 1 --csv "$1" >/dev/null 2>&1; } 2>&1`, options.lab, csv],
                             { encoding: "utf8" }).trim().split(/\s+/).map(Number);
    nativeCpu.push(cpu[0] + cpu[1]);
    native.push(rates(readFileSync(csv, "utf8")));
    // A browser round: the same study in a worker of the page's own.
    const page = await b.evaluate(`new Promise((resolve) => {
      const worker = startWorker((m) => {
        if (m.kind !== "studied") return;
        worker.terminate();
        resolve(m.csv);
      });
      worker.postMessage({ kind: "study", words: ["runs", "--count", "${count}"] });
    })`);
    browser.push(rates(page));
  }
} finally {
  await b.close();
  rmSync(scratch, { recursive: true, force: true });
}
const spread = (values) => `${Math.round(Math.min(...values)).toLocaleString("en")} to ` +
  `${Math.round(Math.max(...values)).toLocaleString("en")}`;
const line = (label, all) => {
  const perSecond = median(all.map((x) => x.perSecond)), draws = median(all.map((x) => x.drawsPerSecond));
  console.log(`${label.padEnd(24)} ${Math.round(perSecond).toLocaleString("en").padStart(12)} generations/s` +
              ` (${spread(all.map((x) => x.perSecond))})  ${(draws / 1e6).toFixed(1).padStart(6)} M rand draws/s`);
  return perSecond;
};
console.log(`seeds 1 to ${count} (${native[0].generations.toLocaleString("en")} generations), ` +
            `median (spread) of ${repeats} alternating rounds, each run timed alone`);
const n = line("native ga_ik_lab", native);
const w = line("headless Chromium (wasm)", browser);
console.log(`native / browser: ${(n / w).toFixed(2)}; the native rounds took ` +
            `${median(nativeCpu).toFixed(2)} s of CPU (median), ${Math.min(...nativeCpu).toFixed(2)} to ` +
            `${Math.max(...nativeCpu).toFixed(2)}`);
