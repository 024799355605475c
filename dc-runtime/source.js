// Where a template comes from: the live document, or a raw copy of the page's text.

// data-props: "$preview" is the preview record, other "$" keys are dropped,
// everything else is props (null when there is none). Bad input gives nothing, silently.
function parseDataProps(raw) {
  const none = { props: null, preview: null };
  if (typeof raw !== 'string' || raw === '') return none;
  let value;
  try {
    value = JSON.parse(raw);
  } catch (e) {
    return none;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return none;
  let props = null;
  let preview = null;
  for (const key of Object.keys(value)) {
    if (key.charAt(0) === '$') {
      const meta = value[key];
      if (key === '$preview' && meta !== null && typeof meta === 'object' && !Array.isArray(meta)) preview = meta;
    } else {
      if (!props) props = {};
      props[key] = value[key];
    }
  }
  return { props: props, preview: preview };
}

function readLogicScript(doc) {
  const script = doc.querySelector('script[data-dc-script]');
  const meta = parseDataProps(script ? script.getAttribute('data-props') : null);
  return { js: script ? script.textContent || '' : '', props: meta.props, preview: meta.preview };
}

function parseDcDocument(doc) {
  const root = doc.querySelector('x-dc');
  if (!root) return null;
  const logic = readLogicScript(doc);
  return { template: root.innerHTML, js: logic.js, props: logic.props, preview: logic.preview };
}

// The template text between the first x-dc opening tag and the closing tag that
// ends that element (x-dc elements nested inside it are counted), or null.
function dcTemplateFromText(src) {
  const tags = /<x-dc(?:\s[^>]*)?>|<\/x-dc\s*>/gi;
  let start = -1;
  let depth = 0;
  let match;
  while ((match = tags.exec(src)) !== null) {
    const closing = match[0].charAt(1) === '/';
    if (start < 0) {
      if (closing) continue;
      start = tags.lastIndex;
      depth = 1;
    } else if (closing) {
      depth -= 1;
      if (depth === 0) return src.slice(start, match.index);
    } else {
      depth += 1;
    }
  }
  return null;
}

// Raw text keeps the author's attribute case, which the live document has lost.
function parseDcText(src) {
  if (typeof src !== 'string') return null;
  const template = dcTemplateFromText(src);
  if (template === null) return null;
  const logic = readLogicScript(new DOMParser().parseFromString(src, 'text/html'));
  return { template: template, js: logic.js, props: logic.props, preview: logic.preview };
}

function dcNameFromPath(path) {
  let name = String(path == null ? '' : path);
  try {
    name = decodeURIComponent(name);
  } catch (e) {
    // a malformed escape: use the path as it is
  }
  name = name.slice(name.lastIndexOf('/') + 1);
  name = name.replace(/\.dc\.html$/i, '').replace(/\.html?$/i, '');
  return name === '' ? 'Root' : name;
}
