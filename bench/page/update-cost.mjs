#!/usr/bin/env node
// What one meter update costs the page. The built page is served over local http into
// a 1024 x 512 chromium view under the editor's embedding style; inside the page a
// 33 ms interval evaluates one meter script per tick, in the editor's exact format, as
// global script text (as evaluateJavascript does). Each update is timed from the start
// of the script's evaluation until the face shows it (readings are written straight to
// their nodes; a render, when one was queued, has committed) and style and layout are done.
// The renderer's CPU time over the run gives the page's share of one core, painting
// and rasterising included.
//
// For scale, a reference page measured the same way changes one figure and one bar per
// tick: what any page that updates 30 times a second costs on this machine.
//
//   node bench/page/update-cost.mjs [--seconds 10] [--page <built page>]
//
// Aim: an update well under 2 ms; the page under 5 % of one core.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/page/browser/support/browser.mjs';
import { startServer } from '../../tests/page/browser/support/server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const WARM_UP_MS = 2000;
const TICK_MS = 33;

// The editor's embedding style, as its wiring script installs it.
const EMBED_STYLE =
  'html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#0E0F10!important;}' +
  '::-webkit-scrollbar{width:0!important;height:0!important;display:none!important;}:focus{outline:none!important;}' +
  '[data-skin]{position:fixed!important;left:0!important;top:0!important;width:100%!important;height:100%!important;' +
  'margin:0!important;transform:none!important;border-radius:0!important;box-shadow:none!important;clip-path:none!important;}';

