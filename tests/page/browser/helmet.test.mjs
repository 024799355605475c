// The helmet's style block becomes one style element in the head, kept (not recreated)
// across renders and across the re-read of the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, settleTab } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

const HELMET_CSS = '.box { color: rgb(1, 2, 3); }';

describe('helmet', { timeout: 120_000 }, () => {
  let browser;
  let server;

  before(async () => {
    buildFixture('helmet', { file: 'helmet/helmet.html' });
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('the style moves into the head once and stays the same element', async () => {
    const tab = await browser.open(server.url('/helmet/helmet.html'));
    const { page } = tab;
    await page.waitForSelector('#box');
    const helmetStyles = () => page.evaluate((css) => {
      const inHead = [...document.head.querySelectorAll('style')].filter((s) => s.textContent.trim() === css);
      return {
        inHead: inHead.length,
        marked: inHead.filter((s) => s.__mark === true).length,
        inBody: document.body.querySelectorAll('style').length,
        metas: document.head.querySelectorAll('meta[name="x-helmet-test"]').length,
        color: getComputedStyle(document.getElementById('box')).color,
      };
    }, HELMET_CSS);

    assert.deepEqual(await helmetStyles(), { inHead: 1, marked: 0, inBody: 0, metas: 1, color: 'rgb(1, 2, 3)' });
    await page.evaluate((css) => {
      for (const s of document.head.querySelectorAll('style')) if (s.textContent.trim() === css) s.__mark = true;
    }, HELMET_CSS);

    for (let i = 1; i <= 3; i++) {
      await page.click('#poke');
      await page.waitForFunction((n) => document.getElementById('box').textContent === String(n), i);
    }
    // The re-read recompiles the template, whose helmet then renders again.
    await settleTab(tab);
    await page.click('#poke');
    await page.waitForFunction(() => document.getElementById('box').textContent === '4');

    assert.deepEqual(await helmetStyles(), { inHead: 1, marked: 1, inBody: 0, metas: 1, color: 'rgb(1, 2, 3)' });
    assert.deepEqual(tab.errors, []);
  });
});
