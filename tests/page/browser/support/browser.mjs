// Shared browser-test support: Debian's chromium driven by playwright-core, a tiny
// local http server, and pages whose console output and requests are collected.
//
//   const browser = await launchBrowser();        // headless, fresh profile
//   const server = await startServer({ root });   // http://127.0.0.1:<port>/...
//   const tab = await browser.open(server.url('/page.html'));
//   tab.page, tab.console ([{ type, text, args }]), tab.errors, tab.requests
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
  // The profile opens with one blank tab; tests use tabs of their own.
  for (const page of context.pages()) await page.close();

  return {
    context,

    // Opens a new tab on `url` and collects what it logs and requests from the start.
    async open(url, { waitUntil = 'load' } = {}) {
      const page = await context.newPage();
      const tab = { page, console: [], errors: [], requests: [] };
      page.on('console', (msg) => tab.console.push({ type: msg.type(), text: msg.text(), args: msg.args() }));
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

// Console messages of a type ("warning", "error", "log" ...), as texts.
export function consoleTexts(tab, type) {
  return tab.console.filter((m) => m.type === type).map((m) => m.text);
}