const REFERENCE_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#2d2d2d;color:#e4e4e4;font:600 17px sans-serif">
<div data-skin="dark" id="vd-root" style="width:1024px;height:512px;position:relative">
<div class="vd-field-value" style="position:absolute;left:80px;top:300px">-16.0</div>
<div id="bar" style="position:absolute;left:134px;top:100px;height:24px;width:400px;background:linear-gradient(90deg,#5E223A,#F4C0D1)"></div>
</div></body></html>`;

function parseArgs(argv) {
  const args = { seconds: 10, page: null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--seconds' && argv[i + 1]) args.seconds = Number(argv[++i]);
    else if (argv[i] === '--page' && argv[i + 1]) args.page = resolve(argv[++i]);
    else throw new Error(`usage: update-cost.mjs [--seconds N] [--page <file>] (unexpected "${argv[i]}")`);
  }
  if (!(args.seconds > 0)) throw new Error('--seconds must be a positive number');
  return args;
}

function buildPage(dir) {
  const out = join(dir, 'Vorlund embed.html');
  execFileSync(process.execPath, [join(repo, 'tools/page-build/build-face.mjs'), '--out', out], { stdio: 'pipe' });
  return out;
}

// Runs in the page: one update per tick, each timed to its committed, laid-out face.
// `face` evaluates the editor's meter script; `reference` writes a figure and a width.
function startFeeding({ tickMs, kind }) {
  const face = document.getElementById('vd-root');
  const leftRms = document.querySelector('.vd-field-value');
  const costs = [];
  const commits = [];
  let late = 0;
  let n = 0;
  const level = (base, swing, phase) => base + swing * Math.sin(n * 0.07 + phase) + 1.5 * (Math.random() - 0.5);
  const shown = (v) => (v >= 0 ? '+' : '') + v.toFixed(1);
  const meterScript = (rmsL) => {
    const rmsR = level(-17, 5, 1.3);
    const m = level(-15, 4, 0.4), s = level(-15.5, 2, 0.2), i = -15.2;
    return (
      `if(window.HV){HV.setMeter('L',${rmsL.toFixed(1)},${(rmsL + 8).toFixed(1)});` +
      `HV.setMeter('R',${rmsR.toFixed(1)},${(rmsR + 8).toFixed(1)});` +
      `HV.setCorr(${(0.6 + 0.3 * Math.sin(n * 0.01)).toFixed(3)});` +
      `HV.setLufs(${m.toFixed(1)},${s.toFixed(1)},${i.toFixed(1)});` +
      `HV.setTruePeak(${(rmsL + 8.4).toFixed(1)},-0.7,${n >> 6});}`
    );
  };
  const bar = document.getElementById('bar');
  window.__feed = {
    costs,
    commits,
    late: () => late,
    timer: setInterval(() => {
      n++;
      const rmsL = level(-16, 5, 0);
      const want = shown(Number(rmsL.toFixed(1)));
      const script = kind === 'face' ? meterScript(rmsL) : null;
      const t0 = performance.now();
      if (script) (0, eval)(script);
      else {
        leftRms.textContent = want;
        bar.style.width = (400 + 20 * rmsL).toFixed(1) + 'px';
      }
      // A render task queued by the evaluation runs before this message.
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        const committed = performance.now();
        void face.getBoundingClientRect().width; // style and layout of the updated face
        const t1 = performance.now();
        if (leftRms.textContent !== want) late++;
        commits.push(committed - t0);
        costs.push(t1 - t0);
      };
      ch.port2.postMessage(0);
    }, tickMs),
  };
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], p95: sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))] };
}

async function measure(browser, url, kind, seconds) {
  const tab = await browser.open(url);
  const { page } = tab;
  try {
    if (kind === 'face') await page.waitForFunction(() => window.HV && typeof window.HV.setMeter === 'function');
    await page.addStyleTag({ content: EMBED_STYLE });
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.evaluate(startFeeding, { tickMs: TICK_MS, kind });
    await page.waitForTimeout(WARM_UP_MS);
    await page.evaluate(() => {
      window.__feed.costs.splice(0);
      window.__feed.commits.splice(0);
    });
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    const wallStart = process.hrtime.bigint();
    await page.waitForTimeout(seconds * 1000);
    const after = await metrics();
    const wall = Number(process.hrtime.bigint() - wallStart) / 1e9;
    const fed = await page.evaluate(() => {
      clearInterval(window.__feed.timer);
      return { costs: window.__feed.costs.slice(), commits: window.__feed.commits.slice(), late: window.__feed.late() };
    });
    if (tab.errors.length) throw new Error(`the ${kind} page failed: ${tab.errors[0]}`);
    const updates = fed.costs.length;
    const cpu = (name) => after[name] - before[name];
    return {
      updates,
      wall,
      late: fed.late,
      update: median(fed.costs),
      commit: median(fed.commits),
      mainShare: (100 * cpu('ThreadTime')) / wall,
      processShare: (100 * cpu('ProcessTime')) / wall,
      mainPerUpdate: (1000 * cpu('ThreadTime')) / updates,
      processPerUpdate: (1000 * cpu('ProcessTime')) / updates,
    };
  } finally {
    await page.close();
  }
}

function report(label, r) {
  console.log(`${label}: ${r.updates} updates over ${r.wall.toFixed(1)} s`);
  console.log(`  one update, evaluation to committed and laid-out face: median ${r.update.median.toFixed(2)} ms, p95 ${r.update.p95.toFixed(2)} ms`);
  console.log(`    of which evaluation, render and commit: median ${r.commit.median.toFixed(2)} ms`);
  console.log(`  CPU per update: main thread ${r.mainPerUpdate.toFixed(2)} ms, whole renderer ${r.processPerUpdate.toFixed(2)} ms`);
  console.log(`  share of one core: main thread ${r.mainShare.toFixed(1)} %, whole renderer (painting included) ${r.processShare.toFixed(1)} %`);
  if (r.late) console.log(`  (${r.late} updates were not yet on the face when timed)`);
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const dir = mkdtempSync(join(tmpdir(), 'vorlund-bench-'));
  const pagePath = args.page ?? buildPage(dir);
  writeFileSync(join(dir, 'reference.html'), REFERENCE_PAGE);
  const facePages = await startServer({ root: dirname(pagePath) });
  const referencePages = await startServer({ root: dir });
  const browser = await launchBrowser({ viewport: { width: 1024, height: 512 } });
  try {
    const face = await measure(browser, facePages.url('/' + encodeURIComponent(basename(pagePath))), 'face', args.seconds);
    const reference = await measure(browser, referencePages.url('/reference.html'), 'reference', args.seconds);
    console.log(`Vorlund page, one meter script per ${TICK_MS} ms (aim: an update well under 2 ms, under 5 % of one core)`);
    report('meter face', face);
    report('reference page (one figure and one bar per tick)', reference);
  } finally {
    await browser.close();
    await facePages.close();
    await referencePages.close();
  }
}

main().catch((err) => {
  console.error(err.message);
  process.exit(1);
});
