// Shared browser-test support: Debian's chromium driven by playwright-core, a tiny
// local http server, and pages whose console output and requests are collected.
//
//   const browser = await launchBrowser();        // headless, fresh profile
//   const server = await startServer({ root });   // http://127.0.0.1:<port>/...
//   const tab = await browser.open(server.url('/page.html'));
//   tab.page, tab.console ([{ type, text, args, url }]), tab.errors, tab.requests
//   await settleTab(tab);                         // the page's fetches and renders are done
//   await browser.close(); await server.close();
import { chromium } from 'playwright-core';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CHROMIUM_PATH = process.env.VORLUND_CHROMIUM || '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  // One raster thread: with several, the edges of layers vary by a few levels from
  // one browser to the next, which screenshot comparisons would take for changes.
  '--num-raster-threads=1',
  // Whole tiles rastered again: re-rastering only a tile's changed part draws the
  // anti-aliased edges inside it (the lane buttons' icons) up to 25 levels apart, and
  // whether it happens depends on the timing of the first frames, so on the machine.
  '--disable-partial-raster',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser({ viewport = { width: 1280, height: 720 } } = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'vorlund-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: true,
      args: CHROMIUM_ARGS,
      viewport,
      timeout: 60_000,
    });
  } catch (err) {
    await rm(profile, { recursive: true, force: true });
    throw err;
  }
  context.setDefaultTimeout(15_000);
  await context.addInitScript(TRACK_FETCHES);
  // The profile opens with one blank tab; tests use tabs of their own.
  for (const page of context.pages()) await page.close();

  return {
    context,

    // Opens a new tab on `url` and collects what it logs and requests from the start.
    async open(url, { waitUntil = 'load' } = {}) {
      const page = await context.newPage();
      const tab = { page, console: [], errors: [], requests: [] };
      page.on('console', (msg) => tab.console.push({ type: msg.type(), text: msg.text(), args: msg.args(), url: msg.location().url }));
      page.on('pageerror', (err) => tab.errors.push(err));
      page.on('request', (req) => tab.requests.push(req.url()));
      await page.goto(url, { waitUntil });
      return tab;
    },

    async close() {
      try {
        await context.close();
      } finally {
        await rm(profile, { recursive: true, force: true });
      }
    },
  };
}

// Counts, in the page, the fetches whose answer or body has not arrived yet, so that a
// test can wait until a page's own requests (the runtime's re-read) have landed.
const TRACK_FETCHES = `(() => {
  const tracked = { pending: 0 };
  window.__testFetches = tracked;
  const follow = (promise) => {
    tracked.pending++;
    const done = () => { tracked.pending--; };
    promise.then(done, done);
    return promise;
  };
  const fetchAsPage = window.fetch;
  window.fetch = function (...args) { return follow(fetchAsPage.apply(this, args)); };
  for (const read of ['text', 'json', 'arrayBuffer', 'blob']) {
    const original = Response.prototype[read];
    Response.prototype[read] = function (...args) { return follow(original.apply(this, args)); };
  }
})();`;

// Waits until the page has no fetch in flight, has rendered what followed (two frames
// and a task), and every console message it logged so far has reached the test.
export async function settleTab(tab) {
  await tab.page.waitForFunction(() => window.__testFetches.pending === 0);
  await tab.page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }));
  // Console messages arrive in order: once the marker is here, so is all before it.
  const marker = `settled ${Math.random()}`;
  const seen = tab.page.waitForEvent('console', { predicate: (m) => m.text() === marker });
  await tab.page.evaluate((text) => console.debug(text), marker);
  await seen;
  tab.console.splice(tab.console.findIndex((m) => m.text === marker), 1);
}

// Console messages of a type ("warning", "error", "log" ...), as texts.
export function consoleTexts(tab, type) {
  return tab.console.filter((m) => m.type === type).map((m) => m.text);
}

// The page's console errors, without the browser's own line for the favicon it asks
// for (the test server has none).
export function pageErrors(tab) {
  return tab.console
    .filter((m) => m.type === 'error' && !(m.text.startsWith('Failed to load resource') && /\/favicon\.ico$/.test(m.url)))
    .map((m) => m.text);
}
