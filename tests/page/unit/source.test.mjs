import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadRuntime } from './support/load-runtime.mjs';

// The browser's DOMParser is stood in for by a stub that hands back a document holding
// the logic script of the case (or none) and records what it was asked to parse.
function stubParser() {
  const calls = [];
  let script = null;
  class DOMParser {
    parseFromString(text, type) {
      calls.push({ text, type });
      return {
        querySelector: (selector) => (selector === 'script[data-dc-script]' ? script : null),
      };
    }
  }
  return {
    DOMParser,
    calls,
    withScript(s) {
      script = s && { textContent: s.text, getAttribute: (name) => (name === 'data-props' ? s.dataProps ?? null : null) };
    },
  };
}

const parser = stubParser();
const { parseDataProps, parseDcText, dcNameFromPath } = loadRuntime({ DOMParser: parser.DOMParser });

test('parseDataProps', async (t) => {
  const none = { props: null, preview: null };
  const cases = [
    ["the page's own", '{"$preview":{"width":1090,"height":520}}', { props: null, preview: { width: 1090, height: 520 } }],
    ['props beside meta entries', '{"a":1,"$preview":{"w":1},"$other":2}', { props: { a: 1 }, preview: { w: 1 } }],
    ['props only', '{"skin":"light","n":null}', { props: { skin: 'light', n: null }, preview: null }],
    ['other "$" keys are dropped', '{"$mode":"x"}', none],
    ['a preview that is not an object', '{"$preview":5}', none],
    ['a preview that is null', '{"$preview":null}', none],
    ['a preview that is an array', '{"$preview":[1,2]}', none],
    ['an empty object', '{}', none],
    ['an array', '[1,2]', none],
    ['a number', '3', none],
    ['null', 'null', none],
    ['a string', '"x"', none],
    ['not JSON', '{bad', none],
    ['empty text', '', none],
    ['no attribute', null, none],
  ];
  for (const [what, raw, expected] of cases) {
    await t.test(what, () => assert.deepEqual(parseDataProps(raw), expected));
  }
});

test('dcNameFromPath', async (t) => {
  const cases = [
    ['/x/meter.dc.html', 'meter'],
    ['/Vorlund%20embed.html', 'Vorlund embed'],
    ['/a/b/page.htm', 'page'],
    ['/a/b/page.html', 'page'],
    ['/x/METER.DC.HTML', 'METER'],
    ['/x/a.dc.htm', 'a.dc'],
    ['/x/a.html.html', 'a.html'],
    ['/x/file.txt', 'file.txt'],
    ['/x/a%2Fb.html', 'b'],
    ['/x/bad%E0%A4%A.html', 'bad%E0%A4%A'],
    ['name', 'name'],
    ['/dir/', 'Root'],
    ['/', 'Root'],
    ['', 'Root'],
    ['/dir/.html', 'Root'],
  ];
  for (const [path, name] of cases) {
    await t.test(`${JSON.stringify(path)} -> ${name}`, () => assert.equal(dcNameFromPath(path), name));
  }
});

test('parseDcText: the template from raw page text', async (t) => {
  const cases = [
    ['inside a page', '<html><body><x-dc><div a="1">T</div></x-dc><script></script></body></html>', '<div a="1">T</div>'],
    ['opening tag with attributes', '<x-dc data-a="1">T</x-dc>', 'T'],
    ['opening tag with a line break', '<x-dc\n class="a">T</x-dc >', 'T'],
    ['tags in capitals', '<X-DC>T</X-DC>', 'T'],
    ['a longer tag name is not x-dc', '<x-dcx>no</x-dcx><x-dc>yes</x-dc>', 'yes'],
    ['a closing tag before the opening one is ignored', '</x-dc><x-dc>T</x-dc>', 'T'],
    ['nested x-dc elements are kept whole', '<x-dc>a<x-dc>b</x-dc>c</x-dc>', 'a<x-dc>b</x-dc>c'],
    ['only the first element counts', '<x-dc>one</x-dc><x-dc>two</x-dc>', 'one'],
    ['text is taken as written', '<x-dc><svg viewBox="0 0 1 1" onMouseEnter="{{ f }}"/></x-dc>', '<svg viewBox="0 0 1 1" onMouseEnter="{{ f }}"/>'],
    ['an empty template', '<x-dc></x-dc>', ''],
  ];
  for (const [what, src, template] of cases) {
    await t.test(what, () => {
      parser.withScript(null);
      assert.deepEqual(parseDcText(src), { template, js: '', props: null, preview: null });
    });
  }
  for (const [what, src] of [['no opening tag', '<div></div>'], ['no closing tag', '<x-dc><div></div>'], ['not text', null]]) {
    await t.test(`no result: ${what}`, () => assert.equal(parseDcText(src), null));
  }
});

test('parseDcText: logic text and data-props come from the page parsed as HTML', () => {
  const src = '<x-dc><p>{{ a }}</p></x-dc><script type="text/x-dc" data-dc-script>class Component extends DCLogic {}</script>';
  parser.withScript({ text: 'class Component extends DCLogic {}', dataProps: '{"k":2,"$preview":{"width":3,"height":4}}' });
  parser.calls.length = 0;
  assert.deepEqual(parseDcText(src), {
    template: '<p>{{ a }}</p>',
    js: 'class Component extends DCLogic {}',
    props: { k: 2 },
    preview: { width: 3, height: 4 },
  });
  assert.deepEqual(parser.calls, [{ text: src, type: 'text/html' }]);
});
