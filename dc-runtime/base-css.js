// The runtime's own look: placeholders, the unresolved-binding chip, the error badge
// and print rules. Inserted first in the head so that the page's styles win.
const BASE_CSS = [
  '.sc-placeholder{box-sizing:border-box;background:rgba(255,255,255,.3);border:1px solid rgba(0,0,0,.5);border-radius:2px;overflow:hidden}',
  '.sc-placeholder-error{font:11px monospace;color:rgba(0,0,0,.7);padding:4px 8px;overflow-wrap:anywhere;word-break:break-word}',
  // "monospace" alone would scale em sizes by the browser's smaller monospace default.
  '.sc-interp.sc-unresolved{font-family:monospace,monospace;font-size:.85em;color:rgba(0,0,0,.5);background:rgba(0,0,0,.05);border-radius:3px;padding:0 3px}',
  '.sc-host.sc-has-error{position:relative}',
  '.sc-logic-error{position:absolute;top:8px;left:8px;z-index:2147483647;max-width:60ch;padding:6px 10px;' +
    'color:#fff;font:12px/1.4 monospace;background:#b00020;border-radius:4px;white-space:pre-wrap;pointer-events:none}',
  '@media print{' +
    '@page{margin:.5cm}' +
    'figure,table{break-inside:avoid;page-break-inside:avoid}' +
    '*{-webkit-print-color-adjust:exact;print-color-adjust:exact;backdrop-filter:none!important;-webkit-backdrop-filter:none!important}' +
    '*,*::before,*::after{animation-duration:0s!important;animation-delay:0s!important;animation-iteration-count:1!important;' +
    'transition-duration:0s!important;transition-delay:0s!important}' +
    '#dc-root,#dc-root>.sc-host{height:auto!important}' +
    '}',
].join('\n');

// Only for pages without a preview record: the template fills the window.
const FULL_PAGE_CSS = 'html,body{height:100%;margin:0}#dc-root,#dc-root>.sc-host{height:100%}';

const RAW_TEMPLATE_CSS = 'x-dc{display:none!important}';

function appendStyle(doc, css) {
  const style = doc.createElement('style');
  style.textContent = css;
  doc.head.appendChild(style);
  return style;
}
