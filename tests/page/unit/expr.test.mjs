import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadRuntime } from './support/load-runtime.mjs';

const { resolve } = loadRuntime();

const fn = () => 'handler';
const scope = {
  a: 1, b: 1, c: '1', s: 'x', n: null, u: undefined, f: false, t: true, zero: 0, fn,
  o: { b: { c: 'deep' }, 0: 'zeroKey', name: 'k', label: 'L' },
  list: ['first', 'second', 'third'],
  i: 1,
  m: { k: 'viaName', first: 'viaList', true: 'yes' },
  grid: [[1, 2], [3, 4]],
  $index: 7, _under: 'u', $dollar: 'd', a1: 'digit',
  true: 'shadowed', undefinedName: 'ignored',
};

const cases = [
  // [what, text, expected]
  ['empty text', '', undefined],
  ['blank text', '   \n\t', undefined],
  ['identifier', 'a', 1],
  ['surrounding whitespace is trimmed', '  a  ', 1],
  ['identifier with $', '$index', 7],
  ['identifier with _', '_under', 'u'],
  ['identifier starting with $', '$dollar', 'd'],
  ['identifier with a digit', 'a1', 'digit'],
  ['dotted path', 'o.b.c', 'deep'],
  ['function value itself', 'fn', fn],
  ['digits step is a key', 'list.0', 'first'],
  ['digits step on an object', 'o.0', 'zeroKey'],
  ['bracket with a variable key', 'list[i]', 'second'],
  ['bracket key is trimmed', 'list[ i ]', 'second'],
  ['bracket with a path key', 'm[o.name]', 'viaName'],
  ['nested brackets', 'm[list[0]]', 'viaList'],
  ['bracket with a number literal', 'list[2]', 'third'],
  ['bracket with a string literal', "m['k']", 'viaName'],
  ['chained brackets', 'grid[1][0]', 3],
  ['bracket then dot', 'grid[0].1', 2],
  ['bracket key from an equality', 'm[a === 1]', 'yes'],
  ['stepping from undefined', 'missing.x.y', undefined],
  ['stepping from null', 'n.x', undefined],
  ['stepping from an undefined value', 'u.x', undefined],
  ['unknown identifier', 'nothing', undefined],
  ['string length through a path', 's.length', 1],
  ['double dot', 'o..b', undefined],
  ['dash after a step', 'o.b-c', undefined],
  ['space inside a path', 'o. b', undefined],
  ['unclosed bracket', 'list[0', undefined],
  ['dot then bracket character', 'o.]', undefined],
  ['calls are not supported', 'fn()', undefined],
  ['arithmetic is not supported', 'a + b', undefined],
  ['logical and is not supported', 'a && b', undefined],
  ['conditional is not supported', 't ? a : b', undefined],
  ['less-than is not supported', 'a < b', undefined],
  ['assignment is not supported', 'a = b', undefined],
  ['leading digit', '1a', undefined],
  ['true', 'true', true],
  ['false', 'false', false],
  ['null', 'null', null],
  ['undefined', 'undefined', undefined],
  ['the word true wins over a scope name', 'true', true],
  ['a scope name that starts with a word', 'undefinedName', 'ignored'],
  ['zero', '0', 0],
  ['integer', '42', 42],
  ['negative integer', '-3', -3],
  ['decimal', '1.5', 1.5],
  ['negative decimal', '-0.25', -0.25],
  ['leading zeros', '007', 7],
  ['exponent is not a number', '1e3', undefined],
  ['plus sign is not a number', '+1', undefined],
  ['leading dot is not a number', '.5', undefined],
  ['trailing dot is not a number', '1.', undefined],
  ['lone minus', '-', undefined],
  ['single-quoted string', "'abc'", 'abc'],
  ['double-quoted string', '"abc"', 'abc'],
  ['empty string', "''", ''],
  ['no escape processing: doubled quotes', "'it''s'", "it''s"],
  ['no escape processing: backslash', "'a\\'b'", "a\\'b"],
  ['string with spaces inside', "' a b '", ' a b '],
  ['unterminated string', "'abc", undefined],
  ['mismatched quotes', '\'abc"', undefined],
  ['lone quote', "'", undefined],
  ['parenthesised path', '(a)', 1],
  ['doubly parenthesised', '((o.b.c))', 'deep'],
  ['parenthesised with inner spaces', '( s )', 'x'],
  ['parentheses that close early are not unwrapped', '(a) === (b)', true],
  ['unbalanced opening parenthesis', '(a', undefined],
  ['extra closing parenthesis', '(a))', undefined],
  ['strict equality, same', 'a === b', true],
  ['strict equality, number and text', 'a === c', false],
  ['loose equality, number and text', 'a == c', true],
  ['strict inequality', 'a !== c', true],
  ['loose inequality', 'a != c', false],
  ['null loosely equals undefined', 'n == u', true],
  ['null is not strictly undefined', 'n === u', false],
  ['equality with a number literal', 'a === 1', true],
  ['equality with a string literal', "s === 'x'", true],
  ['equality of two literals', "'a' === 'a'", true],
  ['equality without spaces', 'a===b', true],
  ['first operator splits: right side holds another', 'f === a === b', false],
  ['four equals: the right side "= b" is undefined', 'a ==== b', false],
  ['operator with nothing before it is skipped', '=== a', undefined],
  ['negation after an equality split', '!a === false', true],
  ['negated parenthesised equality', '!(a === c)', true],
  ['operator inside brackets does not split', 'list[zero === 0] === undefined', true],
  ['quotes do not hide an operator', "'a==b'", true],
  ['negation', '!t', false],
  ['negation of undefined', '!missing', true],
  ['double negation', '!!zero', false],
  ['negation with a space', '! f', true],
  ['negation before an operator start', '!== a', true],
];

test('resolve: the expression language', async (t) => {
  for (const [what, text, expected] of cases) {
    await t.test(`${what}: ${JSON.stringify(text)}`, () => {
      assert.equal(resolve(scope, text), expected);
    });
  }
});

test('resolve: no scope at all', () => {
  assert.equal(resolve(null, 'a.b'), undefined);
  assert.equal(resolve(undefined, 'a'), undefined);
  assert.equal(resolve(null, "'lit'"), 'lit');
  assert.equal(resolve(null, '(1) == (1)'), true);
});

test('resolve: a bracket key is evaluated against the same scope', () => {
  const rowScope = Object.create({ list: ['x', 'y'], pick: 1 });
  rowScope.pick = 0;
  assert.equal(resolve(rowScope, 'list[pick]'), 'x');
});
