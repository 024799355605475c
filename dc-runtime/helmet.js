// Head content from helmet elements: scripts, links and metas are added once; any
// other element (a style block) is one live element in the head per component and
// position, compared and updated on every render rather than recreated.
function createHelmetManager(doc) {
  const addedOnce = new Set();
  const live = new Map();

  function copyableAttributes(el) {
    return Array.from(el.attributes)
      .filter((attr) => attr.name !== 'data-dc-tpl')
      .map((attr) => ({
        name: attr.name.startsWith('sc-camel-') ? camelFromKebab(attr.name.slice('sc-camel-'.length)) : attr.name,
        value: attr.value,
      }));
  }

  function addScriptOnce(child) {
    const src = child.getAttribute('src');
    const key = src ? 'script-src\u0000' + src : 'script-text\u0000' + child.textContent;
    if (addedOnce.has(key)) return;
    addedOnce.add(key);
    const script = doc.createElement('script');
    for (const attr of copyableAttributes(child)) script.setAttribute(attr.name, attr.value);
    script.text = child.textContent;
    doc.head.appendChild(script);
  }

  function addCopyOnce(child) {
    const copy = doc.importNode(child, true);
    copy.removeAttribute('data-dc-tpl');
    const key = 'copy\u0000' + (child.getAttribute('href') || child.getAttribute('src') || copy.outerHTML);
    if (addedOnce.has(key)) return;
    addedOnce.add(key);
    doc.head.appendChild(copy);
  }

  function keepLive(key, child) {
    let el = live.get(key);
    if (!el || el.localName !== child.localName || !el.isConnected) {
      if (el) el.remove();
      el = doc.createElement(child.localName);
      live.set(key, el);
      doc.head.appendChild(el);
    }
    for (const attr of copyableAttributes(child)) {
      if (el.getAttribute(attr.name) !== attr.value) el.setAttribute(attr.name, attr.value);
    }
    if (el.textContent !== child.textContent) el.textContent = child.textContent;
  }

  // `ordinal` tells apart several helmets of one template.
  function compile(node, ordinal) {
    const children = Array.from(node.children);
    return function apply(ctx) {
      const owner = (ctx && ctx.__name) || 'template';
      children.forEach((child, position) => {
        const tag = child.localName;
        if (tag === 'script') addScriptOnce(child);
        else if (tag === 'link' || tag === 'meta') addCopyOnce(child);
        else keepLive(owner + '\u0000' + ordinal + '\u0000' + position, child);
      });
    };
  }

  return { compile: compile };
}
