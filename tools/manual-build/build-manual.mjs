// Builds "Vorlund User Manual.pdf": the manual's Markdown with the face's
// screenshots, printed to a tagged PDF with an outline by headless chromium.
//
//   node tools/manual-build/build-manual.mjs --out "<dir>/Vorlund User Manual.pdf" --version 1.0.0 \
//        --demo-report <what vorlund-meter --demo printed>
//
// The example report in the text is what the built vorlund-meter prints for its
// demo programme. The screenshots and the HTML it prints go beside the PDF.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { openFace } from '../../tests/page/browser/face-helpers/face-page.mjs';
import { SCENES, takeScene } from '../../tests/page/browser/face-helpers/face-scenes.mjs';
import { launchBrowser } from '../../tests/page/browser/support/browser.mjs';
import { renderManual } from './render.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const manualDir = join(repo, 'manual');

const { values } = parseArgs({ options: { out: { type: 'string' }, version: { type: 'string' }, 'demo-report': { type: 'string' } } });
if (!values.out || !values.version || !values['demo-report']) {
  console.error('usage: build-manual.mjs --out FILE.pdf --version X.Y.Z --demo-report FILE');
  process.exit(2);
}
const outDir = dirname(resolve(values.out));
const shotsDir = join(outDir, 'shots');
mkdirSync(shotsDir, { recursive: true });

// The face's pictures, taken from the page the build makes, as the tests take them.
const face = await openFace();
try {
  for (const scene of Object.values(SCENES)) await takeScene(face.page, scene, shotsDir);
} finally {
  await face.close();
}

const demoReport = readFileSync(values['demo-report'], 'utf8').trimEnd();
const html = renderManual({
  markdown: readFileSync(join(manualDir, 'manual.md'), 'utf8').replaceAll('{{demo-report}}', demoReport),
  css: readFileSync(join(manualDir, 'manual.css'), 'utf8'),
  version: values.version,
  fontUrl: pathToFileURL(join(repo, 'node_modules/@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-wght-normal.woff2')).href,
  imageDir: 'shots',
});
const htmlFile = join(outDir, 'manual.html');
writeFileSync(htmlFile, html);

const browser = await launchBrowser();
try {
  const tab = await browser.open(pathToFileURL(htmlFile).href);
  await tab.page.evaluate(() => document.fonts.ready);
  await tab.page.pdf({
    path: resolve(values.out),
    format: 'A4',
    printBackground: true,
    tagged: true,
    outline: true,
    displayHeaderFooter: true,
    headerTemplate: '<span></span>',
    footerTemplate:
      '<div style="width:100%;font:8px sans-serif;color:#777;padding:0 18mm;display:flex;justify-content:space-between">' +
      `<span>Vorlund User Manual &middot; version ${values.version}</span>` +
      '<span><span class="pageNumber"></span> / <span class="totalPages"></span></span></div>',
    margin: { top: '16mm', bottom: '18mm', left: '18mm', right: '18mm' },
  });
  if (tab.errors.length) throw new Error(`the manual's page failed: ${tab.errors.join('; ')}`);
} finally {
  await browser.close();
}
console.log(`manual: ${values.out}`);
