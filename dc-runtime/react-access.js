// React comes inline before the runtime; nothing is ever downloaded.
function reactLib() {
  if (!window.React) throw new Error('dc-runtime: window.React is not available yet');
  return window.React;
}

function reactDomLib() {
  if (!window.ReactDOM) throw new Error('dc-runtime: window.ReactDOM is not available yet');
  return window.ReactDOM;
}
