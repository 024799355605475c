// The root component's name from the page's address (and the document's base URL).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

describe('root names', { timeout: 120_000 }, () => {
  let browser;
  let server;

  before(async () => {
    const page = buildFixture('hello', { file: 'names/page.html' });
    const withBase = buildFixture('hello', { file: 'names/with-base.html', headHtml: '<base href="/elsewhere/deep/other.html">' });
    const withDirBase = buildFixture('hello', { file: 'names/with-dir-base.html', headHtml: '<base href="/elsewhere/">' });
    const routes = {
      '/names/meter.dc.html': page,
      '/names/Meter.DC.HTM': page,
      '/names/Vorlund%20embed.html': page,
      '/names/page.htm': page,
      '/names/noext': page,
      '/names/': page,
      '/names/based.html': withBase,
      '/names/based.dc.html': withBase,
      '/names/dir-based.html': withDirBase,
    };
    server = await startServer({ routes });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const cases = [
    // [path, root name]
    ['/names/meter.dc.html', 'meter'],
    ['/names/Meter.DC.HTM', 'Meter.DC'],
    ['/names/Vorlund%20embed.html', 'Vorlund embed'],
    ['/names/page.htm', 'page'],
    ['/names/noext', 'noext'],
    ['/names/', 'Root'],
    ['/names/based.html', 'other'],
    ['/names/based.dc.html', 'based'],
    ['/names/dir-based.html', 'Root'],
  ];

  test('the root name follows the page path and base URL', async (t) => {
    for (const [path, name] of cases) {
      await t.test(`${path} -> ${name}`, async () => {
        const tab = await browser.open(server.url(path));
        await tab.page.waitForSelector('#hello');
        const shown = await tab.page.evaluate(() => document.querySelector('#dc-root > .sc-host').getAttribute('data-sc-name'));
        assert.equal(shown, name);
        await tab.page.close();
      });
    }
  });
});
