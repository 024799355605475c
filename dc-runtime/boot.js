// Start-up: hide the raw template, find React, set the window members and boot the
// page's x-dc template into a React root.

function rootNameOfPage() {
  const pagePath = location.pathname;
  let decoded = pagePath;
  try {
    decoded = decodeURIComponent(pagePath);
  } catch (e) {
    // keep it undecoded
  }
  if (/\.dc\.html?$/i.test(decoded)) return dcNameFromPath(pagePath);
  let basePath = pagePath;
  try {
    basePath = new URL(document.baseURI).pathname;
  } catch (e) {
    // an unparsable base: the page's own path
  }
  return dcNameFromPath(basePath);
}

// The live document has lost the author's attribute case; the page's own text has not.
// Any failure leaves the template as it is, silently.
function rereadPage(rt, name) {
  let request;
  try {
    request = fetch(location.href);
  } catch (e) {
    return;
  }
  request
    .then((response) => (response.ok ? response.text() : null))
    .then((text) => {
      const src = text == null ? null : parseDcText(text);
      if (src && src.template !== '') updateHtml(rt, name, src.template);
    })
    .catch(() => {});
}

function renderRoot(rt, name, mount) {
  const R = reactLib();
  const ReactDOM = reactDomLib();
  function DcRoot() {
    const [, rerender] = R.useReducer((n) => n + 1, 0);
    R.useEffect(() => rt.registry.subscribe(name, rerender), []);
    return R.createElement(rt.getDC(name));
  }
  const app = R.createElement(DcRoot);
  if (typeof ReactDOM.createRoot === 'function') ReactDOM.createRoot(mount).render(app);
  else ReactDOM.render(app, mount);
}

function boot(rt) {
  const src = parseDcDocument(document);
  if (!src) return undefined;
  const name = rootNameOfPage();
  rt.rootName = name;
  const entry = rt.registry.entry(name);
  if (src.props) entry.propsMeta = src.props;
  if (src.preview) entry.preview = src.preview;
  if (src.template !== '') updateHtml(rt, name, src.template);
  if (src.js !== '') updateJs(rt, name, src.js);
  rereadPage(rt, name);
  const mount = document.createElement('div');
  mount.id = 'dc-root';
  document.querySelector('x-dc').replaceWith(mount);
  if (!entry.preview) appendStyle(document, FULL_PAGE_CSS);
  renderRoot(rt, name, mount);
  return name;
}

// Only a framed page tells its parent; the plug-in's page is not framed.
function notifyParent(rt) {
  try {
    if (window.parent && window.parent !== window) {
      const entry = rt.registry.entry(rt.rootName);
      window.parent.postMessage({
        type: '__dc_booted',
        name: rt.rootName,
        propsMeta: entry.propsMeta || null,
        preview: entry.preview || null,
      }, '*');
    }
  } catch (e) {
    // a parent that cannot be told is not our failure
  }
}

function initRuntime() {
  const rt = { registry: createRegistry(), rootName: 'Root' };
  const helmet = createHelmetManager(document);
  rt.services = { helmet: helmet.compile, pseudoClass: createPseudoClassRules(document), placeholder: renderPlaceholder };
  rt.Host = createHostComponent(rt);
  rt.getDC = createComponentFactory(rt, rt.Host);

  const base = document.createElement('style');
  base.textContent = BASE_CSS;
  document.head.insertBefore(base, document.head.firstChild);

  function dcBoot() {
    const name = boot(rt);
    if (name) rt.rootName = name;
    notifyParent(rt);
    return name;
  }
  window.__dcBoot = dcBoot;
  window.DCLogic = StreamableLogic;
  window.StreamableLogic = StreamableLogic;
  window.getDC = rt.getDC;

  if (document.readyState !== 'loading') dcBoot();
  else document.addEventListener('DOMContentLoaded', dcBoot, { once: true });
}

function startRuntime() {
  appendStyle(document, RAW_TEMPLATE_CSS);
  try {
    reactLib();
    reactDomLib();
    initRuntime();
  } catch (err) {
    console.error('[dc] failed to load React or boot:', err);
    throw err;
  }
}
