// The playground in headless Chromium, checked against the native lab:
//   node playground_test.mjs --test NAME --chromium PATH --page PAGE.html
//        --lab GA_IK_LAB --grid GRID_FITNESS
// Exit status 0 when every check holds, 1 otherwise, 77 (skipped) without a
// browser outside CI.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch } from "./browser.mjs";

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
if (!options.chromium) {
  if (process.env.CI) { console.error("CI must run the browser tests: no chromium"); process.exit(1); }
  console.error("no chromium found: install it (Debian: apt-get install chromium) and configure again");
  process.exit(77);
}
const scratch = mkdtempSync(join(tmpdir(), "ga_ik_playground_"));
const pageUrl = "file://" + options.page;
const failures = [];
const check = (holds, message) => { if (!holds) failures.push(message); };

// The lab itself: its standard output, or its message and status.
function lab(words) {
  const done = spawnSync(options.lab, words, { encoding: "utf8", maxBuffer: 1 << 30 });
  return { status: done.status, out: done.stdout, err: done.stderr };
}
const rowsOf = (csv) => csv.trimEnd().split("\n").map((line) => line.split(","));

// Three sets of settings as the address gives them and as the lab's options.
const SETTINGS = [
  { address: "", words: [] },
  { address: "target=6,-2&links=4,3&mutation=3/100&tail=2",
    words: ["--target", "6,-2", "--links", "4,3", "--mutation", "3/100", "--tail", "2"] },
  { address: "elitism=off&stop=0.1&restart=400&max-generations=3000",
    words: ["--no-elitism", "--stop", "0.1", "--restart", "400", "--max-generations", "3000"] },
];

// Starts a run whose best changes nearly every generation (no elitism, a
// stop no run reaches) for the given budget; the expression runs first.
const startLongRun = (b, generations, before = "") => b.evaluate(`(() => {
  ${before}
  document.querySelector('[name="elitism"]').checked = false;
  document.querySelector('[name="stop"]').value = "0.001";
  const budget = document.querySelector('[name="max-generations"]');
  budget.value = "${generations}";
  budget.dispatchEvent(new Event("change", { bubbles: true }));
})()`);

// Opens the playground at an address and waits for its first run.
async function openPlayground(b, address) {
  await b.open("about:blank");
  await b.open(pageUrl + (address ? "#" + address : ""));
  await b.waitFor("document.body.dataset.ready === 'yes' && typeof run !== 'undefined' && run !== null");
}
const text = (b, id) => b.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);

// Runs a study from the page's form and gives its CSV and table.
async function pageStudy(b, kind, count, vary = "", values = "") {
  await b.evaluate(`(() => {
    const form = document.getElementById("study-form");
    form.elements.kind.value = ${JSON.stringify(kind)};
    form.elements.count.value = "${count}";
    form.elements.vary.value = ${JSON.stringify(vary)} || form.elements.vary.value;
    form.elements.values.value = ${JSON.stringify(values)} || form.elements.values.value;
    document.getElementById("study-csv").hidden = true;
    form.requestSubmit();
  })()`);
  await b.waitFor("!document.getElementById('study-csv').hidden || " +
                  "document.getElementById('study-message').textContent !== ''", 300);
  const message = await text(b, "study-message");
  if (message) return { message };
  return {
    csv: await b.evaluate("fetch(document.getElementById('study-csv').href).then((r) => r.text())"),
    table: await text(b, "study-table"),
  };
}

// Plays seeds in a worker of the page's own and gives each run's result.
async function pagePlays(b, seeds, words) {
  return b.evaluate(`new Promise((resolve) => {
    const seeds = ${JSON.stringify(seeds)}, results = [];
    const worker = startWorker((m) => {
      if (m.kind !== "played") return;
      const layout = recordLayout(m.meta.population, m.meta.slots);
      const bytes = m.records, at = bytes.length - layout.size;  // the last step
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      let best = 0;
      for (let k = layout.indexBytes - 1; k >= 0; --k) best = best * 256 + bytes[at + layout.bestAt + k];
      const gene = (j) => {
        let value = 0;
        for (let k = 0; k < 10; ++k) {
          const bit = at * 8 + 10 * j + k;
          if ((bytes[bit >> 3] >> (bit & 7)) & 1) value |= 1 << k;
        }
        return value;
      };
      results.push({ seed: m.meta.seed, generations: m.meta.generations, solved: m.meta.solved,
                     evaluations: m.meta.evaluations, draws: m.meta.draws,
                     first: gene(2 * best), second: gene(2 * best + 1),
                     fitness: view.getFloat32(at + layout.floatsAt, true) });
      if (results.length === seeds.length) { worker.terminate(); resolve(results); }
    });
    for (const seed of seeds)
      worker.postMessage({ kind: "play", id: seed, words: ["trace", "--seed", String(seed)].concat(${JSON.stringify(words)}) });
  })`);
}

