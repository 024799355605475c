// Diagnosis: the face beside looks made by added styles, in one picture, at the
// readings of the dark look scene, as chromium draws them. It shows what a style
// measured with run-editor-bench.sh --variant-css gives up.
//
//   node bench/editor/diagnosis/side-by-side.mjs OUT.png STYLE.css [STYLE.css ...]
//
// Each style's picture follows the face's, left to right, and its difference from
// the face is printed as the look tests measure it.
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { PNG } from 'pngjs';
import { finishTransitions, openFace, screenshot, settle } from '../../../tests/page/browser/face-helpers/face-page.mjs';
import { lookDifference } from '../../../tests/page/browser/face-helpers/look.mjs';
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
  return screenshot(page);
}

const face = await openFace();
try {
  const shots = [await picture(face.page, '')];
  for (const style of styles) {
    shots.push(await picture(face.page, readFileSync(style, 'utf8')));
    const d = lookDifference(shots.at(-1), shots[0]);
    console.log(
      `${basename(style)}: ${d.differing} pixels (${(100 * d.fraction).toFixed(1)} %) differ from the face, ` +
        `by up to ${d.maxDelta} levels, ${d.meanDelta.toFixed(2)} on average`,
    );
  }
  const pictures = shots.map((shot) => PNG.sync.read(shot));
  const { width, height } = pictures[0];
  const row = new PNG({ width: pictures.length * width + (pictures.length - 1) * GAP, height });
  row.data.fill(255);
  pictures.forEach((p, i) => PNG.bitblt(p, row, 0, 0, width, height, i * (width + GAP), 0));
  writeFileSync(out, PNG.sync.write(row));
  console.log(`written: ${out}`);
} finally {
  await face.close();
}
