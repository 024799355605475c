// Compiles a template once into builders; each render runs the builders against a
// frame and returns React nodes keyed by position, so the DOM stays put between renders.
// Every builder also gets its position's render memory (memo.js) and gives back the
// node it gave last time when nothing it shows has changed.
//
// A frame is what the bindings see: the render's scope (`top`) and, inside an sc-for,
// the row's item and index, linked to the frame around the loop. Which name means a
// row's item and which the scope's is known when the template is compiled, from the
// loops around each binding; a render looks names up without building scope objects.

// Text of line breaks and tabs only is layout in the source, not content.
const LAYOUT_ONLY_TEXT = /^[\n\r\t\f]*$/;

function nameForMessages(ctx) {
  return (ctx && ctx.__name) || 'template';
}

function compileTemplate(html, host) {
  const R = reactLib();
  const env = { h: R.createElement, Fragment: R.Fragment, isValidElement: R.isValidElement, host: host, helmets: 0 };
  const holder = document.createElement('template');
  holder.innerHTML = encodeCase(html);
  const content = holder.content;
  const elements = content.querySelectorAll('*');
  for (let i = 0; i < elements.length; i++) elements[i].setAttribute('data-dc-tpl', String(i));
  const annotated = holder.innerHTML;
  const builders = buildChildren(content, env, []);
  const memoryOf = templateMemory();
  return {
    annotated: annotated,
    render: (scope, ctx) => renderChildren(builders, { top: scope || {}, item: undefined, index: undefined, up: null }, ctx, memoryOf(ctx)),
  };
}

// The getter of a name from a frame, inside the loops `loops` (their "as" names,
// outermost first): the innermost row's index for $index, the item of the innermost
// row named so, else the scope's value: a row's own names hide the scope's.
function frameNames(loops) {
  const fromRow = (hops, pick) => (frame) => {
    let f = frame;
    for (let i = 0; i < hops; i++) f = f.up;
    return pick(f);
  };
  return (name) => {
    for (let k = loops.length - 1; k >= 0; k--) {
      const hops = loops.length - 1 - k;
      if (name === '$index') return fromRow(hops, (f) => f.index);
      if (name === loops[k]) return fromRow(hops, (f) => f.item);
    }
    return (frame) => frame.top[name];
  };
}

function buildChildren(parent, env, loops) {
  const builders = [];
  for (let node = parent.firstChild; node; node = node.nextSibling) {
    const build = buildNode(node, env, loops);
    if (build) builders.push(build);
  }
  return builders;
}

function renderChildren(builders, frame, ctx, slot) {
  return builders.map((build, i) => build(frame, ctx, i, childSlot(slot, i)));
}

function buildNode(node, env, loops) {
  if (node.nodeType === 3) return buildText(node.nodeValue, env, loops);
  if (node.nodeType !== 1) return null;
  switch (node.localName) {
    case 'sc-for': return buildFor(node, env, loops);
    case 'sc-if': return buildIf(node, env, loops);
    case 'sc-helmet': return buildHelmet(node, env);
    case 'dc-import':
    case 'x-import': return buildUnsupportedImport(node, env);
    default: return buildElement(node, env, loops);
  }
}

function buildText(text, env, loops) {
  if (text.indexOf('{{') < 0) {
    if (LAYOUT_ONLY_TEXT.test(text)) return null;
    return () => text;
  }
  const parts = splitBindings(text);
  const nameOf = frameNames(loops);
  const getters = parts.map((part) => (part.expr === undefined ? null : compileExpr(part.expr, nameOf)));
  return (frame, ctx, key, slot) => {
    const values = parts.map((part, i) => (getters[i] ? getters[i](frame) : part.text));
    // How an unresolved value shows depends on the editor flag too.
    if (values.indexOf(undefined) >= 0) values.push(editorOn());
    return memoNode(slot, values, null, () => {
      const nodes = parts.map((part, i) => (part.expr === undefined ? part.text : interpolate(part.expr, values[i], ctx, env)));
      return env.h(env.Fragment, { key: key }, ...nodes);
    });
  };
}

function editorOn() {
  return !!(document.body && document.body.hasAttribute('data-dc-editor-on'));
}

