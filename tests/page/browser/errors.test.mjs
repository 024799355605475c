// Failures of the logic and of rendering: the red badge, its texts, and the console.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { consoleTexts, launchBrowser, pageErrors, settleTab } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

const unresolvedLabel = (name) => `[dc-runtime] ${name}: {{ label }} never resolved \u2014 rendered as empty`;

describe('logic and render failures', { timeout: 120_000 }, () => {
  let browser;
  let server;

  before(async () => {
    for (const logic of ['ctor', 'render-vals', 'no-component', 'syntax', 'lifecycle', 'render']) {
      buildFixture(logic, { template: 'failing', logic: `failing-${logic}`, file: `errors/${logic}.html` });
    }
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function open(name) {
    const tab = await browser.open(server.url(`/errors/${name}.html`));
    await tab.page.waitForSelector('#dc-root .sc-host');
    // The re-read of the page renders the template again.
    await settleTab(tab);
    return tab;
  }

  async function hostOf(page) {
    return page.evaluate(() => {
      const host = document.querySelector('#dc-root > .sc-host');
      const badge = host.querySelector(':scope > .sc-logic-error');
      return {
        hostClass: host.className,
        name: host.getAttribute('data-sc-name'),
        badge: badge && badge.textContent,
        badgeFirst: !!badge && host.firstElementChild === badge,
        chrome: badge && badge.getAttribute('data-dc-chrome'),
        label: document.getElementById('label')?.textContent ?? null,
        staticText: document.getElementById('static')?.textContent ?? null,
      };
    });
  }

  const logicFailures = [
    // [fixture, badge text, what the console must show besides the unresolved binding]
    ['ctor', 'ctor: ctor boom', (errors) => errors.some((t) => t.includes('ctor boom'))],
    ['render-vals', 'render-vals.renderVals(): renderVals boom', (errors) => errors.some((t) => t.includes('renderVals boom'))],
    ['no-component', 'no-component.dc.html: <script data-dc-script> must define `class Component extends DCLogic`', (errors) => errors.length === 0],
    ['syntax', null, (errors) => errors.length === 1 &&
      errors[0].startsWith('[dc-runtime] logic class eval FAILED for syntax \u2014 the template renders with props only. SyntaxError')],
  ];

  test('a failing logic shows the badge over the template rendered with props only', async (t) => {
    for (const [name, badge, consoleOk] of logicFailures) {
      await t.test(name, async () => {
        const tab = await open(name);
        const host = await hostOf(tab.page);
        const errors = pageErrors(tab);
        if (badge === null) {
          // The badge carries the engine's own syntax error message, which the console shows too.
          assert.match(host.badge, new RegExp(`^${name}: \\S`));
          assert.ok(errors[0]?.includes(host.badge.slice(name.length + 2)), `console: ${errors}`);
        } else {
          assert.equal(host.badge, badge);
        }
        assert.deepEqual({ ...host, badge: undefined }, {
          hostClass: 'sc-host sc-has-error', name, badge: undefined, badgeFirst: true, chrome: '', label: '[]', staticText: 'static text',
        });
        assert.ok(consoleOk(errors), `console errors: ${JSON.stringify(errors)}`);
        assert.deepEqual(consoleTexts(tab, 'warning'), [unresolvedLabel(name)]);
        assert.deepEqual(tab.errors, []);
        // The base class has no render values: the page's actions change nothing visible.
        await tab.page.click('#poke', { force: true });
        assert.equal(await tab.page.textContent('#label'), '[]');
        await tab.page.close();
      });
    }
  });

  test('the badge sits at the host\'s top left, above everything, ignoring the pointer', async () => {
    const tab = await open('ctor');
    const look = await tab.page.evaluate(() => {
      const host = document.querySelector('.sc-host');
      const badge = host.querySelector('.sc-logic-error');
      const b = getComputedStyle(badge);
      const hb = host.getBoundingClientRect();
      const bb = badge.getBoundingClientRect();
      return {
        hostPosition: getComputedStyle(host).position,
        offset: [bb.left - hb.left, bb.top - hb.top],
        style: [b.position, b.zIndex, b.backgroundColor, b.color, b.fontSize, b.borderRadius, b.whiteSpace, b.pointerEvents, b.paddingTop, b.paddingLeft],
      };
    });
    assert.deepEqual(look, {
      hostPosition: 'relative',
      offset: [8, 8],
      style: ['absolute', '2147483647', 'rgb(176, 0, 32)', 'rgb(255, 255, 255)', '12px', '4px', 'pre-wrap', 'none', '6px', '10px'],
    });
    await tab.page.close();
  });

  test('a throwing lifecycle method is logged and otherwise ignored', async () => {
    const tab = await open('lifecycle');
    await tab.page.waitForFunction(() => document.getElementById('label').textContent === '[after]');
    const host = await hostOf(tab.page);
    assert.equal(host.hostClass, 'sc-host');
    assert.equal(host.badge, null);
    assert.ok(consoleTexts(tab, 'error').some((t) => t.includes('mount boom')));
    assert.deepEqual(tab.errors, []);
    await tab.page.close();
  });

  test('a render error below the host shows the badge and a placeholder instead of the template', async () => {
    const tab = await open('render');
    const shown = await tab.page.evaluate(() => {
      const host = document.querySelector('#dc-root > .sc-host');
      const placeholder = host.querySelector(':scope > .sc-placeholder');
      return {
        hostClass: host.className,
        badge: host.querySelector(':scope > .sc-logic-error').textContent,
        placeholderTitle: placeholder.title,
        placeholderError: placeholder.querySelector('.sc-placeholder-error').textContent,
        face: !!document.getElementById('face'),
        look: (() => {
          const box = getComputedStyle(placeholder);
          const text = getComputedStyle(placeholder.querySelector('.sc-placeholder-error'));
          return {
            box: [box.backgroundColor, box.borderTopWidth, box.borderTopStyle, box.borderTopColor, box.borderTopLeftRadius, box.width, box.height],
            text: [text.fontSize, /monospace/.test(text.fontFamily), text.color, text.paddingTop, text.paddingLeft],
          };
        })(),
      };
    });
    assert.equal(shown.hostClass, 'sc-host sc-has-error');
    assert.match(shown.badge, /^render: .*#31/);
    assert.equal(shown.placeholderError, shown.badge);
    assert.equal(shown.placeholderTitle, 'render');
    assert.equal(shown.face, false);
    assert.deepEqual(shown.look, {
      box: ['rgba(255, 255, 255, 0.3)', '1px', 'solid', 'rgba(0, 0, 0, 0.5)', '2px', `${await tab.page.$eval('.sc-host', (h) => h.clientWidth)}px`, '60px'],
      text: ['11px', true, 'rgba(0, 0, 0, 0.7)', '4px', '8px'],
    });
    assert.ok(consoleTexts(tab, 'error').some((t) => t.startsWith('[dc-runtime] render error in <render>:')));
    assert.deepEqual(tab.errors, []);
    await tab.page.close();
  });
});
