// The background re-read of the page's own address: the template compiled from the raw
// text (author's attribute case) replaces the one from the live document without
// recreating any element, and the logic keeps its state and its element.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, pageErrors, settleTab } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

const PAGE = '/reread/page.html';

describe('background re-read of the page', { timeout: 120_000 }, () => {
  let browser;
  let server;
  let releaseReread;
  let rereadAsked;

  before(async () => {
    buildFixture('render', { file: 'reread/page.html' });
    let asked;
    rereadAsked = new Promise((resolve) => { asked = resolve; });
    const held = new Promise((resolve) => { releaseReread = resolve; });
    server = await startServer({
      root: PAGE_TESTS_DIR,
      beforeServe: async (path, count) => {
        // The second request of the page is the re-read: hold it until the test lets it go.
        if (path === PAGE && count === 2) {
          asked();
          await held;
        }
        if (path === '/reread/fail.html' && count > 1) throw Object.assign(new Error('refused'), { status: 500 });
      },
    });
    browser = await launchBrowser();
  });

  after(async () => {
    releaseReread?.();
    await browser?.close();
    await server?.close();
  });

  test('keeps every element, the logic state and its element reference', async () => {
    const tab = await browser.open(server.url(PAGE));
    const { page } = tab;
    await page.waitForFunction(() => window.__mounts === 1);
    await rereadAsked;

    // Before the re-read the template came from the live document, whose parser has
    // lower-cased the SVG attribute that SVG itself does not know.
    assert.deepEqual(await page.$eval('#probe', (el) => el.getAttributeNames().filter((n) => /probe/i.test(n))), ['dataprobe']);

    await page.click('#twice');
    await page.waitForFunction(() => document.getElementById('count').textContent === '2');
    const marked = await page.evaluate(() => {
      const all = [...document.querySelectorAll('#dc-root *')];
      all.forEach((el, i) => { el.__mark = i; });
      return { count: all.length, renders: window.__renders };
    });

    releaseReread();
    await page.waitForFunction((n) => window.__renders > n, marked.renders);
    await page.waitForFunction(() => document.getElementById('probe').hasAttribute('dataProbe'));

    const afterReread = await page.evaluate(() => {
      const all = [...document.querySelectorAll('#dc-root *')];
      const face = document.getElementById('face');
      return {
        count: all.length,
        unmarked: all.filter((el) => el.__mark === undefined).length,
        ordered: all.every((el, i) => el.__mark === i),
        stateCount: window.__logic.state.count,
        shownCount: document.getElementById('count').textContent,
        sameFace: window.__logic._root === face && face.isConnected,
        mounts: window.__mounts,
        probeAttrs: document.getElementById('probe').getAttributeNames().filter((n) => /probe/i.test(n)),
        viewBox: document.getElementById('svg').getAttribute('viewBox'),
      };
    });
    assert.deepEqual(afterReread, {
      count: marked.count,
      unmarked: 0,
      ordered: true,
      stateCount: 2,
      shownCount: '2',
      sameFace: true,
      mounts: 1,
      probeAttrs: ['dataProbe'],
      viewBox: '0 0 20 10',
    });

    // Handlers compiled from the author's camelCase names still reach React.
    await page.evaluate(() => { window.__logic.events.length = 0; });
    await page.hover('#hot');
    await page.mouse.down();
    await page.mouse.up();
    await page.hover('#count');
    assert.deepEqual(await page.evaluate(() => window.__logic.events), ['enter', 'down', 'up', 'leave']);
    await page.click('#twice');
    await page.waitForFunction(() => document.getElementById('count').textContent === '4');

    assert.deepEqual(server.requests.filter((p) => p === PAGE).length, 2);
    assert.deepEqual(tab.errors, []);
    assert.deepEqual(tab.console.filter((m) => m.type === 'warning'), []);
    assert.deepEqual(pageErrors(tab), []);
  });

  test('a page whose re-read fails keeps its template, silently', async (t) => {
    buildFixture('render', { file: 'reread/fail.html' });
    const ways = [
      ['the answer is an http error', () => server.url('/reread/fail.html')],
      ['a file: page cannot fetch its own address', () => `file://${PAGE_TESTS_DIR}/reread/fail.html`],
    ];
    for (const [way, url] of ways) {
      await t.test(way, async () => {
        const tab = await browser.open(url());
        await tab.page.waitForFunction(() => window.__mounts === 1);
        await tab.page.click('#twice');
        await tab.page.waitForFunction(() => document.getElementById('count').textContent === '2');
        await settleTab(tab);
        assert.deepEqual(await tab.page.$eval('#probe', (el) => el.getAttributeNames().filter((n) => /probe/i.test(n))), ['dataprobe']);
        assert.deepEqual(tab.errors, []);
        assert.deepEqual(tab.console.filter((m) => m.text.startsWith('[dc')).map((m) => m.text), []);
        await tab.page.close();
      });
    }
  });
});
