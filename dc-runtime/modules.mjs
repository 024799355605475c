// The runtime's modules, in the order they are joined, and the joiner.
// Each module is a plain script of top-level declarations; joined, they share
// one function scope, so a module may use any name declared by the modules
// before it (and, inside functions, after it).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export const RUNTIME_MODULES = [
  'react-access.js',  // window.React / window.ReactDOM, or a clear error
  'source.js',        // page and raw-text template sources, data-props, root name
  'encode.js',        // template encoding before parsing
  'expr.js',          // the binding expression resolver
  'attrs.js',         // binding text splitting, attribute getters, style text
  'warn.js',          // once-per-page console warnings
  'pseudo.js',        // style-<pseudo> attribute rules
  'memo.js',          // render memory: unchanged positions give back their last node
  'compiler.js',      // template compilation and the builders
  'logic.js',         // the logic base class
  'registry.js',      // named component entries, bumps, template and logic updates
  'host.js',          // the React component that owns a logic instance
  'helmet.js',        // head content from helmet elements
  'base-css.js',      // the runtime's own style rules
  'boot.js',          // start-up, window members and boot
];

export function readRuntimeModule(name) {
  return readFileSync(join(here, name), 'utf8');
}

// Joins the modules into one function body; `tail` is the code that ends it.
export function joinRuntimeBody(tail) {
  const parts = RUNTIME_MODULES.map((name) => `// ---- ${name}\n${readRuntimeModule(name).trimEnd()}\n`);
  return `"use strict";\n${parts.join('\n')}\n${tail}\n`;
}

// The page's inline runtime script: the modules in one IIFE that starts the runtime.
export function joinRuntime() {
  return `(function () {\n${joinRuntimeBody('startRuntime();')}})();\n`;
}
