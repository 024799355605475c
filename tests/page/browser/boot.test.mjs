// Start-up and boot: the runtime's head styles, window members, the mount point, the
// full-page style, the parent-frame notice, and what happens without React or template.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { consoleTexts, launchBrowser, pageErrors, settleTab } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { PAGE_TESTS_DIR, writeRawPage } from './support/build.mjs';
import { buildFixture } from '../fixtures/fixtures.mjs';
import { runtimeScript } from '../../../tools/page-build/assemble.mjs';

const FULL_PAGE_CSS = 'html,body{height:100%;margin:0}#dc-root,#dc-root>.sc-host{height:100%}';
const PREVIEW_PROPS = { $preview: { width: 1090, height: 520 }, mode: 'x' };

describe('boot', { timeout: 120_000 }, () => {
  let browser;
  let server;

  before(async () => {
    buildFixture('hello', { file: 'boot/preview.html', dataProps: PREVIEW_PROPS });
    buildFixture('hello', { file: 'boot/plain.html' });
    writeRawPage('boot/no-react.html',
      `<!DOCTYPE html><html><head></head><body><x-dc><p id="raw">{{ raw }}</p></x-dc><script>${runtimeScript()}</script></body></html>`);
    writeRawPage('boot/no-template.html',
      `<!DOCTYPE html><html><head></head><body><p id="own">own</p></body></html>`);
    writeRawPage('boot/frame.html',
      `<!DOCTYPE html><html><body><script>window.__got = [];addEventListener('message', (e) => window.__got.push(e.data));</script>` +
      `<iframe src="/boot/preview.html"></iframe></body></html>`);
    server = await startServer({ root: PAGE_TESTS_DIR });
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('boots into #dc-root with the runtime styles and window members in place', async () => {
    const tab = await browser.open(server.url('/boot/preview.html'));
    await tab.page.waitForSelector('#hello');
    const state = await tab.page.evaluate((fullPage) => {
      const styles = [...document.head.querySelectorAll('style')].map((s) => s.textContent);
      return {
        hello: document.getElementById('hello').textContent,
        mountParent: document.getElementById('dc-root').parentElement === document.body,
        xdc: document.querySelectorAll('x-dc').length,
        baseFirst: document.head.firstElementChild.tagName === 'STYLE' && document.head.firstElementChild.textContent.includes('.sc-logic-error'),
        hidesRawTemplate: styles.includes('x-dc{display:none!important}'),
        fullPage: styles.includes(fullPage),
        members: [typeof window.__dcBoot, window.DCLogic === window.StreamableLogic, typeof window.DCLogic, typeof window.getDC],
        sameComponent: window.getDC('preview') === window.getDC('preview'),
        reactVersion: window.React.version,
      };
    }, FULL_PAGE_CSS);
    assert.deepEqual(state, {
      hello: 'Hello world',
      mountParent: true,
      xdc: 0,
      baseFirst: true,
      hidesRawTemplate: true,
      fullPage: false,
      members: ['function', true, 'function', 'function'],
      sameComponent: true,
      reactVersion: '18.3.1',
    });
    // Nothing outside the page's own origin is ever asked for.
    const origin = server.url('/');
    assert.deepEqual(tab.requests.filter((u) => !u.startsWith(origin)), []);
    assert.deepEqual(tab.errors, []);
    assert.deepEqual(consoleTexts(tab, 'warning'), []);
  });

  test('facilities this runtime leaves out are not half there', async () => {
    const tab = await browser.open(server.url('/boot/preview.html'));
    await tab.page.waitForSelector('#hello');
    const absent = await tab.page.evaluate(() =>
      ['__dcUpdate', '__dcSetProps', '__dcRootName', '__dcAnnotatedTemplate', '__dcTemplateSource', '__dcRegistry']
        .filter((m) => m in window));
    assert.deepEqual(absent, []);
  });

  test('a page without a preview record fills the window', async () => {
    const tab = await browser.open(server.url('/boot/plain.html'));
    await tab.page.waitForSelector('#hello');
    const state = await tab.page.evaluate((fullPage) => ({
      fullPage: [...document.head.querySelectorAll('style')].some((s) => s.textContent === fullPage),
      hostHeight: document.querySelector('.sc-host').getBoundingClientRect().height,
      windowHeight: innerHeight,
    }), FULL_PAGE_CSS);
    assert.equal(state.fullPage, true);
    assert.equal(state.hostHeight, state.windowHeight);
  });

  test('a framed page tells its parent that it booted', async () => {
    const tab = await browser.open(server.url('/boot/frame.html'));
    await tab.page.waitForFunction(() => window.__got.length > 0);
    assert.deepEqual(await tab.page.evaluate(() => window.__got), [
      { type: '__dc_booted', name: 'preview', propsMeta: { mode: 'x' }, preview: { width: 1090, height: 520 } },
    ]);
  });

  test('without React the runtime reports, throws, and the page stays blank', async () => {
    const tab = await browser.open(server.url('/boot/no-react.html'));
    await settleTab(tab);
    const errors = pageErrors(tab);
    assert.equal(errors.length, 1);
    assert.match(errors[0], /^\[dc\] failed to load React or boot: Error: dc-runtime: window\.React is not available yet/);
    assert.deepEqual(tab.errors.map((e) => e.message), ['dc-runtime: window.React is not available yet']);
    const page = await tab.page.evaluate(() => ({
      mount: !!document.getElementById('dc-root'),
      rawShown: getComputedStyle(document.querySelector('x-dc')).display,
      boot: typeof window.__dcBoot,
    }));
    assert.deepEqual(page, { mount: false, rawShown: 'none', boot: 'undefined' });
    assert.deepEqual(tab.requests.filter((u) => !u.startsWith(server.url('/'))), []);
  });

  test('a document without x-dc does not boot', async () => {
    const tab = await browser.open(server.url('/boot/no-template.html'));
    // This page carries no runtime; load it here as the last script would.
    await tab.page.addScriptTag({ path: new URL('../../../node_modules/react/umd/react.production.min.js', import.meta.url).pathname });
    await tab.page.addScriptTag({ path: new URL('../../../node_modules/react-dom/umd/react-dom.production.min.js', import.meta.url).pathname });
    await tab.page.addScriptTag({ content: runtimeScript() });
    const state = await tab.page.evaluate(() => ({
      booted: window.__dcBoot(),
      mount: !!document.getElementById('dc-root'),
      own: document.getElementById('own').textContent,
    }));
    assert.deepEqual(state, { booted: undefined, mount: false, own: 'own' });
    assert.deepEqual(tab.errors, []);
  });
});
