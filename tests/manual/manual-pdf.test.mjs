// The built "Vorlund User Manual.pdf": a tagged PDF with a text layer that holds
// every heading of manual.md, an outline with every chapter and section, the
// version of the build, and the analyzer's real demo report.
//
//   VORLUND_MANUAL_PDF=<pdf> VORLUND_VERSION=<x.y.z> node --test tests/manual
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { headings } from '../../tools/manual-build/render.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pdf = process.env.VORLUND_MANUAL_PDF;
const version = process.env.VORLUND_VERSION;
assert.ok(pdf && version, 'set VORLUND_MANUAL_PDF and VORLUND_VERSION');

// Headings as the reader sees them: inline code and emphasis marks dropped.
const plain = (text) => text.replace(/[`*_]/g, '').replace(/\s+/g, ' ').trim();
const sourceHeadings = headings(readFileSync(join(repo, 'manual/manual.md'), 'utf8')).map((h) => ({ ...h, text: plain(h.text) }));
const text = plain(execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }));

function outlineTitles() {
  const { outlines } = JSON.parse(execFileSync('qpdf', ['--json', '--json-key=outlines', pdf], { encoding: 'utf8' }));
  const titles = [];
  const walk = (items) => items.forEach((item) => { titles.push(plain(item.title)); walk(item.kids || []); });
  walk(outlines);
  return titles;
}

test('the PDF is tagged and titled', () => {
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Tagged:\s+yes$/m);
  assert.match(info, /^Title:\s+Vorlund User Manual$/m);
});

test('its text layer holds every heading', () => {
  assert.ok(sourceHeadings.length > 20);
  const missing = sourceHeadings.filter((h) => !text.includes(h.text)).map((h) => h.text);
  assert.deepEqual(missing, []);
});

test('its outline lists every chapter and section in order', () => {
  const wanted = sourceHeadings.filter((h) => h.depth <= 3).map((h) => h.text);
  assert.deepEqual(outlineTitles(), wanted);
});

test("it carries the build's version and the analyzer's own demo report", () => {
  assert.ok(text.includes(`User Manual · version ${version}`), 'version on the title page');
  assert.ok(!text.includes('{{'), 'no placeholder left');
  assert.ok(/Integrated -?\d+\.\d LUFS/.test(text), 'the demo report\'s integrated loudness');
  assert.ok(/Max true peak [+-]\d+\.\d dBTP/.test(text), 'the demo report\'s true peak');
});
