import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadRuntime } from './support/load-runtime.mjs';

const { splitBindings, compileAttr, cssToObj, propNameOf } = loadRuntime();

test('splitBindings: text splitting at bindings', async (t) => {
  const cases = [
    ['no binding', 'plain text', [{ text: 'plain text' }]],
    ['empty text', '', []],
    ['binding between text', 'a {{ x }} b', [{ text: 'a ' }, { expr: ' x ' }, { text: ' b' }]],
    ['adjacent bindings', '{{x}}{{y}}', [{ expr: 'x' }, { expr: 'y' }]],
    ['binding across lines', '{{ a\n.b }}', [{ expr: ' a\n.b ' }]],
    ['binding ends at the first "}}"', '{{ a }} }}', [{ expr: ' a ' }, { text: ' }}' }]],
    ['a second "{{" inside belongs to the expression', '{{ {{ a }}', [{ expr: ' {{ a ' }]],
    ['unclosed binding stays literal', 'x {{ open', [{ text: 'x {{ open' }]],
    ['closing before opening is literal', '}} a {{', [{ text: '}} a {{' }]],
    ['literal after the last binding', '{{ n }}px', [{ expr: ' n ' }, { text: 'px' }]],
    ['empty binding', '{{}}', [{ expr: '' }]],
  ];
  for (const [what, text, expected] of cases) {
    await t.test(what, () => assert.deepEqual(splitBindings(text), expected));
  }
});

test('compileAttr', async (t) => {
  const handler = () => {};
  const object = { k: 1 };
  const scope = { handler, object, flag: false, n: 3, a: 1, b: 2, nul: null, rmsOp: 0.5, zero: 0 };
  const cases = [
    // [what, raw, expected, compare by identity]
    ['a whole binding yields a function', '{{ handler }}', handler],
    ['a whole binding with whitespace around', '  {{ flag }} ', false],
    ['a whole binding yields an object itself', '{{ object }}', object],
    ['a whole binding yields a number', '{{ zero }}', 0],
    ['a whole binding yields a literal', "{{ 'x' }}", 'x'],
    ['an unresolved whole binding is undefined', '{{ missing }}', undefined],
    ['bindings among text give text', 'a {{ n }} b', 'a 3 b'],
    ['two bindings together give text', '{{ a }}{{ b }}', '12'],
    ['two bindings with a space give text', '{{ a }} {{ b }}', '1 2'],
    ['undefined inside text is ""', 'x{{ missing }}y', 'xy'],
    ['null inside text is ""', '{{ nul }}-', '-'],
    ['false inside text is its text', 'v={{ flag }}', 'v=false'],
    ['a unit after a binding', '{{ n }}px', '3px'],
    ['style text with a value in place', 'opacity:{{ rmsOp }};transition:opacity 0.15s', 'opacity:0.5;transition:opacity 0.15s'],
    ['no binding is the literal text', 'plain', 'plain'],
    ['empty value', '', ''],
    ['an unclosed binding is literal', '{{ unclosed', '{{ unclosed'],
  ];
  for (const [what, raw, expected] of cases) {
    await t.test(what, () => assert.equal(compileAttr(raw)(scope), expected));
  }
  await t.test('the getter reads the scope it is given, each time', () => {
    const get = compileAttr('w{{ n }}');
    assert.equal(get({ n: 1 }), 'w1');
    assert.equal(get({ n: 2 }), 'w2');
  });
});

test('cssToObj', async (t) => {
  const cases = [
    ['two declarations', 'opacity:0.5;transition:opacity 0.15s', { opacity: '0.5', transition: 'opacity 0.15s' }],
    ['kebab case becomes camelCase', 'background-size: 10px 4px', { backgroundSize: '10px 4px' }],
    ['several dashes', 'border-top-left-radius:2px', { borderTopLeftRadius: '2px' }],
    ['vendor prefix', '-webkit-font-smoothing:antialiased', { WebkitFontSmoothing: 'antialiased' }],
    ['CSS variables stay as written', '--meter-fill: red; --x-y:1', { '--meter-fill': 'red', '--x-y': '1' }],
    ['names and values are trimmed', '  color :  red  ', { color: 'red' }],
    ['pieces without ":" are skipped', 'color:red;;junk;width:3px;', { color: 'red', width: '3px' }],
    ['the value is everything after the first ":"', 'background:url(http://x/y)', { background: 'url(http://x/y)' }],
    ['";" inside a value is not protected', 'background:url(data:a;b)', { background: 'url(data:a' }],
    ['empty text', '', {}],
    ['a piece without a name is skipped', ':red;color:blue', { color: 'blue' }],
  ];
  for (const [what, css, expected] of cases) {
    await t.test(what, () => assert.deepEqual(cssToObj(css), expected));
  }
});

test('propNameOf: attribute names as React props', async (t) => {
  const cases = [
    ['class', 'className'],
    ['for', 'htmlFor'],
    ['sc-camel-on-mouse-enter', 'onMouseEnter'],
    ['sc-camel-view-box', 'viewBox'],
    ['sc-camel-on-click', 'onClick'],
    ['onclick', 'onClick'], ['onchange', 'onChange'], ['oninput', 'onInput'], ['onsubmit', 'onSubmit'],
    ['onkeydown', 'onKeyDown'], ['onkeyup', 'onKeyUp'], ['onkeypress', 'onKeyPress'],
    ['onmousedown', 'onMouseDown'], ['onmouseup', 'onMouseUp'], ['onmouseenter', 'onMouseEnter'],
    ['onmouseleave', 'onMouseLeave'], ['onfocus', 'onFocus'], ['onblur', 'onBlur'],
    ['ondoubleclick', 'onDoubleClick'], ['oncontextmenu', 'onContextMenu'],
    ['onpointerdown', 'onPointerdown'],
    ['data-bind', 'data-bind'],
    ['stroke-width', 'stroke-width'],
    ['style', 'style'],
    ['id', 'id'],
  ];
  for (const [attr, prop] of cases) {
    await t.test(`${attr} -> ${prop}`, () => assert.equal(propNameOf(attr), prop));
  }
});
