// Named component entries. A bump raises an entry's version and tells its subscribers.
function createRegistry() {
  const entries = new Map();

  function entry(name) {
    let found = entries.get(name);
    if (!found) {
      found = { html: '', tpl: null, Logic: null, ver: 0, subs: new Set(), logicError: undefined };
      entries.set(name, found);
    }
    return found;
  }

  function bump(name) {
    const found = entry(name);
    found.ver += 1;
    for (const callback of Array.from(found.subs)) callback();
  }

  function subscribe(name, callback) {
    const found = entry(name);
    found.subs.add(callback);
    return () => found.subs.delete(callback);
  }

  return { entry: entry, bump: bump, subscribe: subscribe };
}

// A failed compile keeps the previous template.
function updateHtml(rt, name, html) {
  const found = rt.registry.entry(name);
  found.html = html;
  try {
    found.tpl = compileTemplate(html, rt.services);
  } catch (err) {
    console.error('[dc-runtime] template compile FAILED for', name, err);
  }
  rt.registry.bump(name);
}

// The logic script sees the base class as DCLogic and React as React, and must declare
// a class named Component. A failure keeps the previous class and is shown on the host.
function updateJs(rt, name, src) {
  const found = rt.registry.entry(name);
  try {
    const evaluate = new Function('DCLogic', 'StreamableLogic', 'React',
      src + '\nreturn typeof Component !== "undefined" ? Component : undefined;');
    const Logic = evaluate(StreamableLogic, StreamableLogic, reactLib());
    if (typeof Logic !== 'function') {
      found.logicError = name + '.dc.html: <script data-dc-script> must define `class Component extends DCLogic`';
    } else {
      found.Logic = Logic;
      found.logicError = null;
    }
  } catch (err) {
    console.error('[dc-runtime] logic class eval FAILED for', name, '\u2014 the template renders with props only.', err);
    found.logicError = name + ': ' + messageOf(err);
  }
  rt.registry.bump(name);
}
