// Writes pages made by the page build into build/page-tests/ (never committed).
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemblePage } from '../../../../tools/page-build/assemble.mjs';

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
export const PAGE_TESTS_DIR = join(REPO_ROOT, 'build', 'page-tests');

// Assembles `parts` (see assemblePage) into build/page-tests/<relativePath>; returns the file path.
export function writeBuiltPage(relativePath, parts) {
  return writeRawPage(relativePath, assemblePage(parts));
}

export function writeRawPage(relativePath, html) {
  const file = join(PAGE_TESTS_DIR, relativePath);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, html);
  return file;
}