const tests = {
  // Seeds 1 to 200 under three sets of settings: the page's studies give the
  // lab's per-run CSV (but for the time taken) and the lab's table, and its
  // traced runs the lab's generations, draws, angles and fitness.
  async runs_equal_the_lab(b) {
    for (const settings of SETTINGS) {
      await openPlayground(b, settings.address);
      const page = await pageStudy(b, "compare", 200);
      check(!page.message, "study refused: " + page.message);
      if (page.message) continue;
      const csvFile = join(scratch, "native.csv");
      const native = lab(["compare", "--count", "200", "--seed", "1", "--jobs", "2", ...settings.words,
                          "--csv", csvFile]);
      check(native.status === 0, "the lab failed: " + native.err);
      const nativeRows = rowsOf(readFileSync(csvFile, "utf8")), pageRows = rowsOf(page.csv);
      const seconds = nativeRows[0].indexOf("seconds");
      check(seconds > 0, "no seconds column");
      check(pageRows.length === nativeRows.length && pageRows.length === 401,
            `${settings.address}: ${pageRows.length} rows in the page, ${nativeRows.length} in the lab`);
      let differing = 0;
      for (let r = 0; r < Math.min(pageRows.length, nativeRows.length); ++r) {
        const a = pageRows[r].filter((_, k) => k !== seconds).join(",");
        const n = nativeRows[r].filter((_, k) => k !== seconds).join(",");
        if (a !== n && differing++ < 3) failures.push(`${settings.address} row ${r}: page ${a}, lab ${n}`);
      }
      check(differing === 0, `${settings.address}: ${differing} rows differ`);
      // The table: the same numbers to the digit, the same statistics.
      const table = (t) => t.split("\n").filter((line) => !line.startsWith("time per run")).join("\n");
      check(table(page.table) === table(native.out),
            `${settings.address}: the tables differ:\n--- page\n${page.table}\n--- lab\n${native.out}`);

      const seeds = Array.from({ length: 200 }, (_, i) => i + 1);
      const played = await pagePlays(b, seeds, settings.words);
      const head = nativeRows[0];
      const column = (name) => head.indexOf(name);
      let playDiffering = 0;
      for (const run of played) {
        const row = nativeRows.find((r) => r[column("search")] === "ga" && Number(r[column("seed")]) === run.seed);
        const same = row && Number(row[column("generations")]) === run.generations &&
          Number(row[column("evaluations")]) === run.evaluations &&
          Number(row[column("draws")]) === run.draws &&
          (row[column("solved")] === "1") === run.solved &&
          Number(row[column("theta1")]) === run.first / 128 &&
          Number(row[column("theta2")]) === run.second / 128 &&
          Math.fround(Number(row[column("fitness")])) === run.fitness;
        if (!same && playDiffering++ < 3)
          failures.push(`${settings.address} seed ${run.seed}: page ${JSON.stringify(run)}, lab ${row}`);
      }
      check(played.length === 200 && playDiffering === 0,
            `${settings.address}: ${playDiffering} of ${played.length} played runs differ`);
    }
  },

  // A played run's rand draws are the ones its run took, as the lab's trace
  // counts them, not a figure made from its evaluations: a few seeds under
  // each set of settings, restarts and generation 0 among them.
  async played_runs_take_the_labs_draws(b) {
    await openPlayground(b, "");
    // Populations and wheels of other sizes too: a pair, 300 members on
    // 70,000 slots (records of wider fields).
    const sized = [{ words: ["--population", "2", "--max-generations", "400"] },
                   { words: ["--population", "300", "--slots", "70000", "--max-generations", "60"] }];
    for (const settings of [...SETTINGS, { words: ["--stop", "9"] }, ...sized]) {
      const seeds = [1, 2, 3, 1012];
      const played = await pagePlays(b, seeds, settings.words);
      for (const run of played) {
        const native = lab(["trace", "--seed", String(run.seed), ...settings.words]);
        const [, generations, evaluations, draws] =
          /: (\d+) generations.*\n(\d+) fitness evaluations, (\d+) rand draws/.exec(native.out);
        check(run.generations === Number(generations) && run.evaluations === Number(evaluations) &&
              run.draws === Number(draws),
              `seed ${run.seed} ${settings.words.join(" ")}: the page has ${run.generations} generations, ` +
              `${run.evaluations} evaluations and ${run.draws} draws, the lab ${generations}, ` +
              `${evaluations} and ${draws}`);
        check(run.draws !== run.evaluations, `seed ${run.seed}: draws equal to evaluations`);
      }
    }
  },

  // A long run whose best changes nearly every generation (no elitism, an
  // unreachable stop, 200,000 generations) is drawn without a main-thread
  // task over 100 ms once the core has run it.
  async long_runs_draw_without_freezing(b) {
    await openPlayground(b, "");
    await startLongRun(b, 2000000, `
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
      }).observe({ type: "longtask" });`);
    await b.waitFor("run && run.last === 2000000", 300);
    // The first frames after the run, a step to its end and back, a window
    // of another width, and the run pinned under itself and unpinned.
    await b.evaluate("new Promise((resolve) => setTimeout(resolve, 500))");
    await b.key("End", "End", 35);
    await b.key("Home", "Home", 36);
    await b.page("Emulation.setDeviceMetricsOverride", { width: 900, height: 900, deviceScaleFactor: 1, mobile: false });
    await b.evaluate("new Promise((resolve) => setTimeout(resolve, 300))");
    await b.evaluate("document.getElementById('pin').click()");
    await b.evaluate("document.getElementById('pin').click()");
    await b.evaluate("new Promise((resolve) => setTimeout(resolve, 300))");
    const tasks = await b.evaluate("window.longTasks");
    check(tasks.every((ms) => ms < 100), `main-thread tasks over 100 ms: ${JSON.stringify(tasks)}`);
  },

  // A change of setting ends the run under way at once: the new run is on
  // show long before the old one would have ended.
  async changes_end_the_run_under_way(b) {
    await openPlayground(b, "seed=2");
    await startLongRun(b, 2000000);
    await b.evaluate("new Promise((resolve) => setTimeout(resolve, 1000))");
    const changed = await b.evaluate(`(() => {
      const budget = document.querySelector('[name="max-generations"]');
      budget.value = "300";
      budget.dispatchEvent(new Event("change", { bubbles: true }));
      return performance.now();
    })()`);
    await b.waitFor("run && run.last === 300", 60);
    const waited = (await b.evaluate("performance.now()")) - changed;
    check(waited < 1500, `the new run came ${waited.toFixed(0)} ms after the change`);
  },

  // The saved trace, handed over in pieces, is the lab's trace CSV.
  async saved_trace_is_the_labs(b) {
    await openPlayground(b, "seed=5&tail=3");
    await b.waitFor("run && document.getElementById('play-status').textContent.startsWith('ran')", 60);
    await b.evaluate(`(() => {
      window.savedCsv = null;
      const link = document.getElementById("trace-link");
      link.click = () => fetch(link.href).then((r) => r.text()).then((t) => { window.savedCsv = t; });
      document.getElementById("save-trace").click();
    })()`);
    await b.waitFor("window.savedCsv !== null", 60);
    const page = await b.evaluate("window.savedCsv");
    const native = lab(["trace", "--seed", "5", "--tail", "3", "--csv", "-"]);
    check(native.status === 0, "the lab failed: " + native.err);
    check(page === native.out, `the saved trace differs from the lab's (${page.length} and ${native.out.length} bytes)`);
  },

  // A sweep in the page is the lab's sweep; a long study leaves the page
  // free to answer, shows its progress, and stops when asked.
  async studies_run_in_a_worker(b) {
    await openPlayground(b, "seed=2");
    const page = await pageStudy(b, "sweep", 100, "mutation", "1/100,2/100,4/100");
    check(!page.message, "sweep refused: " + page.message);
    const csvFile = join(scratch, "sweep.csv");
    const native = lab(["sweep", "--vary", "mutation=1/100,2/100,4/100", "--count", "100", "--csv", csvFile]);
    check(native.status === 0, "the lab failed: " + native.err);
    const withoutTimes = (t) => t.split("\n").filter((line) => !line.includes("time per run")).join("\n");
    check(withoutTimes(page.table ?? "") === withoutTimes(native.out),
          `the sweep tables differ:\n--- page\n${page.table}\n--- lab\n${native.out}`);
    const nativeRows = rowsOf(readFileSync(csvFile, "utf8")), pageRows = rowsOf(page.csv ?? "");
    const seconds = nativeRows[0].indexOf("seconds");
    const strip = (rows) => rows.map((r) => r.filter((_, k) => k !== seconds).join(",")).join("\n");
    check(pageRows.length === 301 && strip(pageRows) === strip(nativeRows), "the sweep CSVs differ");
    check(await b.evaluate("document.getElementById('study-figure').naturalWidth") > 0,
          "the sweep's picture is shown");
    // Choosing what to vary offers values it takes.
    await b.evaluate(`(() => {
      const vary = document.querySelector('#study-form select[name="vary"]');
      vary.value = "elitism";
      vary.dispatchEvent(new Event("change"));
    })()`);
    check(await b.evaluate("document.querySelector('#study-form [name=values]').value") === "on,off",
          "varying elitism offers " + await b.evaluate("document.querySelector('#study-form [name=values]').value"));
    // Populations and wheels of other sizes, stuck runs among them; the
    // varied setting's values stand in for its field, whatever it holds.
    await b.evaluate("document.querySelector('[name=population]').value = '30'");
    await b.evaluate("document.querySelector('[name=slots]').value = '500'");
    for (const [vary, values] of [["population", "2,4,20"], ["slots", "2,7,100"]]) {
      const sized = await pageStudy(b, "sweep", 40, vary, values);
      check(!sized.message, `sweep of ${vary} refused: ${sized.message}`);
      const made = lab(["sweep", "--vary", `${vary}=${values}`, "--count", "40",
                        vary === "population" ? "--slots" : "--population", vary === "population" ? "500" : "30"]);
      check(made.status === 0, "the lab failed: " + made.err);
      check(withoutTimes(sized.table ?? "") === withoutTimes(made.out),
            `the ${vary} tables differ:\n--- page\n${sized.table}\n--- lab\n${made.out}`);
    }
    await b.evaluate("document.querySelector('[name=population]').value = '10'");
    await b.evaluate("document.querySelector('[name=slots]').value = '100'");

    await b.evaluate(`(() => {
      const form = document.getElementById("study-form");
      form.elements.kind.value = "compare";
      form.elements.count.value = "10000";
      form.requestSubmit();
    })()`);
    await b.waitFor("document.getElementById('study-progress').value > 0");
    const before = Number(await text(b, "generation"));
    await b.key("ArrowRight", "ArrowRight", 39);
    const progress = await b.evaluate("document.getElementById('study-progress').value");
    check(Number(await text(b, "generation")) === before + 1 && progress < 1,
          `while the study runs (${progress} done) a key steps the run on`);
    check(/of 20000 runs/.test(await text(b, "study-status")), "the progress: " + await text(b, "study-status"));
    await b.evaluate("document.getElementById('study-stop').click()");
    check((await text(b, "study-status")).startsWith("stopped"), "the study stops when asked");
    check(await b.evaluate("document.getElementById('study-table').hidden"),
          "a stopped study shows no table of the one before it");
    // A study whose runs are long says so from its first moment.
    await b.evaluate(`(() => {
      const form = document.getElementById("study-form");
      form.elements.kind.value = "runs";
      form.elements.count.value = "3";
      document.querySelector('[name="stop"]').value = "0.0048";
      form.requestSubmit();
    })()`);
    await b.waitFor("document.getElementById('study-status').textContent.includes('of 3 runs')");
    check(/^(0 of 3 runs: the first is under way|[123] of 3 runs|done)/.test(await text(b, "study-status")),
          "a long study's progress: " + await text(b, "study-status"));
    await b.evaluate("document.getElementById('study-stop').click()");
  },

  // Two traced runs, every generation: the page's trace CSV is the lab's.
  async traces_equal_the_lab(b) {
    for (const [seed, settings] of [[1012, SETTINGS[0]], [2, SETTINGS[2]]]) {
      await openPlayground(b, "seed=" + seed + (settings.address ? "&" + settings.address : ""));
      const csv = await b.evaluate(`new Promise((resolve) => {
        const link = document.getElementById("trace-link");
        link.click = () => fetch(link.href).then((r) => r.text()).then(resolve);
        document.getElementById("save-trace").click();
      })`);
      const file = join(scratch, "trace.csv");
      const native = lab(["trace", "--seed", String(seed), ...settings.words, "--csv", file]);
      check(native.status === 0, "the lab failed: " + native.err);
      const expected = readFileSync(file, "utf8");
      const lines = csv.split("\n"), nativeLines = expected.split("\n");
      const first = lines.findIndex((line, i) => line !== nativeLines[i]);
      check(csv === expected, `seed ${seed}: the traces differ from line ${first}: ` +
            `page ${lines[first]}, lab ${nativeLines[first]} (${lines.length} and ${nativeLines.length} lines)`);
      check(nativeLines.length > 100, `seed ${seed}: a trace of ${nativeLines.length} lines`);
    }
  },

  // The fitness of all 648,025 pairs of valid genes, scored and from
  // reach_error, is the native build's bit for bit, and so are the cosine
  // and sine of every angle on the gene grid.
  async fitness_equals_native_on_every_pair(b) {
    await openPlayground(b, "");
    const fromPage = (kind) => b.evaluate(`new Promise((resolve) => {
      const worker = startWorker((m) => {
        if (m.kind !== "${kind}") return;
        let chars = "";
        for (let i = 0; i < m.values.length; i += 0x8000)
          chars += String.fromCharCode.apply(null, m.values.subarray(i, i + 0x8000));
        worker.terminate();
        resolve(btoa(chars));
      });
      worker.postMessage({ kind: "${kind}" });
    })`);
    const page = new Uint32Array(new Uint8Array(Buffer.from(await fromPage("grid"), "base64")).buffer);
    const nativeBytes = execFileSync(options.grid, { maxBuffer: 1 << 26 });
    const native = new Uint32Array(new Uint8Array(nativeBytes).buffer);
    check(native.length === 648025, `${native.length} native pairs`);
    check(page.length === 2 * native.length, `${page.length / 2} pairs in the page`);
    let scored = 0, direct = 0;
    for (let k = 0; k < native.length; ++k) {
      if (page[2 * k] !== native[k]) ++scored;
      if (page[2 * k + 1] !== native[k]) ++direct;
    }
    check(scored === 0 && direct === 0,
          `pairs that differ from the native reach error: ${scored} scored, ${direct} from reach_error`);
    const turns = new BigUint64Array(new Uint8Array(Buffer.from(await fromPage("turns"), "base64")).buffer);
    const nativeTurns = new BigUint64Array(new Uint8Array(execFileSync(options.grid, ["--turns"])).buffer);
    check(nativeTurns.length === 2 * 2047 && turns.length === nativeTurns.length,
          `${turns.length} and ${nativeTurns.length} turns`);
    const differing = turns.filter((bits, k) => bits !== nativeTurns[k]).length;
    check(differing === 0, `${differing} of the grid's cosines and sines differ from the native ones`);
  },

  // A setting the lab refuses gets the lab's message, word for word; one it
  // takes runs as the lab runs it.
  async settings_get_the_labs_messages(b) {
    const cases = [
      ["tail", "11"], ["tail", "-1"], ["mutation", "3/2"], ["mutation", "1/0"], ["mutation", "2"],
      ["stop", "0"], ["stop", "abc"], ["stop", "1e400"], ["stop", "-1"], ["stop", "+0.05"],
      ["stop", "0x1p-4"], ["stop", "inf"], ["stop", "0.001"], ["stop", "1e-400"],
      // A subnormal stop reads as the lab reads it (and asks for a budget).
      ["stop", "2e-308"],
      ["target", "20,0"], ["target", "2"], ["target", "9.05,0"], ["target", "2,3,4"],
      ["links", "0,4"], ["links", "5"], ["max-generations", "0"], ["max-generations", "2.5"],
      ["restart", "0"], ["seed", "-1"], ["seed", "4294967296"], ["seed", "x"],
      // taken
      ["stop", ".05"], ["stop", "5e-2"], ["stop", "0.050"], ["stop", "5E-2"], ["target", "-2.5,3.25"],
      ["mutation", "0/1"], ["max-generations", "20"],
      // rand's seed read as a signed 32-bit number, at its extremes
      ["seed", "0"], ["seed", "2147483647"], ["seed", "2147483648"], ["seed", "4294967295"],
    ];
    for (const [name, value] of cases) {
      const words = name === "elitism" ? [] : ["--" + name, value];
      const native = lab(["trace", ...(name === "seed" ? ["--seed", value] : words)]);
      await b.open("about:blank");
      await b.open(pageUrl + "#" + encodeURIComponent(name) + "=" + encodeURIComponent(value));
      await b.waitFor("document.body.dataset.ready === 'yes' && typeof run !== 'undefined' && run !== null");
      const message = await text(b, "settings-message");
      if (native.status === 0) {
        // The run's length and its rand draws, as the lab's trace says them.
        const [, generations, evaluations, draws] =
          /: (\d+) generations.*\n(\d+) fitness evaluations, (\d+) rand draws/.exec(native.out);
        const shown = await b.evaluate("[run.meta.generations, run.meta.evaluations, run.meta.draws].join(' ')");
        check(message === "" && shown === [generations, evaluations, draws].join(" "),
              `${name}=${value}: the lab runs ${generations} generations (${draws} draws), ` +
              `the page says "${message}" and shows ${shown}`);
      } else {
        check(message === native.err.trimEnd(), `${name}=${value}: page "${message}", lab "${native.err.trimEnd()}"`);
        check(await b.evaluate(`document.querySelector('[name="${name}"]').value`) === value,
              `${name}=${value}: the field no longer holds what was given`);
      }
    }
    // A flag is on or off; a NUL character is in no command line. Both are
    // refused in the lab's words, and the run goes on without them. The
    // flag's refusal is said whatever else the address holds.
    await openPlayground(b, "a&b&c&d&elitism=maybe");
    check((await text(b, "notice")).includes("--elitism needs on or off, not 'maybe'") &&
          await b.evaluate("document.querySelector('[name=elitism]').checked"),
          "elitism=maybe: " + await text(b, "notice"));
    await openPlayground(b, "seed=%00");
    check((await text(b, "settings-message")).includes("not '\\x00'"),
          "seed=%00: " + await text(b, "settings-message"));
    // The page holds at most as many generations as a replay.
    await openPlayground(b, "max-generations=3000000");
    check((await text(b, "settings-message")).includes("at most 2000000 generations"),
          "a run longer than a page holds is refused");
  },

  // The keys, the buttons, the slider and the curves, and clicks on the arms.
  // Each canvas says in words what it shows, and a line says the generation
  // and the best once stepping stops.
  async canvases_are_described(b) {
    await openPlayground(b, "seed=2");
    await b.key("ArrowRight", "ArrowRight", 39);
    const said = await b.evaluate(`(() => ({
      arms: document.getElementById("arms").getAttribute("aria-label"),
      inset: document.getElementById("inset").getAttribute("aria-label"),
      wheel: document.getElementById("wheel").getAttribute("aria-label"),
      curves: document.getElementById("curves").getAttribute("aria-label"),
      live: document.getElementById("described").textContent,
      fitness: document.getElementById("fitness").textContent,
      best: document.getElementById("best").textContent,
    }))()`);
    check(said.live === `generation 1 of 12685: best member ${said.best}, fitness ${said.fitness}`,
          "the live line says " + JSON.stringify(said.live));
    check(said.arms.includes("generation 1 of 12685") && said.arms.includes(said.fitness),
          "the arms say " + JSON.stringify(said.arms));
    check(/^tips near the target: \d+ of 10 inside/.test(said.inset), "the inset says " + said.inset);
    check(said.wheel.startsWith("the wheel's slots: member 0: ") && said.wheel.includes("left over"),
          "the wheel says " + said.wheel);
    check(said.curves.includes("over 12685 generations"), "the curves say " + said.curves);
  },

  // Every field starts at the lab's own default, as its --help says it:
  // none empty, none of another setting's.
  async fields_start_at_the_labs_defaults(b) {
    await openPlayground(b, "");
    const help = lab(["help", "runs"]).out;
    const words = help.replace(/\s+/g, " ");
    const expected = {};
    for (const [, name, value] of words.matchAll(/--([a-z-]+) [A-Z][^ ]* (?:(?! --[a-z]).)*?default ([^ ;]+?)[;,]?(?= |$)/g))
      expected[name] = value;
    for (const [, name] of words.matchAll(/--no-([a-z-]+) [^-]*\(default: it is\)/g)) expected[name] = "on";
    const fields = JSON.parse(await b.evaluate(`JSON.stringify([...document.querySelectorAll(
      "#play-settings input[name]")].map((i) => [i.name, i.type === "checkbox" ? (i.checked ? "on" : "off") : i.value]))`));
    check(fields.length >= 12, `${fields.length} fields`);
    for (const [name, value] of fields)
      check(value === expected[name], `the ${name} field starts at ${JSON.stringify(value)}, the lab's default is ${expected[name]}`);
  },

  // Every control at least 24 px tall (a checkbox by its label), and every
  // member's colour at least 3:1 against white, as graphics need.
  async controls_and_arms_can_be_hit_and_seen(b) {
    await openPlayground(b, "");
    await b.evaluate("document.getElementById('study-form').hidden = false");
    const small = JSON.parse(await b.evaluate(`JSON.stringify([...document.querySelectorAll(
      "button, select, input")].filter((e) => e.getClientRects().length > 0 && e.type !== "hidden")
      .map((e) => [e.id || e.name || e.textContent, e.type,
                   (e.type === "checkbox" ? e.closest("label") || e : e).getBoundingClientRect().height])
      .filter(([, , height]) => height < 24))`));
    check(small.length === 0, `controls under 24 px tall: ${JSON.stringify(small)}`);
    const faint = JSON.parse(await b.evaluate(`JSON.stringify(COLORS.filter((hex) => {
      const l = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
        .map((c) => c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 1.05 / (0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2] + 0.05) < 3; }))`));
    check(faint.length === 0, `member colours under 3:1 against white: ${faint}`);
  },

  // Each lesson's link runs the settings it names, as the lab runs them, and
  // the study lesson runs compare on 1,000 seeds at ga_ik's settings.
  async lessons_run_what_they_say(b) {
    await openPlayground(b, "seed=7&tail=3");
    const links = JSON.parse(await b.evaluate(`JSON.stringify([...document.querySelectorAll(
      "#lessons button[data-address]")].map((a) => "#" + a.dataset.address))`));
    check(links.length === 5, `${links.length} lesson links`);
    for (const href of links) {
      await b.evaluate(`document.querySelector('#lessons button[data-address="${href.slice(1)}"]').click()`);
      const words = ["trace"];
      for (const part of href.slice(1).split("&")) {
        const [name, value] = part.split("=").map(decodeURIComponent);
        if (name === "elitism") words.push("--no-elitism");
        else words.push("--" + name, value);
      }
      const native = lab(words).out.match(/^seed \d+: (\d+) generations/);
      await b.waitFor(`run && location.hash.startsWith(${JSON.stringify(href + "&g=")}) &&
        run.generation[run.last] === ${native ? Number(native[1]) : -1}`, 120).catch(() => {});
      const shown = await b.evaluate("run ? run.generation[run.last] : -1");
      check(native && shown === Number(native[1]),
            `${href}: the page ran ${shown} generations, ga_ik_lab ${words.join(" ")} ${native && native[1]}`);
    }
    await b.evaluate("document.getElementById('lesson-compare').click()");
    await b.waitFor("!document.getElementById('study-table').hidden", 300).catch(() => {});
    const table = await text(b, "study-table");
    const native = lab(["compare", "--count", "1000"]).out;
    check(table.split("\n")[0] === native.split("\n")[0] && await text(b, "study-command") ===
          "ga_ik_lab compare --count 1000 --seed 1",
          `the study lesson: ${await text(b, "study-command")}: ${table.split("\n")[0]}`);
  },

  // A run pinned stays drawn, grey, under the next, on an axis long enough
  // for both, while the slider and the numbers stay the new run's; unpinned,
  // it is gone.
  async pinned_run_stays_under_the_next(b) {
    await openPlayground(b, "seed=2");
    const longer = await b.evaluate("run.last");
    await b.evaluate("document.getElementById('pin').click()");
    check(await text(b, "pin") === "unpin this run", "pinning: " + await text(b, "pin"));
    await b.evaluate(`(() => { const f = document.querySelector('[name="seed"]'); f.value = "7";
      f.dispatchEvent(new Event("change", { bubbles: true })); })()`);
    await b.waitFor("run.meta.seed === 7", 120);
    // Grey pixels of the pinned run's best right of the new run's end.
    const greyPast = `(() => {
      const c = document.getElementById("curves"), x0 = Math.ceil(cx(run.last) + 3);
      const ratio = c.width / c.getBoundingClientRect().width;
      const copy = document.createElement("canvas");
      copy.width = c.width;
      copy.height = c.height;
      const x = copy.getContext("2d", { willReadFrequently: true });
      x.drawImage(c, 0, 0);
      const data = x.getImageData(Math.ceil(x0 * ratio), 0,
        Math.max(1, c.width - Math.ceil(x0 * ratio)), c.height).data;
      let grey = 0;
      for (let i = 0; i < data.length; i += 4)
        grey += data[i] === 0x5f && data[i + 1] === 0x5f && data[i + 2] === 0x5f ? 1 : 0;
      return grey;
    })()`;
    const state = JSON.parse(await b.evaluate(`JSON.stringify({ last: run.last, axis: run.axisLast,
      grey: ${greyPast}, note: document.getElementById("pinned-note").textContent,
      button: document.getElementById("pin").textContent })`));
    check(state.last < longer && state.axis === longer,
          `the axis ends at ${state.axis}, the runs at ${state.last} and ${longer}`);
    check(state.grey > 20, `${state.grey} grey pixels past the new run's end`);
    check(state.note.includes("seed 2: " + longer + " generations") && state.button === "unpin",
          "pinned note: " + state.note + " / " + state.button);
    await b.evaluate("document.activeElement.blur()");
    await b.key("End", "End", 35);
    check(await b.evaluate("shown") === state.last, "End goes to " + await b.evaluate("shown"));
    await b.evaluate("document.getElementById('pin').click()");
    const after = JSON.parse(await b.evaluate(`JSON.stringify({ axis: run.axisLast, last: run.last,
      grey: ${greyPast} })`));
    check(after.axis === after.last && after.grey === 0, "unpinned: " + JSON.stringify(after));
  },

  // Every setting in a student's words, in the list and in the line its
  // field's focus shows, with the lab's rule after them; the ideas beside
  // the panels; the study table's words once a table is shown.
  async ideas_and_settings_in_plain_words(b) {
    await openPlayground(b, "");
    // Focus events as in a window that has the focus.
    await b.page("Emulation.setFocusEmulationEnabled", { enabled: true });
    const page = JSON.parse(await b.evaluate(`JSON.stringify({
      rules: SETTING_RULES.map((r) => [r.name, r.plain]),
      terms: [...document.querySelectorAll("#plain-settings dt")].map((t) => t.textContent),
      ideas: [...document.querySelectorAll("#ideas dt")].map((t) => t.textContent) })`));
    check(page.terms.join() === ["seed", ...page.rules.map(([name]) => name)].join(),
          "the plain list: " + page.terms.join());
    for (const [name, plain] of page.rules) {
      check(plain.length > 20 && !/rand\(|%/.test(plain), `${name}'s plain words: "${plain}"`);
      const shown = await b.evaluate(`(() => {
        document.querySelector('[name="${name}"]').focus();
        return document.getElementById("setting-help").textContent; })()`);
      check(shown.startsWith(name + ": " + plain + ". The lab: --"), `${name} focused: ${shown}`);
    }
    for (const idea of ["fitness", "a generation", "the wheel and its slots", "crossover", "mutation",
                        "elitism", "a seed"])
      check(page.ideas.includes(idea), "no idea " + idea + " in " + page.ideas.join());
    check(await b.evaluate("document.getElementById('study-words').hidden"), "table words before a table");
    await pageStudy(b, "runs", 20);
    check(!await b.evaluate("document.getElementById('study-words').hidden"), "no table words by the table");
  },

  // The next generation worked through in the page is the native lab's, byte
  // for byte (the slots, owners, tails, flips, elite and fitness values the
  // run drew, which the core proves against the run's next population), on
  // settings of a lesson, with a fresh start among them; the page says what
  // each shows, and that the last generation has none after it.
  async worked_generation_is_the_runs(b) {
    const cases = [
      { address: "seed=2", words: ["--seed", "2"], steps: [0, 1, 40] },
      { address: "seed=40001&population=16&slots=40&elitism=off&mutation=1%2F100&crossover=1%2F2",
        words: ["--seed", "40001", "--population", "16", "--slots", "40", "--no-elitism",
                "--mutation", "1/100", "--crossover", "1/2"], steps: [0, 3, 17] },
      { address: "seed=5&restart=4&stop=0.001&max-generations=40",
        words: ["--seed", "5", "--restart", "4", "--stop", "0.001", "--max-generations", "40"],
        steps: [2, 4] },
    ];
    let fresh = 0, copied = 0;
    for (const c of cases) {
      await openPlayground(b, c.address);
      for (const step of [...c.steps, "last"]) {
        const at = step === "last" ? await b.evaluate("run.last") : step;
        await b.evaluate(`workedAnswer = null; show(${at}); workShown()`);
        if (step === "last") {
          check((await text(b, "worked-text")).startsWith("The run ends at this generation"),
                c.address + ": the last generation worked: " + await text(b, "worked-text"));
          continue;
        }
        await b.waitFor(`workedAnswer !== null && workedStep === ${at}`, 120);
        const page = await b.evaluate("workedAnswer");
        const native = spawnSync(options.worked, [String(at), "trace", ...c.words], { encoding: "utf8" });
        check(native.status === 0 && page === native.stdout,
              `${c.address} step ${at}: the page's ${page.slice(0, 120)} against ${native.stdout.slice(0, 120)} ${native.stderr}`);
        const shownText = await text(b, "worked-text");
        const worked = JSON.parse(page);
        if (worked.fresh) {
          ++fresh;
          check(shownText.includes("A restart"), "a fresh start shown as " + shownText.slice(0, 200));
        } else {
          check(shownText.includes("mating " + (worked.matings.length - 1)) &&
                shownText.includes(worked.draws.toLocaleString("en") + " draws"),
                `${c.address} step ${at}: ${shownText.slice(0, 200)}`);
          const uncrossed = worked.matings.filter((m) => !m.crossed).length;
          check(shownText.split("the children are copies of their parents").length - 1 === uncrossed,
                `${c.address} step ${at}: ${uncrossed} matings not crossed, said as ${shownText.slice(0, 300)}`);
          copied += uncrossed;
        }
      }
    }
    check(fresh === 1 && copied > 0, fresh + " fresh starts and " + copied +
          " matings not crossed worked through");
  },

  // The picture saved is what the canvases show: the SVG, drawn by the
  // canvases' own code into SVG, rendered beside the canvases themselves
  // differs by antialiasing alone (another generation's would not), and
  // the PNG is that SVG at twice its size.
  async picture_saves_what_the_canvases_show(b) {
    const compare = `(async () => {
      const svg = pictureSvg(), image = new Image();
      image.src = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
      await image.decode();
      const w = image.width, h = image.height, top = 40, gap = 12;
      const canvas = () => {
        const c = document.createElement("canvas");
        c.width = w;
        c.height = h;
        return c.getContext("2d", { willReadFrequently: true });
      };
      const saved = canvas(), shownNow = canvas();
      saved.drawImage(image, 0, 0);
      shownNow.fillStyle = "#fff";
      shownNow.fillRect(0, 0, w, h);
      const arms = $("arms"), wheel = $("wheel"), curves = $("curves");
      shownNow.drawImage(arms, gap, top, W(arms), H(arms));
      shownNow.drawImage(wheel, 2 * gap + W(arms), top, W(wheel), H(wheel));
      shownNow.drawImage(curves, gap, top + Math.max(H(arms), H(wheel)) + gap, W(curves), H(curves));
      const x = saved.getImageData(0, top, w, h - top).data, y = shownNow.getImageData(0, top, w, h - top).data;
      let sum = 0;
      for (let i = 0; i < x.length; i += 4)
        sum += Math.abs(x[i] - y[i]) + Math.abs(x[i + 1] - y[i + 1]) + Math.abs(x[i + 2] - y[i + 2]);
      const text = new DOMParser().parseFromString(svg, "image/svg+xml").documentElement.textContent;
      return JSON.stringify({ mean: sum / (x.length / 4), w, h,
        titled: text.includes(summary(run.meta)) && text.includes("generation " + run.generation[shown] + " of ") });
    })()`;
    for (const address of ["seed=2&g=300", "seed=7&population=50&slots=250&restart=30&g=45"]) {
      await openPlayground(b, address);
      const same = JSON.parse(await b.evaluate(compare));
      check(same.mean < 1 && same.titled, address + ": the picture against the canvases: " + JSON.stringify(same));
      // Drawn for another generation than the canvases show, it differs.
      const other = JSON.parse(await b.evaluate(compare.replace("const svg = pictureSvg(),",
        "const keep = shown; show(Math.floor(run.last / 2)); const svg = pictureSvg(); show(keep); const")));
      check(other.mean > 2, address + ": another generation's picture passes: " + JSON.stringify(other));
      const png = JSON.parse(await b.evaluate(`new Promise((resolve) => {
        window.download = (blob, name) => createImageBitmap(blob).then((bitmap) =>
          resolve(JSON.stringify({ type: blob.type, name, w: bitmap.width, h: bitmap.height })));
        $("save-png").click();
      })`));
      check(png.type === "image/png" && png.w === 2 * same.w && png.h === 2 * same.h &&
            png.name === "ga_ik_seed_" + address.match(/seed=(\d+)/)[1] + "_generation_" +
              await b.evaluate("run.generation[shown]") + ".png",
            address + ": the PNG " + JSON.stringify(png) + " of an SVG " + same.w + " x " + same.h);
    }
  },

  // The lab's notes on settings reach the page as the lab writes them, for a
  // run and for a study (and none where the lab writes none), and a long
  // traced run says how far it has come while it runs.
  async notes_and_progress_reach_the_page(b) {
    const said = (words) => lab(words).err.replace(/\s+/g, " ").trim();
    for (const [address, words] of [["mutation=3%2F200", ["--mutation", "3/200"]], ["seed=3", []]]) {
      await openPlayground(b, address);
      const native = said(["trace", ...words, "--csv", join(scratch, "notes.csv")]);
      check(await text(b, "settings-notes") === native,
            `${address}: the page notes "${await text(b, "settings-notes")}", the lab "${native}"`);
      await pageStudy(b, "runs", 3);
      const study = said(["runs", "--count", "3", ...words]);
      check((await text(b, "study-notes")) === study,
            `${address}: the study notes "${await text(b, "study-notes")}", the lab "${study}"`);
    }
    await startLongRun(b, 300000, `
      window.statuses = [];
      new MutationObserver(() => statuses.push(document.getElementById("play-status").textContent))
        .observe(document.getElementById("play-status"), { childList: true, characterData: true, subtree: true });`);
    await b.waitFor("run && run.last === 300000", 300);
    const statuses = JSON.parse(await b.evaluate("JSON.stringify(statuses)"));
    const progress = statuses.filter((s) => /^running: [0-9,]+ generations so far$/.test(s));
    check(progress.length >= 2 && progress.includes("running: 65,535 generations so far"),
          "the statuses of a long run: " + JSON.stringify(statuses.slice(0, 8)));
  },

  async changes_of_settings_as_a_student_makes_them(b) {
    // Typed, then Enter: one run. The Tab after it blurs the field, whose
    // change gives the settings on show: the student's steps stay.
    await openPlayground(b, "seed=1012");
    const typeInto = async (name, value) => {
      await b.evaluate(`(() => { const f = document.querySelector('[name="${name}"]'); f.focus(); f.select(); })()`);
      await b.page("Input.insertText", { text: value });
    };
    await typeInto("tail", "3");
    await b.key("Enter", "Enter", 13, "\r");
    await b.waitFor("!playerBusy && run !== null && document.getElementById('command').textContent.includes('--tail 3')");
    const requests = await b.evaluate("playRequest");
    // The focus leaves the field for the step button, which steps twice.
    await b.evaluate("document.getElementById('forward').focus()");
    await new Promise((resolve) => setTimeout(resolve, 300));
    await b.key(" ", "Space", 32, " ");
    await b.key(" ", "Space", 32, " ");
    await b.key("Tab", "Tab", 9);
    await new Promise((resolve) => setTimeout(resolve, 500));
    check(await b.evaluate("playRequest") === requests,
          "the blur after Enter ran the same settings again");
    check(Number(await text(b, "generation")) === 2,
          `the steps were lost: generation ${await text(b, "generation")}`);
    // A budget typed at its default is sent as given: the lab takes it as
    // the budget a stop few pairs reach needs.
    await openPlayground(b, "");
    await typeInto("stop", "0.001");
    await b.key("Enter", "Enter", 13, "\r");
    await b.waitFor("!playerBusy && document.getElementById('settings-message').textContent !== ''");
    await typeInto("max-generations", "1000000");
    await b.key("Enter", "Enter", 13, "\r");
    await b.waitFor("!playerBusy && document.getElementById('command').textContent.includes('--max-generations 1000000')", 120);
    const message = await text(b, "settings-message");
    check(message === "", `max-generations 1000000 typed after stop 0.001: "${message}"`);
    check((await b.evaluate("location.hash")).includes("max-generations=1000000"),
          "the address does not keep the budget given: " + await b.evaluate("location.hash"));
    // "defaults" is a step of the history like any change: Back returns
    // to the settings before it.
    await openPlayground(b, "tail=3&g=4");
    const entries = await b.evaluate("history.length");
    await b.evaluate("document.getElementById('defaults').click()");
    await b.waitFor("!playerBusy && location.hash === '#g=0'");
    check(await b.evaluate("history.length") === entries + 1 &&
          await b.evaluate("document.querySelector('[name=tail]').value") === "5",
          `defaults: ${await b.evaluate("history.length")} entries (${entries} before), hash ` +
          await b.evaluate("location.hash"));
    await b.evaluate("history.back()");
    await b.waitFor("!playerBusy && document.querySelector('[name=tail]').value === '3'");
    check(await b.evaluate("location.hash") === "#tail=3&g=4" && Number(await text(b, "generation")) === 4,
          "Back after defaults: " + await b.evaluate("location.hash") + ", generation " + await text(b, "generation"));
    // Under the default budget a large population runs, its budget lowered
    // to what the page holds, and the page says so; a budget given past it
    // is refused.
    await openPlayground(b, "population=50&seed=3");
    const note = await text(b, "settings-message");
    const held = await b.evaluate("run.meta['max-generations']");
    check(await b.evaluate("run.meta.population") === 50 && held < 1000000 &&
          note.includes("this run's budget is --max-generations " + held),
          `population 50: population ${await b.evaluate("run.meta.population")}, budget ${held}, "${note}"`);
    await openPlayground(b, "population=50&max-generations=1000000");
    check((await text(b, "settings-message")).includes("give --max-generations"),
          "population 50 with a budget given past the page: " + await text(b, "settings-message"));
    // On a touch screen a swipe over the arms moves no target; a drag that
    // starts on the target's mark does.
    await openPlayground(b, "");
    await b.page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
    const at = (wx, wy) => b.evaluate(`(() => {
      const box = armsCanvas.getBoundingClientRect();
      return [box.left + px(${wx}) * box.width / W(armsCanvas),
              box.top + py(${wy}) * box.height / H(armsCanvas)];
    })()`);
    const touch = async (from, to) => {
      await b.page("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: from[0], y: from[1] }] });
      for (let k = 1; k <= 5; ++k)
        await b.page("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{
          x: from[0] + (to[0] - from[0]) * k / 5, y: from[1] + (to[1] - from[1]) * k / 5 }] });
      await b.page("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    };
    const before = await b.evaluate("playRequest");
    const [sx, sy] = await at(-4, 2);
    await touch([sx, sy], [sx + 40, sy + 60]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    check(await b.evaluate("document.querySelector('[name=target]').value") === "2,3" &&
          await b.evaluate("playRequest") === before,
          "a swipe over the arms moved the target to " + await b.evaluate("document.querySelector('[name=target]').value"));
    const [tx, ty] = await at(2, 3);
    await touch([tx, ty], [tx + 30, ty]);
    await b.waitFor("!playerBusy && document.querySelector('[name=target]').value !== '2,3'");
    check(await b.evaluate("playRequest") === before + 1,
          "a drag from the target's mark did not run once: " + await b.evaluate("playRequest"));
    await b.page("Emulation.setTouchEmulationEnabled", { enabled: false });
    // With restarts the address counts generations, as the run's table
    // does; a fresh start keeps the number of the generation it follows.
    await openPlayground(b, "seed=2&restart=400&g=99999");
    const generations = await b.evaluate("run.meta.generations");
    check((await text(b, "notice")).includes("but the run has " + generations + ":") &&
          Number(await text(b, "generation")) === generations,
          `restart 400, g=99999: "${await text(b, "notice")}", generation ${await text(b, "generation")} of ${generations}`);
    await openPlayground(b, "seed=2&restart=400&g=401");
    check(Number(await text(b, "generation")) === 401 &&
          await b.evaluate("run.generation[shown - 1]") === 400,
          "restart 400, g=401: generation " + await text(b, "generation"));
    await b.key("ArrowLeft", "ArrowLeft", 37);
    await b.key("ArrowLeft", "ArrowLeft", 37);
    check(Number(await text(b, "generation")) === 400 && (await b.evaluate("location.hash")).endsWith("g=400"),
          "two steps back from 401: generation " + await text(b, "generation") + ", " + await b.evaluate("location.hash"));
    // The page opened from a file links its state by the part after "#",
    // which works wherever the page is kept.
    await openPlayground(b, "seed=7&tail=3");
    check(await b.evaluate("document.getElementById('link').value") === await b.evaluate("location.hash") &&
          (await b.evaluate("location.hash")).startsWith("#seed=7&tail=3"),
          "the link of a page from a file: " + await b.evaluate("document.getElementById('link').value"));
    // A wheel of 1000 members shows their colours, not a white disc of edges.
    await openPlayground(b, "population=1000&slots=100000&max-generations=20&g=5");
    const lightness = await b.evaluate(`(() => {
      const c = document.getElementById("wheel"), x = c.getContext("2d");
      const { data } = x.getImageData(c.width / 4, c.height / 4, c.width / 2, c.height / 2);
      let sum = 0;
      for (let i = 0; i < data.length; i += 4) sum += (data[i] + data[i + 1] + data[i + 2]) / 3;
      return sum / (data.length / 4);
    })()`);
    check(lightness < 200, `the wheel of 1000 members is near white (mean ${lightness.toFixed(0)} of 255)`);
    // Landmarks and names a screen reader needs: a main landmark, headings
    // that step down one level at a time, the study's progress announced,
    // its sideways-scrolling table focusable, the sweep's fields named.
    const structure = await b.evaluate(`(() => {
      const levels = [...document.querySelectorAll("h1, h2, h3, h4")].map((h) => Number(h.tagName[1]));
      const jumps = levels.some((level, i) => i > 0 && level > levels[i - 1] + 1);
      const values = document.querySelector('#study-form [name=values]');
      return [!!document.querySelector("main"), levels[0] === 1 && !jumps,
              document.getElementById("study-status").getAttribute("aria-live") === "polite",
              document.getElementById("study-table").tabIndex === 0,
              !!values.getAttribute("aria-label")].join(" ");
    })()`);
    check(structure === "true true true true true", "main, headings, live status, table, names: " + structure);
    // A run stuck at generation 0 says so, where one that solved there
    // says that.
    await openPlayground(b, "slots=3&max-generations=1000");
    check(await b.evaluate("run.meta.stuck && run.last === 0") &&
          (await text(b, "settings")).includes("0 generations, unsolved, stuck"),
          "slots 3: " + await text(b, "settings"));
    await openPlayground(b, "seed=1790001074");
    check(await b.evaluate("!run.meta.stuck && run.meta.solved && run.last === 0"),
          "seed 1790001074: " + await text(b, "settings"));
  },
  async keys_buttons_and_clicks(b) {
    await openPlayground(b, "seed=1012");
    const shown = async () => Number(await text(b, "generation"));
    const last = await b.evaluate("run.last");
    check(last === 50000, `seed 1012 runs ${last} generations`);
    await b.key("ArrowRight", "ArrowRight", 39);
    check(await shown() === 1, "ArrowRight steps on");
    await b.page("Input.dispatchKeyEvent", { type: "keyDown", key: "ArrowRight", code: "ArrowRight", windowsVirtualKeyCode: 39, modifiers: 8 });
    await b.page("Input.dispatchKeyEvent", { type: "keyUp", key: "ArrowRight", code: "ArrowRight", windowsVirtualKeyCode: 39, modifiers: 8 });
    check(await shown() === 101, "shift + ArrowRight steps 100");
    await b.key("End", "End", 35);
    check(await shown() === last, "End goes to the last generation");
    await b.key("Home", "Home", 36);
    check(await shown() === 0, "Home goes to generation 0");
    await b.key(" ", "Space", 32, " ");
    check(await text(b, "play") === "pause", "Space plays");
    await b.key(" ", "Space", 32, " ");
    check(await text(b, "play") === "play", "Space pauses");

    // A focused button's Space and Enter do what the button says.
    await b.key("Home", "Home", 36);
    await b.evaluate("document.getElementById('forward').focus()");
    await b.key(" ", "Space", 32, " ");
    check(await shown() === 1 && await text(b, "play") === "play",
          `Space on the focused step button steps (generation ${await shown()}, button ${await text(b, "play")})`);
    await b.key("Enter", "Enter", 13, "\r");
    check(await shown() === 2, "Enter on the focused step button steps");
    await b.evaluate("document.getElementById('back').focus()");
    await b.key(" ", "Space", 32, " ");
    check(await shown() === 1, "Space on the focused back button steps back");

    // With the slider focused, as after dragging it, the arrows and Space
    // still do what the hint says.
    await b.key("Home", "Home", 36);
    await b.evaluate("document.getElementById('slider').focus()");
    await b.key("ArrowRight", "ArrowRight", 39);
    check(await shown() === 1, `ArrowRight on the focused slider steps one (generation ${await shown()})`);
    await b.key("ArrowLeft", "ArrowLeft", 37);
    check(await shown() === 0, "ArrowLeft on the focused slider steps back");
    await b.key(" ", "Space", 32, " ");
    check(await text(b, "play") === "pause", "Space on the focused slider plays");
    await b.key(" ", "Space", 32, " ");
    check(await text(b, "play") === "play", "Space on the focused slider pauses");

    // Play at the last generation starts again.
    await b.key("End", "End", 35);
    // An element's place once the page has stopped moving it: the same over
    // two frames drawn one after the other (playing, pausing and the text
    // they change reflow the page a frame or more later on a loaded machine).
    const box = async (id) => b.evaluate(`(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      document.getElementById("${id}").scrollIntoView({ block: "nearest", behavior: "instant" });
      const place = () => { const r = document.getElementById("${id}").getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height }; };
      let last = place();
      for (let i = 0; i < 100; ++i) {
        await frame(); await frame();
        const now = place();
        if (JSON.stringify(now) === JSON.stringify(last)) return now;
        last = now;
      }
      return last; })()`);
    const play = await box("play");
    await b.click(play.x + play.width / 2, play.y + play.height / 2);
    const afterPlay = await shown();
    check(await text(b, "play") === "pause" && afterPlay < last, `play at the end restarts (generation ${afterPlay})`);
    await b.click(play.x + play.width / 2, play.y + play.height / 2);
    check(await text(b, "play") === "play", "play again pauses");

    // The slider and the curves share one axis: halfway along either is
    // the same generation.
    const slider = await box("slider");
    await b.click(slider.x + slider.width / 2, slider.y + slider.height / 2);
    const bySlider = await shown();
    // The curves' place read once the slider's click has been drawn (it
    // may move the page's lines), and the click's generation waited for.
    const curves = await box("curves");
    const plot = await b.evaluate("({ left: plot.left, right: plot.right, width: curvesCanvas.width })");
    const scale = curves.width / plot.width;
    // The generations within two of the canvas's pixels of the middle: a
    // click lands on a whole pixel of the screen, which the canvas may
    // scale.
    const near = await b.evaluate(`(() => {
      const at = (x) => run.generation[Math.max(0, Math.min(run.last, Math.round(generationAt(x))))];
      const pixel = 2 / (plot.right - plot.left);
      return [at(0.5 - pixel), at(0.5), at(0.5 + pixel)]; })()`);
    await b.click(curves.x + scale * (plot.left + plot.right) / 2, curves.y + curves.height / 2);
    const onMiddle = `(() => { const g = Number(document.getElementById("generation").textContent);
      return g >= ${near[0]} && g <= ${near[2]}; })()`;
    await b.waitFor(onMiddle, 5).catch(() => {});
    const byCurves = await shown();
    const position = (g) => Math.log10(g + 1) / Math.log10(last + 1);
    check(Math.abs(position(bySlider) - 0.5) < 0.03,
          `halfway along the slider: expected a generation within 3% of the log axis' middle ` +
          `(${near[1]}), the slider shows ${bySlider}`);
    const seen = await b.evaluate(`JSON.stringify({ curves: ${JSON.stringify(curves)},
      now: (() => { const r = curvesCanvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })(),
      view: [innerWidth, innerHeight, scrollY] })`);
    check(byCurves >= near[0] && byCurves <= near[2],
          `halfway along the curves: expected generation ${near[1]} (the axis' middle; ${near[0]} to ` +
          `${near[2]} within two pixels), the page shows ${byCurves} (the slider's click showed ${bySlider}); ` +
          `the curves' place and the view: ${seen}`);
    check(Math.abs(Number(await b.evaluate("slider.value")) / 10000 - position(byCurves)) < 0.001,
          "the slider follows a click on the curves");

    // A click on the arms moves the target there, and the run starts again.
    const arms = await box("arms");
    const world = await b.evaluate("run.world");
    const at = (x, y) => [arms.x + arms.width * (0.5 + x / (2 * world)), arms.y + arms.height * (0.5 - y / (2 * world))];
    await b.click(...at(-3, 4));
    await b.waitFor("run.meta.target[0] !== 2");
    const target = await b.evaluate("run.meta.target");
    check(Math.abs(target[0] + 3) < 0.05 && Math.abs(target[1] - 4) < 0.05, `the click put the target at ${target}`);
    check(await b.evaluate("location.hash.includes('target=')"), "the address holds the new target");
    check(await b.evaluate("document.querySelector('[name=target]').value") === target.join(","),
          "the target's field holds the new target");
    check(await shown() === 0, "a new target runs again from generation 0");
  },

  // The address: a generation past the last, or none at all, is said and
  // mended; settings and generation reopen as they were.
  async address_keeps_the_state(b) {
    await openPlayground(b, "seed=2&g=999999");
    check(await text(b, "generation") === "12685", "past the last: the last is shown");
    check(await b.evaluate("location.hash") === "#seed=2&g=12685", "past the last: the address is mended");
    check((await text(b, "notice")).includes("999999"), "past the last: the page says so");
    await openPlayground(b, "seed=2&g=abc");
    check(await text(b, "generation") === "0", "not a number: generation 0 is shown");
    check(await b.evaluate("location.hash") === "#seed=2&g=0", "not a number: the address is mended");
    check((await text(b, "notice")).includes("abc"), "not a number: the page says so");
    await openPlayground(b, "seed=3&tail=2&elitism=off&g=17");
    check(await text(b, "generation") === "17", "the address's generation is shown");
    check(await b.evaluate("run.meta.tail === 2 && run.meta.elitism === false && run.meta.seed === 3"),
          "the address's settings are run");
    check(await text(b, "command") === "ga_ik_lab trace --seed 3 --tail 2 --no-elitism",
          "the command line: " + await text(b, "command"));
    // With restarts a fresh start is a step of its own, and the last step
    // is where the run ended.
    const restarted = lab(["trace", "--seed", "2", "--restart", "400"]);
    await openPlayground(b, "seed=2&restart=400&g=999999");
    check(await text(b, "generation") === /: (\d+) generations/.exec(restarted.out)[1] &&
          await text(b, "fitness") === /best: .*fitness (\S+)/.exec(restarted.out)[1],
          `with restarts the last step shows generation ${await text(b, "generation")}, ` +
          `fitness ${await text(b, "fitness")}; the lab: ${restarted.out.split("\n")[0]}`);
    // A run the first population solves has one step, drawn without error.
    await openPlayground(b, "seed=5&stop=9");
    check(await b.evaluate("run.last") === 0 && await text(b, "generation") === "0",
          "a run solved at generation 0 shows generation 0");
    // A change of settings is an entry of the history: Back returns to the
    // run before it.
    await openPlayground(b, "seed=2&g=40");
    const entries = await b.evaluate("history.length");
    await b.evaluate(`(() => { const tail = document.querySelector('[name="tail"]');
      tail.value = "2"; tail.dispatchEvent(new Event("change", { bubbles: true })); })()`);
    await b.waitFor("run.meta.tail === 2");
    check(await b.evaluate("history.length") === entries + 1, "new settings add a history entry");
    await b.evaluate("history.back()");
    await b.waitFor("run.meta.tail === 5");
    check(await b.evaluate("document.querySelector('[name=\"tail\"]').value") === "5" &&
          await b.evaluate("location.hash").then((h) => h.startsWith("#seed=2")),
          "Back returns to the settings before the change: " + await b.evaluate("location.hash"));
    // Settings are read as typed: the lab refuses what it refuses.
    await openPlayground(b, "tail=%203");
    check((await text(b, "settings-message")).includes("--tail needs a whole number"),
          "a tail with a blank goes to the lab as typed: " + await text(b, "settings-message"));
    // An address that does not decode, or names what the page does not
    // know, is said on the page; the page runs and mends the address.
    for (const [address, said, mended] of [
      ["g=%", '"%" is no valid escape', "#g=0"],
      ["seed=%E0%A4%A", '"%E0%A4%A" is no valid escape', null],
      ["%ZZ=1&g=3", '"%ZZ" is no valid escape', "#g=3"],
      ["speed=9&g=2", '"speed" is not one of this page', "#g=2"],
    ]) {
      await openPlayground(b, address);
      const notice = await text(b, "notice");
      check(notice.includes(said), `#${address}: the notice says "${notice}"`);
      if (mended) check(await b.evaluate("location.hash") === mended,
                        `#${address}: the address reads ${await b.evaluate("location.hash")}`);
    }
    // The replay page checks its address as the playground does.
    const replay = join(scratch, "replay.html");
    check(lab(["trace", "--seed", "2", "--html", replay]).status === 0, "the lab made a replay");
    await b.open("about:blank");
    await b.open("file://" + replay + "#g=999999");
    await b.waitFor("document.body.dataset.ready === 'yes'");
    check(await text(b, "generation") === "12685" && await b.evaluate("location.hash") === "#g=12685",
          "the replay mends an address past its last generation");
    await b.open("about:blank");
    await b.open("file://" + replay + "#g=%25&g=%");
    await b.waitFor("document.body.dataset.ready === 'yes'");
    check((await text(b, "notice")).includes('"%" is no valid escape') &&
          await text(b, "generation") === "0",
          "the replay says an address it cannot decode and shows generation 0");
  },

  // An address of a megabyte, of unknown names or of broken escapes, is read
  // within a second on both pages, with a bounded notice; a run played "at
  // once" ends even when the frame clock stands still.
  async long_addresses_and_a_still_clock(b) {
    const replay = join(scratch, "replay.html");
    check(lab(["trace", "--seed", "2", "--html", replay]).status === 0, "the lab made a replay");
    for (const [page, ready] of [[pageUrl, "run !== null"], ["file://" + replay, "true"]]) {
      // The seconds the page's scripts ran until it was ready, with a short
      // address and with a long one (the browser's own handling of a
      // megabyte's address takes a second or two of its own, the same for
      // an empty page).
      const opened = async (hash) => {
        await b.open("about:blank");
        await b.page("Performance.enable");
        await b.open(page + "#" + hash);
        await b.waitFor(`document.body.dataset.ready === 'yes' && typeof run !== 'undefined' && ${ready}`);
        const { metrics } = await b.page("Performance.getMetrics");
        await b.page("Performance.disable");
        return metrics.find((m) => m.name === "ScriptDuration").value;
      };
      const short = await opened("x&");
      for (const filler of ["x&", "%&"]) {
        const seconds = await opened(filler.repeat(1 << 19)) - short;
        const notice = await text(b, "notice");
        check(seconds < 1 && notice.length < 2000 && notice.includes("not read"),
              `${page.slice(-30)} with a megabyte of ${filler}: its scripts ran ${seconds} s more ` +
              `than with a short address, a notice of ${notice.length} characters: ${notice.slice(0, 300)}`);
      }
    }
    await openPlayground(b, "seed=2");
    await b.evaluate(`(() => {
      performance.now = () => 1000;
      window.requestAnimationFrame = (f) => setTimeout(() => f(1000), 0);
      document.getElementById("speed").value = "all";
      document.getElementById("play").click();
    })()`);
    await b.waitFor("document.getElementById('play').textContent === 'play'", 5).catch(() => {});
    check(await text(b, "generation") === "12685" && await text(b, "play") === "play",
          `at once with the clock still: generation ${await text(b, "generation")}, button ${await text(b, "play")}`);
  },

  // At 400 pixels wide nothing scrolls sideways, in the playground and in a
  // replay; a solved study shows its table and picture there too.
  // At 400 and 320 px nothing scrolls sideways, and every canvas is drawn
  // at the size it is shown, on a bitmap of the device's pixel ratio, so
  // that its text keeps its size.
  // On a phone, held upright, the arms and the curves fit in one screen
  // under the play bar, which stays in view as the page scrolls on.
  async phone_shows_arms_and_curves_in_one_screen(b) {
    for (const [width, height] of [[390, 844], [360, 640]]) {
      await b.page("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 2, mobile: true });
      await b.page("Emulation.setTouchEmulationEnabled", { enabled: true });
      await b.open("about:blank");
      await openPlayground(b, "seed=2&g=300");
      const seen = JSON.parse(await b.evaluate(`new Promise((resolve) => {
        const bar = document.querySelector(".controls"), arms = document.getElementById("arms-panel");
        window.scrollTo(0, arms.getBoundingClientRect().top + scrollY - bar.offsetHeight);
        const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
          return [r.top, r.bottom, r.right]; };
        const first = { bar: bar.getBoundingClientRect().bottom, arms: box("arms"),
                        curves: box("curves"), slider: box("slider") };
        window.scrollTo(0, document.documentElement.scrollHeight);
        setTimeout(() => resolve(JSON.stringify({ ...first, barAtEnd: bar.getBoundingClientRect().top,
          sliderAtEnd: box("slider"), wide: document.documentElement.scrollWidth })), 100);
      })`));
      const within = ([top, bottom, right]) => top >= seen.bar - 1 && bottom <= height && right <= width;
      check(within(seen.arms) && within(seen.curves) && seen.slider[1] <= seen.bar && seen.wide <= width,
            `at ${width} x ${height}: ` + JSON.stringify(seen));
      check(seen.barAtEnd === 0 && seen.sliderAtEnd[1] > 0 && seen.sliderAtEnd[1] < height,
            `at ${width} x ${height} the play bar scrolls away: ` + JSON.stringify(seen));
    }
  },

  async narrow_window_does_not_scroll_sideways(b) {
    const wide = () => b.evaluate("document.documentElement.scrollWidth");
    const unscaled = () => b.evaluate(`Array.from(document.querySelectorAll("canvas"), (c) =>
      [c.id, c.getBoundingClientRect().width, c.width / devicePixelRatio])`);
    const replay = join(scratch, "replay.html");
    check(lab(["trace", "--seed", "2", "--html", replay]).status === 0, "the lab made a replay");
    for (const [width, ratio] of [[400, 1], [320, 2]]) {
      await b.page("Emulation.setDeviceMetricsOverride", { width, height: 800, deviceScaleFactor: ratio, mobile: false });
      await b.open("about:blank");
      await openPlayground(b, "seed=2&g=300");
      const page = await pageStudy(b, "runs", 50);
      check(!page.message, "study refused: " + page.message);
      check(await wide() <= width, `at ${width} px the playground is ${await wide()} px wide`);
      for (const [id, shown, drawn] of await unscaled())
        check(Math.abs(shown - drawn) < 1 && shown <= width,
              `at ${width} px the ${id} canvas is shown ${shown} px wide, drawn for ${drawn}`);
      await b.open("about:blank");
      await b.open("file://" + replay);
      await b.waitFor("document.body.dataset.ready === 'yes'");
      check(await wide() <= width, `at ${width} px the replay is ${await wide()} px wide`);
    }
  },
};

const test = tests[options.test];
if (!test) { console.error("no test " + options.test + "; the tests: " + Object.keys(tests).join(" ")); process.exit(2); }
const b = await launch(options.chromium);
try {
  await test(b);
  check(b.problems.length === 0, "the console said:\n" + b.problems.join("\n"));
  check(await b.evaluate("document.getElementById('errors').textContent") === "", "the page shows errors");
} catch (error) {
  failures.push(String(error.stack ?? error));
} finally {
  await b.close();
  rmSync(scratch, { recursive: true, force: true });
}
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log(options.test + ": ok");
