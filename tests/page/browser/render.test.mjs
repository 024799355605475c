// Rendering a compiled template through React: state, loops, conditions, handlers,
// SVG attribute case and DOM identity across re-renders.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';

describe('rendering', { timeout: 120_000 }, () => {
  let browser;
  let server;
  let tab;

  before(async () => {
    buildFixture('render', { file: 'render/render.html' });
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
    tab = await browser.open(server.url('/render/render.html'));
    await tab.page.waitForFunction(() => window.__mounts === 1);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const text = (selector) => tab.page.textContent(selector);
  const renders = () => tab.page.evaluate(() => window.__renders);
  // Two frames: anything React still had scheduled has rendered by then.
  const settle = () => tab.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

  test('boots through a concurrent React root', async () => {
    const root = await tab.page.evaluate(() => {
      const mount = document.getElementById('dc-root');
      return {
        xdc: document.querySelectorAll('x-dc').length,
        concurrent: Object.keys(mount).some((k) => k.startsWith('__reactContainer$')),
        legacy: '_reactRootContainer' in mount,
        host: mount.firstElementChild.className,
        face: !!mount.querySelector('.sc-host > #face'),
      };
    });
    assert.deepEqual(root, { xdc: 0, concurrent: true, legacy: false, host: 'sc-host', face: true });
    assert.deepEqual(tab.errors, []);
  });

  test('setState twice in one task renders once, and the second call sees the first', async (t) => {
    const ways = [
      ['a click handler', () => tab.page.click('#twice')],
      ['a timer callback', () => tab.page.evaluate(() => new Promise((r) => setTimeout(() => { window.__logic.bumpTwice(); r(); }, 0)))],
      ['an evaluated script', () => tab.page.evaluate(() => window.__logic.bumpTwice())],
    ];
    for (const [way, act] of ways) {
      await t.test(way, async () => {
        await settle();
        const count = Number(await text('#count'));
        const before = await renders();
        await act();
        await tab.page.waitForFunction((want) => document.getElementById('count').textContent === String(want), count + 2);
        await settle();
        assert.equal(await renders(), before + 1);
        assert.equal(await tab.page.evaluate(() => window.__logic.state.count), count + 2);
      });
    }
  });

  test('text bindings: 0 shows, false and null show nothing, elements render in place', async () => {
    assert.equal(
      await tab.page.innerHTML('#values'),
      '[<span class="sc-interp">0</span>][][][<em id="el">x</em>][<span class="sc-interp">t</span>]',
    );
    assert.equal(await tab.page.innerHTML('#keep-space'), ' ');
  });

  test('attribute bindings: text, data attributes and style text as a style object', async () => {
    const face = await tab.page.evaluate(() => {
      const el = document.getElementById('face');
      return { skin: el.dataset.skin, bind: el.dataset.bind, opacity: el.style.opacity, transition: el.style.transition, tpl: el.getAttribute('data-dc-tpl') };
    });
    assert.deepEqual(face, { skin: 'dark', bind: 'skin', opacity: '0.5', transition: 'opacity 0.15s', tpl: '2' });
  });

  test('sc-for nested two deep, with $index of each level', async () => {
    const groups = await tab.page.$$eval('#groups section', (sections) => sections.map((s) => ({
      name: s.dataset.name,
      cells: [...s.querySelectorAll('.cell')].map((c) => c.textContent),
      outerIndex: s.querySelector('.outer-index').textContent,
    })));
    assert.deepEqual(groups, [
      { name: 'g0', cells: ['g0:a:0', 'g0:b:1'], outerIndex: '0' },
      { name: 'g1', cells: ['g1:c:0'], outerIndex: '1' },
      { name: 'g2', cells: [], outerIndex: '2' },
    ]);
  });

  test('sc-for: an inner loop variable shadows the outer one of the same name', async () => {
    const rows = await tab.page.$$eval('#shadow ul', (uls) => uls.map((ul) => ul.textContent));
    assert.deepEqual(rows, ['p-0q-1L0', 'r-0L1']);
  });

  test('sc-if renders its children only while the value is truthy; a hint is not used', async () => {
    const shown = () => tab.page.evaluate(() => ['if-a', 'if-not-a', 'hinted'].filter((id) => document.getElementById(id)));
    assert.deepEqual(await shown(), ['if-a']);
    await tab.page.click('#toggle');
    await tab.page.waitForSelector('#if-not-a');
    assert.deepEqual(await shown(), ['if-not-a']);
    await tab.page.click('#toggle');
    await tab.page.waitForSelector('#if-a');
    assert.deepEqual(await shown(), ['if-a']);
  });

  test('whole-attribute function bindings reach React as handlers', async () => {
    await tab.page.evaluate(() => { window.__logic.events.length = 0; });
    await tab.page.hover('#hot');
    await tab.page.mouse.down();
    await tab.page.mouse.up();
    await tab.page.hover('#count');
    assert.deepEqual(await tab.page.evaluate(() => window.__logic.events), ['enter', 'down', 'up', 'leave']);
    const attrs = await tab.page.$eval('#hot', (el) => el.getAttributeNames());
    assert.deepEqual(attrs.filter((n) => n.toLowerCase().startsWith('on')), []);
  });

  test('camelCase SVG attributes keep their case; kebab-case ones pass unchanged', async () => {
    const svg = await tab.page.evaluate(() => {
      const root = document.getElementById('svg');
      const lg = document.getElementById('lg');
      const rect = document.getElementById('probe');
      return {
        viewBox: root.getAttribute('viewBox'),
        viewBoxWidth: root.viewBox.baseVal.width,
        gradient: [lg.namespaceURI, lg.localName, lg.getAttribute('gradientUnits')],
        strokeWidth: rect.getAttribute('stroke-width'),
      };
    });
    assert.deepEqual(svg, {
      viewBox: '0 0 20 10',
      viewBoxWidth: 20,
      gradient: ['http://www.w3.org/2000/svg', 'linearGradient', 'userSpaceOnUse'],
      strokeWidth: '2',
    });
  });

  test('the same DOM nodes survive re-renders', async () => {
    const marked = await tab.page.evaluate(() => {
      const all = [...document.querySelectorAll('#dc-root *')];
      all.forEach((el, i) => { el.__mark = i; });
      return all.length;
    });
    const before = await renders();
    for (let i = 0; i < 3; i++) await tab.page.click('#twice');
    await tab.page.waitForFunction((want) => window.__renders >= want, before + 3);
    const after = await tab.page.evaluate(() => {
      const all = [...document.querySelectorAll('#dc-root *')];
      return { count: all.length, unmarked: all.filter((el) => el.__mark === undefined).length, ordered: all.every((el, i) => el.__mark === i) };
    });
    assert.deepEqual(after, { count: marked, unmarked: 0, ordered: true });
  });
});
