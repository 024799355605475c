// The binding expression language: paths, literals, "!" and the four equalities.
// Anything it does not know is undefined, never an error.

const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*/;
const DIGITS = /^[0-9]+/;
const NUMBER = /^-?[0-9]+(\.[0-9]+)?$/;

// True when the "(" at 0 is closed by the last character and not before it.
function wrappedInParens(s) {
  if (s.charAt(0) !== '(' || s.charAt(s.length - 1) !== ')') return false;
  let depth = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charAt(i);
    if (c === '(') depth++;
    else if (c === ')') {
      depth--;
      if (depth === 0) return i === s.length - 1;
    }
  }
  return false;
}

// The first ===, !==, == or != outside brackets, or null. Quotes are not special here.
function findEquality(s) {
  let depth = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charAt(i);
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (depth === 0 && (c === '=' || c === '!') && s.charAt(i + 1) === '=') {
      const prev = s.charAt(i - 1);
      if (prev === '=' || prev === '!') continue;
      if (s.slice(0, i).trim() === '') continue;
      const op = s.charAt(i + 2) === '=' ? c + '==' : c + '=';
      return { at: i, op: op };
    }
  }
  return null;
}

function compareWith(op, a, b) {
  switch (op) {
    case '===': return a === b;
    case '!==': return a !== b;
    case '==': return a == b; // eslint-disable-line eqeqeq
    default: return a != b; // eslint-disable-line eqeqeq
  }
}

// Index of the "]" that closes the "[" at `open`, or -1.
function closingBracket(s, open) {
  let depth = 0;
  for (let i = open; i < s.length; i++) {
    const c = s.charAt(i);
    if (c === '[') depth++;
    else if (c === ']') {
      depth--;
      if (depth === 0) return i;
    }
  }
  return -1;
}

function resolvePath(scope, s) {
  const head = IDENTIFIER.exec(s);
  if (!head) return undefined;
  let value = scope == null ? undefined : scope[head[0]];
  let pos = head[0].length;
  while (pos < s.length) {
    let key;
    const c = s.charAt(pos);
    if (c === '.') {
      const rest = s.slice(pos + 1);
      const step = IDENTIFIER.exec(rest) || DIGITS.exec(rest);
      if (!step) return undefined;
      key = step[0];
      pos += 1 + step[0].length;
    } else if (c === '[') {
      const close = closingBracket(s, pos);
      if (close < 0) return undefined;
      key = resolve(scope, s.slice(pos + 1, close));
      pos = close + 1;
    } else {
      return undefined;
    }
    value = value == null ? undefined : value[key];
  }
  return value;
}

function resolve(scope, text) {
  const s = String(text == null ? '' : text).trim();
  if (s === '') return undefined;
  if (wrappedInParens(s)) return resolve(scope, s.slice(1, -1));
  const eq = findEquality(s);
  if (eq) {
    return compareWith(eq.op, resolve(scope, s.slice(0, eq.at)), resolve(scope, s.slice(eq.at + eq.op.length)));
  }
  if (s.charAt(0) === '!') return !resolve(scope, s.slice(1));
  if (s === 'true') return true;
  if (s === 'false') return false;
  if (s === 'null') return null;
  if (s === 'undefined') return undefined;
  if (NUMBER.test(s)) return Number(s);
  const q = s.charAt(0);
  if (s.length >= 2 && (q === '"' || q === "'") && s.charAt(s.length - 1) === q) return s.slice(1, -1);
  return resolvePath(scope, s);
}
