// Diagnosis: the face beside looks made by added styles, in one picture, at the
// readings of the dark look scene, as chromium draws them. It shows what a style
// measured with run-editor-bench.sh --variant-css gives up.
//
//   node bench/editor/diagnosis/side-by-side.mjs OUT.png STYLE.css [STYLE.css ...]
//
// Each style's picture follows the face's, left to right, and its difference from
// the face is printed: how many pixels differ, and by how many levels at most.
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { PNG } from 'pngjs';
import { finishTransitions, openFace, screenshot, settle } from '../../../tests/page/browser/face-helpers/face-page.mjs';
import { SCENES, showScene } from '../../../tests/page/browser/face-helpers/face-scenes.mjs';

const GAP = 16;
const [out, ...styles] = process.argv.slice(2);
if (!out || styles.length === 0) {
  console.error('usage: side-by-side.mjs OUT.png STYLE.css [STYLE.css ...]');
  process.exit(2);
}

async function picture(page, css) {
  await showScene(page, SCENES.dark);
  if (css) {
    await page.addStyleTag({ content: css });
    await settle(page);
    await finishTransitions(page);
  }
  return PNG.sync.read(await screenshot(page));
}

function difference(a, b) {
  let differing = 0;
  let most = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const delta = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c])));
    if (delta > 0) differing++;
    most = Math.max(most, delta);
  }
  return { differing, most };
}

const face = await openFace();
try {
  const pictures = [await picture(face.page, '')];
  for (const style of styles) {
    pictures.push(await picture(face.page, readFileSync(style, 'utf8')));
    const { differing, most } = difference(pictures[0], pictures.at(-1));
    const share = ((100 * differing) / (pictures[0].width * pictures[0].height)).toFixed(1);
    console.log(`${basename(style)}: ${differing} pixels (${share} %) differ from the face, by up to ${most} levels`);
  }
  const { width, height } = pictures[0];
  const row = new PNG({ width: pictures.length * width + (pictures.length - 1) * GAP, height });
  row.data.fill(255);
  pictures.forEach((p, i) => PNG.bitblt(p, row, 0, 0, width, height, i * (width + GAP), 0));
  writeFileSync(out, PNG.sync.write(row));
  console.log(`written: ${out}`);
} finally {
  await face.close();
}