function interpolate(expr, value, ctx, env) {
  if (value === undefined) {
    const shown = expr.trim();
    if (editorOn()) {
      return env.h('span', { className: 'sc-interp sc-unresolved' }, '{{ ' + shown + ' }}');
    }
    const name = nameForMessages(ctx);
    warnOnce(name, '{{' + shown, `[dc-runtime] ${name}: {{ ${shown} }} never resolved \u2014 rendered as empty`);
    return null;
  }
  if (env.isValidElement(value) || Array.isArray(value)) return value;
  if (value === null || typeof value === 'boolean') return null;
  return env.h('span', { className: 'sc-interp' }, String(value));
}

function buildFor(node, env, loops) {
  const listText = node.getAttribute('list') || '';
  const listOf = compileAttr(listText, frameNames(loops));
  const as = node.getAttribute('as') || 'item';
  const children = buildChildren(node, env, loops.concat([as]));
  return (frame, ctx, key, slot) => {
    const list = listOf(frame);
    if (!Array.isArray(list)) {
      if (list !== undefined && list !== null) {
        const name = nameForMessages(ctx);
        warnOnce(name, 'sc-for' + listText, `[dc-runtime] ${name}: sc-for list="${listText}" is not an array (${typeof list})`);
      }
      return null;
    }
    const rows = list.map((item, i) => {
      const rowSlot = childSlot(slot, i);
      const kids = renderChildren(children, { top: frame.top, item: item, index: i, up: frame }, ctx, rowSlot);
      return memoNode(rowSlot, null, kids, () => env.h(env.Fragment, { key: i }, ...kids));
    });
    if (slot.slots) slot.slots.length = Math.min(slot.slots.length, list.length);
    return memoNode(slot, null, rows, () => env.h(env.Fragment, { key: key }, rows));
  };
}

function buildIf(node, env, loops) {
  const valueOf = compileAttr(node.getAttribute('value') || '', frameNames(loops));
  const children = buildChildren(node, env, loops);
  return (frame, ctx, key, slot) => {
    if (!valueOf(frame)) return null;
    const kids = renderChildren(children, frame, ctx, slot);
    return memoNode(slot, null, kids, () => env.h(env.Fragment, { key: key }, ...kids));
  };
}

function buildHelmet(node, env) {
  const apply = env.host.helmet(node, env.helmets++);
  return (frame, ctx) => {
    apply(ctx);
    return null;
  };
}

// Nested and external components are not part of this runtime; show where one was asked for.
function buildUnsupportedImport(node, env) {
  const error = `<${node.localName}> is not available in this runtime`;
  const size = node.getAttribute('hint-size');
  return (frame, ctx, key) => env.host.placeholder({ key: key, name: nameForMessages(ctx), error: error, size: size });
}

function buildElement(node, env, loops) {
  const tag = node.localName.startsWith('sc-raw-') ? node.localName.slice('sc-raw-'.length) : node.localName;
  const number = node.getAttribute('data-dc-tpl');
  const nameOf = frameNames(loops);
  const props = [];
  const pseudoClasses = [];
  for (const attr of Array.from(node.attributes)) {
    const name = attr.name;
    if (name === 'sc-name' || name === 'data-dc-tpl' || name === 'hint-size') continue;
    if (name.startsWith('style-') && name.length > 'style-'.length) {
      pseudoClasses.push(env.host.pseudoClass(name.slice('style-'.length), attr.value));
      continue;
    }
    const propName = propNameOf(name);
    props.push({ name: propName, valueOf: compileAttr(attr.value, nameOf), handler: /^on[A-Z]/.test(propName) });
  }
  const extraClass = pseudoClasses.join(' ');
  const children = buildChildren(node, env, loops);
  return (frame, ctx, key, slot) => {
    // Handlers go through stable functions, so a fresh closure is no change.
    const values = props.map((prop) => {
      const value = prop.valueOf(frame);
      return prop.handler && typeof value === 'function' ? stableHandler(slot, prop.name, value) : value;
    });
    const kids = renderChildren(children, frame, ctx, slot);
    return memoNode(slot, values, kids, () => {
      const out = { 'data-dc-tpl': number };
      props.forEach((prop, i) => {
        let value = values[i];
        if (prop.name === 'style' && typeof value === 'string') value = cssToObj(value);
        else if (prop.name === 'value' && value === undefined) value = '';
        else if (prop.name === 'checked' && value === undefined) value = false;
        out[prop.name] = value;
      });
      if (extraClass) out.className = out.className == null || out.className === '' ? extraClass : out.className + ' ' + extraClass;
      out.key = key;
      return kids.length ? env.h(tag, out, ...kids) : env.h(tag, out);
    });
  };
}
