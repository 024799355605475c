#!/usr/bin/env node
// Builds the plug-in's page, "Vorlund embed.html": the meter face template and its
// logic, the embedded typeface, React and the template runtime, all in one file.
//
//   node tools/page-build/build-face.mjs [--out <file>]
//
// Default output: build/page/Vorlund embed.html under the repository root.
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemblePage } from './assemble.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(import.meta.url);

export const DEFAULT_OUT = join(repo, 'build/page/Vorlund embed.html');

// Logic files in the order they are joined into the one logic script; later files
// use the names declared by earlier ones.
const LOGIC_FILES = ['constants.js', 'levels.js', 'view.js', 'live.js', 'shades.js', 'bridge.js', 'demo.js', 'tooltips.js', 'component.js'];

// Reported to a framing editor only; its presence keeps the runtime from stretching
// the page over the whole window.
const DATA_PROPS = { $preview: { width: 1090, height: 520 } };

// The Latin subset of the variable font covers every glyph the face uses.
const FONT_FILE = '@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-wght-normal.woff2';
const FONT_WEIGHTS = [400, 500, 600, 700];

function read(path) {
  return readFileSync(path, 'utf8');
}

// The maker's site and the product token come from product.json, which the native
// side reads too. The page opens the site's root path only.
export function productInfo(path = join(repo, 'product.json')) {
  const product = JSON.parse(read(path));
  let site;
  try {
    site = new URL(product.siteUrl);
  } catch {
    throw new Error(`page build: product.json siteUrl is not an address: ${product.siteUrl}`);
  }
  if (site.protocol !== 'https:') throw new Error('page build: product.json siteUrl must be an https address');
  const token = product.productToken;
  if (typeof token !== 'string' || !/^[A-Za-z0-9._-]+$/.test(token)) {
    throw new Error('page build: product.json productToken must be a plain ASCII word');
  }
  return { siteUrl: `${site.origin}/`, productToken: token };
}

export function fontStyle() {
  const data = readFileSync(require.resolve(FONT_FILE)).toString('base64');
  const rules = FONT_WEIGHTS.map(
    (w) =>
      `@font-face{font-family:'Hanken Grotesk';font-style:normal;font-weight:${w};font-display:swap;` +
      `src:url(data:font/woff2;base64,${data}) format('woff2');}`,
  );
  return `<style id="hv-fonts">\n${rules.join('\n')}\n</style>`;
}

// The face markup with its region files included, comments dropped and the
// indentation between tags removed (the template keeps any text that has a space).
export function faceMarkup(dir = join(repo, 'page/template')) {
  const expand = (file, depth) => {
    if (depth > 4) throw new Error(`page build: includes nest too deep at ${file}`);
    return read(join(dir, file)).replace(/<!--\s*include:\s*([\w.-]+)\s*-->/g, (_, name) => expand(name, depth + 1));
  };
  return expand('face.html', 0)
    .replace(/<!--[\s\S]*?-->/g, '')
    .replace(/>\s*\n\s*</g, '><')
    .trim();
}

export function templateHtml() {
  const css = read(join(repo, 'page/face.css')).trim();
  return `<helmet><style>\n${css}\n</style></helmet>${faceMarkup()}`;
}

export function logicJs(product = productInfo()) {
  const prelude =
    '// From product.json at build time.\n' +
    `const SITE_URL = ${JSON.stringify(product.siteUrl)};\n` +
    `const PRODUCT_TOKEN = ${JSON.stringify(product.productToken)};\n`;
  const files = LOGIC_FILES.map((f) => read(join(repo, 'page/logic', f)).trimEnd());
  return `\n${prelude}\n${files.join('\n\n')}\n`;
}

export function buildFacePage() {
  return assemblePage({
    headHtml: fontStyle(),
    templateHtml: templateHtml(),
    logicJs: logicJs(),
    dataProps: DATA_PROPS,
  });
}

function parseArgs(argv) {
  let out = DEFAULT_OUT;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out' && i + 1 < argv.length) out = resolve(argv[++i]);
    else throw new Error(`usage: build-face.mjs [--out <file>] (unexpected "${argv[i]}")`);
  }
  return { out };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    const { out } = parseArgs(process.argv.slice(2));
    mkdirSync(dirname(out), { recursive: true });
    // Written aside and renamed, so a failed build never leaves half a page behind.
    writeFileSync(`${out}.part`, buildFacePage());
    renameSync(`${out}.part`, out);
    console.log(`page build: wrote ${out}`);
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}
