// Console warnings for unresolved bindings and lists that are not arrays: one per
// component and expression for the life of the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { consoleTexts, launchBrowser, settleTab } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

describe('template warnings', { timeout: 120_000 }, () => {
  let browser;
  let server;
  let tab;

  before(async () => {
    buildFixture('warnings', { file: 'warnings/warn.html' });
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
    tab = await browser.open(server.url('/warnings/warn.html'));
    await tab.page.waitForSelector('#pokes');
    for (let i = 1; i <= 3; i++) {
      await tab.page.click('#poke');
      await tab.page.waitForFunction((n) => document.getElementById('pokes').textContent === String(n), i);
    }
    // The re-read of the page recompiles the template and renders it again.
    await settleTab(tab);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('one warning per distinct unresolved binding and per list that is not an array, across renders', () => {
    assert.deepEqual(consoleTexts(tab, 'warning'), [
      '[dc-runtime] warn: {{ missing.a }} never resolved \u2014 rendered as empty',
      '[dc-runtime] warn: {{ other }} never resolved \u2014 rendered as empty',
      '[dc-runtime] warn: sc-for list="{{ obj }}" is not an array (object)',
      '[dc-runtime] warn: sc-for list="{{ num }}" is not an array (number)',
    ]);
  });

  test('unresolved values render nothing; lists that are not arrays render no rows', async () => {
    const face = await tab.page.evaluate(() => {
      const ps = document.querySelectorAll('#face p');
      return {
        first: ps[0].innerHTML,
        title: ps[1].getAttribute('title'),
        dataX: ps[1].getAttribute('data-x'),
        rows: document.querySelectorAll('#face i').length,
      };
    });
    // A whole-attribute binding that does not resolve leaves the attribute out; in text it is "".
    assert.deepEqual(face, { first: ' and again  and ', title: null, dataX: 'a', rows: 0 });
  });

  test('with the editor marker on the body, unresolved bindings show as chips', async () => {
    await tab.page.evaluate(() => document.body.setAttribute('data-dc-editor-on', ''));
    await tab.page.click('#poke');
    await tab.page.waitForSelector('.sc-unresolved');
    const chips = await tab.page.$$eval('#face p .sc-interp.sc-unresolved', (els) => els.map((e) => e.textContent));
    assert.deepEqual(chips, ['{{ missing.a }}', '{{ missing.a }}', '{{ other }}', '{{ missing.a }}']);
    assert.equal(consoleTexts(tab, 'warning').length, 4);
    const look = await tab.page.$eval('.sc-unresolved', (el) => {
      const c = getComputedStyle(el);
      const parentSize = parseFloat(getComputedStyle(el.parentElement).fontSize);
      return [/monospace/.test(c.fontFamily), parseFloat(c.fontSize) / parentSize, c.color, c.backgroundColor, c.borderTopLeftRadius, c.paddingTop, c.paddingLeft];
    });
    assert.deepEqual(look, [true, 0.85, 'rgba(0, 0, 0, 0.5)', 'rgba(0, 0, 0, 0.05)', '3px', '0px', '3px']);
  });
});
