// Opens the built meter face in chromium with a paused clock, so the demo only moves
// when a test lets time run, and reads the face's figures back from the DOM.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { consoleTexts, launchBrowser } from '../support/browser.mjs';
import { startServer } from '../support/server.mjs';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
export const screenshotDir = join(repo, 'build/page-screenshots');
export const product = JSON.parse(readFileSync(join(repo, 'product.json'), 'utf8'));

// The style the editor's wiring script installs when it embeds the page.
export const EMBED_STYLE =
  'html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#0E0F10!important;}' +
  '::-webkit-scrollbar{width:0!important;height:0!important;display:none!important;}:focus{outline:none!important;}' +
  '[data-skin]{position:fixed!important;left:0!important;top:0!important;width:100%!important;height:100%!important;' +
  'margin:0!important;transform:none!important;border-radius:0!important;box-shadow:none!important;clip-path:none!important;}';

// The editor's wiring script, as it evaluates it in the page.
export const WIRING_SCRIPT =
  "if(window.HV){window.HV.onParam=function(b,v){window.__JUCE__.backend.emitEvent('hvparam',{bind:b,value:v});};" +
  "window.HV.openURL=function(u){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.url',value:u});};" +
  "window.HV.openManual=function(p){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.manual',value:true});};" +
  `window.HV.productToken='${product.productToken}';}` +
  "if(window.__JUCE__&&window.__JUCE__.backend)window.__JUCE__.backend.emitEvent('hvparam',{bind:'__warmup__',value:0});" +
  "if(!document.getElementById('hv-embedfix')){var st=document.createElement('style');st.id='hv-embedfix';" +
  `st.textContent='${EMBED_STYLE}';(document.head||document.documentElement).appendChild(st);}`;

export const CLOCK_START = Date.UTC(2026, 0, 1);
export const TICK_MS = 33;
// Two animation frames of the paused clock, which runs them every 16 ms.
const FRAMES_FOR_FIGURES_MS = 2 * 16;
const pausedClocks = new WeakSet();

let builtPage = null;

// The page under test, built once per test process through the build's own command line.
export function facePagePath() {
  if (!builtPage) {
    const dir = mkdtempSync(join(tmpdir(), 'vorlund-face-'));
    builtPage = join(dir, 'Vorlund embed.html');
    execFileSync(process.execPath, [join(repo, 'tools/page-build/build-face.mjs'), '--out', builtPage], { stdio: 'pipe' });
  }
  return builtPage;
}

// Opens the face. Any request that leaves the machine fails the load on purpose and is
// recorded in `offline`: the page must need no network. `before` runs in the page
// before any of its scripts, given `beforeArg`.
// By default the page is served over local http, as the editor serves it; `fromFile`
// opens it as a file instead.
export async function openFace({ fromFile = false, before, beforeArg, pausedClock = true, viewport = { width: 1200, height: 640 } } = {}) {
  const file = facePagePath();
  const server = fromFile ? null : await startServer({ root: dirname(file) });
  const url = fromFile ? pathToFileURL(file).href : server.url('/Vorlund%20embed.html');
  const browser = await launchBrowser({ viewport });
  const tab = await browser.open('about:blank');
  const { page } = tab;
  const offline = [];
  await page.route(/^(https?|wss?):/, (route) => {
    const target = new URL(route.request().url());
    if (target.hostname === '127.0.0.1') return route.continue();
    offline.push(route.request().url());
    return route.abort();
  });
  if (before) await page.addInitScript(before, beforeArg);
  if (pausedClock) {
    // The installed clock runs until paused; pause it well ahead of the install time.
    await page.clock.install({ time: CLOCK_START - 60_000 });
    await page.clock.pauseAt(CLOCK_START);
    pausedClocks.add(page);
  }
  await page.goto(url);
  await waitForFace(page);
  return {
    browser,
    page,
    url,
    server,
    offline,
    // Script errors and console errors since the page was opened.
    problems: () => [...tab.errors.map(String), ...consoleTexts(tab, 'error')],
    close: async () => {
      await browser.close();
      await server?.close();
    },
  };
}

// The face is rendered and its logic has installed the bridge.
export async function waitForFace(page) {
  await page.waitForSelector('#vd-root .vd-track');
  await page.waitForFunction(() => window.HV && typeof window.HV.setMeter === 'function');
  await settle(page);
}

// Lets the fake clock run: the demo ticks once per 33 ms of it.
export async function runClock(page, ms) {
  await page.clock.runFor(ms);
  await settle(page);
}

