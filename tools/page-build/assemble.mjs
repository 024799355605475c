// Page assembly: one self-contained HTML page from a template, a logic class,
// React, ReactDOM and the template runtime, all inline.
//
// API (stable):
//   assemblePage({ headHtml, templateHtml, logicJs, dataProps }) -> string
//     headHtml     extra head content after the two meta elements (e.g. the font style); default ""
//     templateHtml inner HTML of the x-dc element (the template, helmet first)
//     logicJs      text of the logic script (declares `class Component extends DCLogic`); default ""
//     dataProps    object written as JSON into the logic script's data-props attribute
//                  (HTML-escaped); null or undefined leaves the attribute out
//   Returns the page text. Throws an Error when a part would break the page's structure:
//   templateHtml containing "</x-dc", or an inline script containing "</script" or "<!--".
//
//   runtimeScript() -> string
//     The joined template runtime, exactly as the page carries it inline.
//
//   reactScripts() -> { react, reactDom }
//     The React and ReactDOM 18.3.1 production UMD builds as the page carries them.
//
// Document order: head (meta charset, meta viewport, headHtml); body (x-dc template,
// logic script, React, ReactDOM, runtime). The runtime comes last so that it finds
// React defined and never downloads anything.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { joinRuntime } from '../../dc-runtime/modules.mjs';

const require = createRequire(import.meta.url);
const REACT_VERSION = '18.3.1';

function readPackageFile(pkg, file) {
  const manifest = require(`${pkg}/package.json`);
  if (manifest.version !== REACT_VERSION) {
    throw new Error(`page build: ${pkg} is ${manifest.version}, the page needs ${REACT_VERSION}`);
  }
  return readFileSync(join(dirname(require.resolve(`${pkg}/package.json`)), file), 'utf8');
}

export function reactScripts() {
  return {
    react: readPackageFile('react', 'umd/react.production.min.js'),
    reactDom: readPackageFile('react-dom', 'umd/react-dom.production.min.js'),
  };
}

export function runtimeScript() {
  return joinRuntime();
}

function escapeAttribute(text) {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Inline script text must not end its element early or enter the parser's escaped states.
function checkInlineScript(label, text) {
  if (/<\/script/i.test(text) || text.includes('<!--')) {
    throw new Error(`page build: ${label} contains "</script" or "<!--" and cannot be inlined`);
  }
  return text;
}

export function assemblePage({ headHtml = '', templateHtml, logicJs = '', dataProps = null } = {}) {
  if (typeof templateHtml !== 'string') throw new Error('page build: templateHtml must be a string');
  if (/<\/x-dc/i.test(templateHtml)) throw new Error('page build: templateHtml contains "</x-dc"');
  const { react, reactDom } = reactScripts();
  const propsAttr = dataProps == null ? '' : ` data-props="${escapeAttribute(JSON.stringify(dataProps))}"`;
  return [
    '<!DOCTYPE html>',
    '<html>',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    headHtml,
    '</head>',
    '<body>',
    `<x-dc>${templateHtml}</x-dc>`,
    `<script type="text/x-dc" data-dc-script${propsAttr}>${checkInlineScript('logicJs', logicJs)}</script>`,
    `<script>${checkInlineScript('React', react)}</script>`,
    `<script>${checkInlineScript('ReactDOM', reactDom)}</script>`,
    `<script>${checkInlineScript('the runtime', runtimeScript())}</script>`,
    '</body>',
    '</html>',
    '',
  ].join('\n');
}
