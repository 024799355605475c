// The face's look against committed screenshots: a new screenshot may differ from its
// fixture by no more than the eye can tell. No pixel may differ by more than 8 levels in
// any channel, and over the face the mean difference (each pixel's largest channel
// difference) must stay under 1 level, so a drawing that is a little off everywhere
// fails as well as one that is far off somewhere.
//
// VORLUND_LOOK_UPDATE=1 writes the fixtures instead of comparing (only when the look is
// meant to change). The latest screenshot and, on a failure, a map of the differing
// pixels land in build/page-screenshots/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { repo, screenshotDir } from './face-page.mjs';

export const LOOK_FIXTURES = join(repo, 'tests/page/fixtures/look');
export const MAX_LEVEL_DELTA = 8;
export const MAX_MEAN_DELTA = 1;

// Pixel statistics of two PNG images of the same size.
export function lookDifference(actualPng, expectedPng) {
  const a = PNG.sync.read(actualPng);
  const e = PNG.sync.read(expectedPng);
  if (a.width !== e.width || a.height !== e.height) {
    return { sameSize: false, size: [a.width, a.height], expectedSize: [e.width, e.height] };
  }
  const map = new PNG({ width: a.width, height: a.height });
  let differing = 0;
  let maxDelta = 0;
  let summedDelta = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let delta = 0;
    for (let c = 0; c < 4; c++) delta = Math.max(delta, Math.abs(a.data[i + c] - e.data[i + c]));
    if (delta > 0) differing++;
    summedDelta += delta;
    maxDelta = Math.max(maxDelta, delta);
    // Differing pixels in red (brighter for larger deltas) over a faint copy of the fixture.
    const grey = e.data[i] * 0.1 + e.data[i + 1] * 0.2;
    map.data[i] = delta ? 128 + Math.min(127, delta * 4) : grey;
    map.data[i + 1] = delta ? 0 : grey;
    map.data[i + 2] = delta ? 0 : grey;
    map.data[i + 3] = 255;
  }
  const pixels = a.width * a.height;
  return { sameSize: true, differing, fraction: differing / pixels, maxDelta, meanDelta: summedDelta / pixels, map: PNG.sync.write(map) };
}

export function withinLimits(d) {
  return d.maxDelta <= MAX_LEVEL_DELTA && d.meanDelta < MAX_MEAN_DELTA;
}

// Per-pixel median of several screenshots of the same state.
function medianImage(pngs) {
  const images = pngs.map((p) => PNG.sync.read(p));
  const out = new PNG({ width: images[0].width, height: images[0].height });
  const values = new Array(images.length);
  for (let i = 0; i < out.data.length; i++) {
    for (let k = 0; k < images.length; k++) values[k] = images[k].data[i];
    values.sort((x, y) => x - y);
    out.data[i] = values[values.length >> 1];
  }
  return PNG.sync.write(out, { colorType: 2 });
}

// ImageMagick's encoder packs the same pixels about twice as small as pngjs.
function writeFixture(file, png) {
  writeFileSync(file, png);
  try {
    execFileSync('convert', [file, '-define', 'png:compression-level=9', file], { stdio: 'ignore' });
  } catch {
    /* the pngjs file stands */
  }
}

// Against drawing that varies from one browser to the next (chromium's partial raster
// did, and is now off), a fixture is the median of several captures, and a comparison
// takes the best of a few.
const CAPTURES_FOR_A_FIXTURE = 7;
const CAPTURES_TO_COMPARE = 4;

// Compares the face, as `capture()` screenshots it, with its fixture `name` (or records
// the fixture under VORLUND_LOOK_UPDATE).
export async function assertLooksAsBefore(capture, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const fixture = join(LOOK_FIXTURES, name);
  if (process.env.VORLUND_LOOK_UPDATE === '1') {
    const shots = [];
    for (let k = 0; k < CAPTURES_FOR_A_FIXTURE; k++) shots.push(await capture());
    mkdirSync(LOOK_FIXTURES, { recursive: true });
    writeFixture(fixture, medianImage(shots));
    return;
  }
  const expected = readFileSync(fixture);
  let best = null;
  for (let k = 0; k < CAPTURES_TO_COMPARE; k++) {
    const shot = await capture();
    const d = lookDifference(shot, expected);
    assert.ok(d.sameSize, `${name}: ${d.size} against the fixture's ${d.expectedSize}`);
    if (!best || d.maxDelta < best.maxDelta || (d.maxDelta === best.maxDelta && d.meanDelta < best.meanDelta)) best = Object.assign(d, { shot });
    if (withinLimits(d)) break;
  }
  writeFileSync(join(screenshotDir, name), best.shot);
  const diffFile = join(screenshotDir, name.replace(/\.png$/, '.diff.png'));
  const within = withinLimits(best);
  if (!within) writeFileSync(diffFile, best.map);
  assert.ok(
    within,
    `${name}: ${best.differing} pixels (${(100 * best.fraction).toFixed(3)} %) differ, by up to ${best.maxDelta} levels, ` +
      `${best.meanDelta.toFixed(3)} on average; see ${diffFile}`,
  );
}
