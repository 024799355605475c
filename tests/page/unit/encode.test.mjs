import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadRuntime } from './support/load-runtime.mjs';

const { encodeCase } = loadRuntime();

const cases = [
  // [what, input, expected]
  ['self-closing x-import is expanded', '<x-import from="m.js"/>', '<x-import from="m.js"></x-import>'],
  ['self-closing dc-import with a space', '<dc-import name="a" />', '<dc-import name="a"></dc-import>'],
  ['self-closing import without attributes', '<dc-import/>', '<dc-import></dc-import>'],
  ['self-closing import in capitals', '<X-IMPORT src="a"/>', '<X-IMPORT src="a"></X-IMPORT>'],
  ['an import with a closing tag is left alone', '<dc-import name="a"></dc-import>', '<dc-import name="a"></dc-import>'],
  ['helmet tags', '<helmet><style>p{}</style></helmet>', '<sc-helmet><style>p{}</style></sc-helmet>'],
  ['helmet tags in capitals, with attributes', '<HELMET data-x="1"></Helmet>', '<sc-helmet data-x="1"></sc-helmet>'],
  ['a longer tag name is not a helmet', '<helmets></helmets>', '<helmets></helmets>'],
  ['camelCase handler attribute', '<div onClick="{{ f }}">', '<div sc-camel-on-click="{{ f }}">'],
  ['camelCase SVG attribute', '<svg viewBox="0 0 1 1">', '<svg sc-camel-view-box="0 0 1 1">'],
  ['several capitals, spaces around "="', '<span onMouseEnter = "x">', '<span sc-camel-on-mouse-enter = "x">'],
  ['digits after the capital', '<a dataX2="1">', '<a sc-camel-data-x2="1">'],
  ['line break before the name', '<g\nclipPath="url(#c)">', '<g\nsc-camel-clip-path="url(#c)">'],
  ['several attributes', '<svg viewBox="v" preserveAspectRatio="none">', '<svg sc-camel-view-box="v" sc-camel-preserve-aspect-ratio="none">'],
  ['the tag name itself is not rewritten', '<linearGradient gradientUnits="u">', '<linearGradient sc-camel-gradient-units="u">'],
  ['lower-case and kebab-case names stay', '<div onclick="a" stroke-width="2" data-bind="x">', '<div onclick="a" stroke-width="2" data-bind="x">'],
  ['a name starting with a capital stays', '<a XY="1">', '<a XY="1">'],
  ['a camelCase name without "=" stays', '<iframe allowFullScreen>', '<iframe allowFullScreen>'],
  ['the rewrite is textual: it reaches text too', '<p> isOn= yes</p>', '<p> sc-camel-is-on= yes</p>'],
  ['table tags become raw', '<table><tr><td>x</td></tr></table>', '<sc-raw-table><sc-raw-tr><sc-raw-td>x</sc-raw-td></sc-raw-tr></sc-raw-table>'],
  ['the other raw tags', '<select><caption><thead><tbody><tfoot><th>', '<sc-raw-select><sc-raw-caption><sc-raw-thead><sc-raw-tbody><sc-raw-tfoot><sc-raw-th>'],
  ['raw tag in capitals, with attributes', '<TD class="a">', '<sc-raw-TD class="a">'],
  ['a longer tag name is not raw', '<tdx><trace></trace></tdx>', '<tdx><trace></trace></tdx>'],
  ['a raw tag needs whitespace or ">" after it', '<tr/>', '<tr/>'],
  ['all steps together', '<helmet></helmet><table onClick="{{x}}"><dc-import name="n"/></table>',
    '<sc-helmet></sc-helmet><sc-raw-table sc-camel-on-click="{{x}}"><dc-import name="n"></dc-import></sc-raw-table>'],
  ['plain text is unchanged', 'Level {{ avgL }} dB', 'Level {{ avgL }} dB'],
];

test('encodeCase', async (t) => {
  for (const [what, input, expected] of cases) {
    await t.test(what, () => assert.equal(encodeCase(input), expected));
  }
});
