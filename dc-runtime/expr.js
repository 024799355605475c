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

const nothing = () => undefined;

// The getter of a name at the head of a path: by default a property of the scope. A
// template passes its own, which knows the names of the rows it is inside (compiler.js).
function scopeName(name) {
  return (scope) => (scope == null ? undefined : scope[name]);
}

// A getter for a path (name, .step, [expr] steps), or `nothing` when the text is no path.
function compilePath(s, nameOf) {
  const head = IDENTIFIER.exec(s);
  if (!head) return nothing;
  const first = nameOf(head[0]);
  const steps = []; // a constant key, or a getter of the key
  let pos = head[0].length;
  while (pos < s.length) {
    const c = s.charAt(pos);
    if (c === '.') {
      const rest = s.slice(pos + 1);
      const step = IDENTIFIER.exec(rest) || DIGITS.exec(rest);
      if (!step) return nothing;
      steps.push({ key: step[0] });
      pos += 1 + step[0].length;
    } else if (c === '[') {
      const close = closingBracket(s, pos);
      if (close < 0) return nothing;
      steps.push({ keyOf: compileExpr(s.slice(pos + 1, close), nameOf) });
      pos = close + 1;
    } else {
      return nothing;
    }
  }
  return (scope) => {
    let value = first(scope);
    for (const step of steps) {
      const key = step.keyOf ? step.keyOf(scope) : step.key;
      value = value == null ? undefined : value[key];
    }
    return value;
  };
}

// Compiles expression text once into a getter of its value from a scope: a template
// is compiled once and rendered on every push, so the text is not parsed again.
// `nameOf` gives the getter of a name at the head of a path (scopeName by default).
function compileExpr(text, nameOf = scopeName) {
  const s = String(text == null ? '' : text).trim();
  if (s === '') return nothing;
  if (wrappedInParens(s)) return compileExpr(s.slice(1, -1), nameOf);
  const eq = findEquality(s);
  if (eq) {
    const left = compileExpr(s.slice(0, eq.at), nameOf);
    const right = compileExpr(s.slice(eq.at + eq.op.length), nameOf);
    return (scope) => compareWith(eq.op, left(scope), right(scope));
  }
  if (s.charAt(0) === '!') {
    const operand = compileExpr(s.slice(1), nameOf);
    return (scope) => !operand(scope);
  }
  const literal = literalOf(s);
  if (literal) return () => literal.value;
  return compilePath(s, nameOf);
}

// { value } for a literal (true, false, null, undefined, a number, a quoted string), else null.
function literalOf(s) {
  if (s === 'true') return { value: true };
  if (s === 'false') return { value: false };
  if (s === 'null') return { value: null };
  if (s === 'undefined') return { value: undefined };
  if (NUMBER.test(s)) return { value: Number(s) };
  const q = s.charAt(0);
  if (s.length >= 2 && (q === '"' || q === "'") && s.charAt(s.length - 1) === q) return { value: s.slice(1, -1) };
  return null;
}

function resolve(scope, text) {
  return compileExpr(text)(scope);
}
