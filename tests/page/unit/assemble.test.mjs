import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { assemblePage, reactScripts, runtimeScript } from '../../../tools/page-build/assemble.mjs';

const parts = {
  headHtml: '<style id="hv-fonts">/*fonts*/</style>',
  templateHtml: '<helmet><style>p{}</style></helmet><p>{{ a }}</p>',
  logicJs: 'class Component extends DCLogic {}',
  dataProps: { $preview: { width: 1090, height: 520 }, note: 'a "quoted" <b> & more' },
};

test('assemblePage: document order', () => {
  const page = assemblePage(parts);
  const { react, reactDom } = reactScripts();
  const order = [
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    parts.headHtml,
    '</head>',
    `<x-dc>${parts.templateHtml}</x-dc>`,
    `<script type="text/x-dc" data-dc-script data-props="`,
    `>${parts.logicJs}</script>`,
    `<script>${react}</script>`,
    `<script>${reactDom}</script>`,
    `<script>${runtimeScript()}</script>`,
    '</body>',
  ];
  let from = 0;
  for (const piece of order) {
    const at = page.indexOf(piece, from);
    assert.ok(at >= from, `expected after position ${from}: ${piece.slice(0, 60)}`);
    from = at + piece.length;
  }
  assert.ok(page.startsWith('<!DOCTYPE html>'));
});

test('assemblePage: data-props is JSON, HTML-escaped in the attribute', () => {
  const page = assemblePage(parts);
  const attr = /data-props="([^"]*)"/.exec(page)[1];
  assert.doesNotMatch(attr, /[<>"]/);
  const unescaped = attr.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  assert.deepEqual(JSON.parse(unescaped), parts.dataProps);
  assert.doesNotMatch(assemblePage({ ...parts, dataProps: null }), /data-props=/);
});

test('assemblePage: refuses parts that would break the page', async (t) => {
  const cases = [
    ['logic that would end its script', { logicJs: 'const s = "</script>";' }],
    ['logic in capitals that would end its script', { logicJs: 'const s = "</SCRIPT";' }],
    ['logic with a comment opener', { logicJs: 'const s = "<!--";' }],
    ['a template that would end the x-dc element', { templateHtml: '<p></x-dc></p>' }],
    ['no template', { templateHtml: undefined }],
  ];
  for (const [what, change] of cases) {
    await t.test(what, () => assert.throws(() => assemblePage({ ...parts, ...change }), /page build/));
  }
});

test('React and ReactDOM are the 18.3.1 production builds', () => {
  const { react, reactDom } = reactScripts();
  const sandbox = vm.createContext({});
  vm.runInContext('var self = globalThis;', sandbox);
  vm.runInContext(react, sandbox);
  vm.runInContext(reactDom, sandbox);
  assert.equal(sandbox.React.version, '18.3.1');
  // ReactDOM's published 18.3.1 build reports its release candidate's full version.
  assert.match(sandbox.ReactDOM.version, /^18\.3\.1(-|$)/);
  assert.equal(typeof sandbox.ReactDOM.createRoot, 'function');
  assert.match(react, /react\.production\.min\.js/);
  assert.match(reactDom, /react-dom\.production\.min\.js/);
});

test('the runtime refers to no outside address', () => {
  const runtime = runtimeScript();
  assert.doesNotMatch(runtime, /\b(https?:)?\/\/[a-z0-9.-]+\.[a-z]{2,}/i);
  assert.doesNotMatch(runtime, /integrity|crossOrigin|unpkg|jsdelivr|cdnjs/i);
  assert.doesNotThrow(() => new Function(runtime));
});

test('the runtime source is ASCII', () => {
  assert.doesNotMatch(runtimeScript(), /[^\x00-\x7f]/);
});