// Waits until React has put the last state on screen. Inside the editor (the wiring
// has run) the figures follow the bars two animation frames later: let those pass
// too, on the paused clock by running it for them.
export async function settle(page) {
  for (let i = 0; i < 2; i++) {
    await page.evaluate(() => new Promise((done) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done();
      channel.port2.postMessage(0);
    }));
  }
  if (!(await page.evaluate(() => !!document.getElementById('hv-embedfix')))) return;
  if (pausedClocks.has(page)) await page.clock.runFor(FRAMES_FOR_FIGURES_MS);
  else await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Runs page script (as the editor would evaluate it), then waits for the render.
export async function push(page, script) {
  await page.evaluate(script);
  await settle(page);
}

export function hexToRgb(hex) {
  const n = parseInt(hex.replace('#', ''), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}

// Every figure and state the face shows, read from the DOM.
// CSS transitions (option colours, REF line, correlation dot) are finished first.
export async function readFace(page) {
  await finishTransitions(page);
  return page.evaluate(() => {
    const q = (sel) => document.querySelector(sel);
    const text = (sel) => (q(sel) ? q(sel).textContent : null);
    const color = (sel) => (q(sel) ? getComputedStyle(q(sel)).color : null);
    const rows = (label) =>
      [...document.querySelectorAll(`.vd-field[data-field="${label}"] .vd-field-row`)].map((r) => [
        r.querySelector('.vd-field-tag').textContent,
        r.querySelector('.vd-field-value').textContent,
      ]);
    const unit = (label) => {
      const u = document.querySelector(`.vd-field[data-field="${label}"] .vd-field-row .vd-unit`);
      return u ? u.textContent.trim() : null;
    };
    // The selected option of a group is the one drawn in the active text colour.
    const activeFg = 'rgb(238, 238, 238)';
    const selected = (bind) =>
      [...document.querySelectorAll(`[data-bind="${bind}"] button`)]
        .filter((b) => getComputedStyle(b.querySelector('span') || b).color === activeFg)
        .map((b) => (b.querySelector('span') || b).textContent);
    return {
      skin: q('#vd-root').getAttribute('data-skin'),
      lanes: [...document.querySelectorAll('.vd-track')].map((t) => t.querySelector('.vd-lane-tag').textContent),
      laneOpacity: [...document.querySelectorAll('.vd-track')].map((t) => {
        const bar = t.querySelector('.vd-rms') || t.querySelector('.vd-peak');
        return bar ? Number(getComputedStyle(bar).opacity) : null;
      }),
      rms: rows('RMS'),
      peak: rows('PEAK'),
      rmsUnit: unit('RMS'),
      peakUnit: unit('PEAK'),
      lufs: text('.vd-lufs-val'),
      targetLine: text('.vd-target-line'),
      arrow: text('.vd-dev-arrow'),
      dev: text('.vd-dev-val'),
      devColor: color('.vd-dev-val'),
      word: text('.vd-dev-word'),
      wordColor: color('.vd-dev-word'),
      crest: text('.vd-crest-val'),
      crestColor: color('.vd-crest-val'),
      crestRef: text('.vd-crest-ref'),
      corr: text('.vd-corr-read'),
      corrLeft: q('.vd-corr-dot').style.left,
      truePeak: text('.vd-tp-val'),
      hold: text('.vd-hold'),
      over: text('.vd-over'),
      overColor: color('.vd-over'),
      refLeft: q('.vd-ref').style.left,
      refFlagLeft: q('.vd-ref-flag').style.left,
      encoding: selected('encoding'),
      peakMode: selected('peak.mode'),
      lufsMode: selected('lufs.mode'),
      vuRef: selected('vu.ref'),
      target: selected('target'),
      skinButton: text('[data-bind="skin"]'),
      tipsButton: color('[data-bind="help.tooltips"]'),
      tip: q('.vd-tip') ? { title: text('.vd-tip-title'), body: text('.vd-tip-body') } : null,
      rmsBars: document.querySelectorAll('.vd-rms').length,
      peakMarkers: document.querySelectorAll('.vd-peak').length,
    };
  });
}

// Jumps the running CSS transitions to their end, the state they settle in, instead of
// waiting them out in real time (the paused clock does not drive them).
export async function finishTransitions(page) {
  await page.evaluate(() => {
    for (const animation of document.getAnimations()) animation.finish();
  });
}

// The face alone, transitions finished; also saved as `name` in `dir` when a name is given.
export async function screenshot(page, name, dir = screenshotDir) {
  const path = name ? join(dir, name) : undefined;
  if (path) mkdirSync(dir, { recursive: true });
  return page.locator('#vd-root').screenshot({ path, animations: 'disabled' });
}
