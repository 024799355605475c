// Template features the meter face does not use, compiled from the page's raw text:
// pseudo-class attributes, raw table and select tags, form props, reserved attributes
// and the nested-component element that this runtime does not offer.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

describe('template extras', { timeout: 120_000 }, () => {
  let browser;
  let server;
  let tab;

  before(async () => {
    buildFixture('extras', { file: 'extras/extras.html' });
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
    tab = await browser.open(server.url('/extras/extras.html'));
    // Wait for the template from the raw text: the live document's parser adds a tbody.
    await tab.page.waitForFunction(() => document.querySelector('#tbl > tr'));
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('style-<pseudo> attributes become generated classes, one per distinct rule', async () => {
    const shown = await tab.page.evaluate(() => ({
      a: document.getElementById('pseudo-a').className,
      b: document.getElementById('pseudo-b').className,
      attrs: document.getElementById('pseudo-b').getAttributeNames().filter((n) => n.startsWith('style')),
      rules: [...document.styleSheets].flatMap((s) => [...s.cssRules].map((r) => r.cssText)).filter((t) => t.startsWith('.scp')),
      before: getComputedStyle(document.getElementById('pseudo-b'), '::before').content,
    }));
    assert.deepEqual(shown, {
      a: 'x scp0',
      b: 'scp0 scp1',
      attrs: [],
      rules: ['.scp0:hover { color: red; }', '.scp1::before { content: "b"; }'],
      before: '"b"',
    });
  });

  test('table and select tags render as written, with no parser fix-ups', async () => {
    const shown = await tab.page.evaluate(() => ({
      table: document.getElementById('tbl').outerHTML.replace(/ data-dc-tpl="\d+"/g, ''),
      select: document.getElementById('sel').value,
    }));
    assert.deepEqual(shown, { table: '<table id="tbl"><tr><td><span class="sc-interp">c</span></td></tr></table>', select: 'two' });
    await tab.page.selectOption('#sel', 'one');
    await tab.page.waitForFunction(() => document.getElementById('chosen').textContent === 'one');
    assert.equal(await tab.page.$eval('#sel', (el) => el.value), 'one');
  });

  test('form props: for, and undefined value and checked', async () => {
    const shown = await tab.page.evaluate(() => ({
      htmlFor: document.getElementById('lbl').htmlFor,
      value: document.getElementById('in').value,
      checked: document.getElementById('cb').checked,
    }));
    assert.deepEqual(shown, { htmlFor: 'in', value: '', checked: false });
  });

  test('sc-name and hint-size are not copied; every element carries its template number', async () => {
    const named = await tab.page.$eval('#named', (el) => el.getAttributeNames().sort());
    assert.deepEqual(named, ['data-dc-tpl', 'id']);
    // Binding spans and the placeholder are the runtime's own, not template elements.
    const numbers = await tab.page.$$eval('#extras, #extras *:not(.sc-interp, .sc-placeholder, .sc-placeholder *)',
      (els) => els.map((el) => el.getAttribute('data-dc-tpl')));
    assert.ok(numbers.every((n) => /^\d+$/.test(n)), JSON.stringify(numbers));
  });

  test('a nested-component element shows a placeholder saying it is not available', async () => {
    const placeholder = await tab.page.$eval('#extras > .sc-placeholder', (el) => ({
      title: el.title,
      text: el.textContent,
      size: [el.style.width, el.style.height],
    }));
    assert.deepEqual(placeholder, { title: 'extras', text: 'extras: <dc-import> is not available in this runtime', size: ['120px', '30px'] });
    assert.deepEqual(tab.errors, []);
  });
});
