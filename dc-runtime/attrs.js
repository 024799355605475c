// Bindings in text and attribute values, and style text.

// Splits text at each {{ ... }} (up to the first following "}}", across lines) into
// literal parts { text } and expression parts { expr } (untrimmed). An unclosed "{{"
// stays literal.
function splitBindings(text) {
  const parts = [];
  let pos = 0;
  while (pos < text.length) {
    const open = text.indexOf('{{', pos);
    const close = open < 0 ? -1 : text.indexOf('}}', open + 2);
    if (open < 0 || close < 0) {
      parts.push({ text: text.slice(pos) });
      break;
    }
    if (open > pos) parts.push({ text: text.slice(pos, open) });
    parts.push({ expr: text.slice(open + 2, close) });
    pos = close + 2;
  }
  return parts;
}

function isBlank(text) {
  return text.trim() === '';
}

function textOfValue(value) {
  return value == null ? '' : String(value);
}

// A getter of an attribute's value from a scope: the value itself for a whole binding,
// text for bindings among text, the literal text otherwise. `nameOf` as for compileExpr.
function compileAttr(raw, nameOf = scopeName) {
  const text = String(raw == null ? '' : raw);
  const parts = splitBindings(text);
  const exprs = parts.filter((p) => p.expr !== undefined);
  if (exprs.length === 0) return () => text;
  if (exprs.length === 1 && parts.every((p) => p.expr !== undefined || isBlank(p.text))) return compileExpr(exprs[0].expr, nameOf);
  const pieces = parts.map((p) => (p.expr !== undefined ? compileExpr(p.expr, nameOf) : p.text));
  return (scope) => {
    let out = '';
    for (const piece of pieces) out += typeof piece === 'function' ? textOfValue(piece(scope)) : piece;
    return out;
  };
}

function camelFromKebab(name) {
  return name.replace(/-([a-z])/g, (m, c) => c.toUpperCase());
}

// "a-b: x; --v: y" -> { aB: "x", "--v": "y" }. A ";" inside a value is not protected.
function cssToObj(css) {
  const style = {};
  for (const piece of String(css == null ? '' : css).split(';')) {
    const colon = piece.indexOf(':');
    if (colon < 0) continue;
    const name = piece.slice(0, colon).trim();
    if (name === '') continue;
    style[name.startsWith('--') ? name : camelFromKebab(name)] = piece.slice(colon + 1).trim();
  }
  return style;
}

const DOM_EVENT_PROPS = {
  onclick: 'onClick', onchange: 'onChange', oninput: 'onInput', onsubmit: 'onSubmit',
  onkeydown: 'onKeyDown', onkeyup: 'onKeyUp', onkeypress: 'onKeyPress',
  onmousedown: 'onMouseDown', onmouseup: 'onMouseUp', onmouseenter: 'onMouseEnter', onmouseleave: 'onMouseLeave',
  onfocus: 'onFocus', onblur: 'onBlur', ondoubleclick: 'onDoubleClick', oncontextmenu: 'onContextMenu',
};

// The encoded attribute name as a React prop name.
function propNameOf(attrName) {
  let name = attrName;
  if (name.startsWith('sc-camel-')) name = camelFromKebab(name.slice('sc-camel-'.length));
  if (name === 'class') return 'className';
  if (name === 'for') return 'htmlFor';
  if (name.startsWith('on')) {
    if (Object.prototype.hasOwnProperty.call(DOM_EVENT_PROPS, name)) return DOM_EVENT_PROPS[name];
    return name.slice(0, 2) + name.charAt(2).toUpperCase() + name.slice(3);
  }
  return name;
}
