// States of the face worth a picture: the manual's build takes them for its
// figures, and the browser tests take those the look fixtures do not cover.
import { finishTransitions, push, screenshot, settle, waitForFace } from './face-page.mjs';

// What the editor pushes for a stereo mix playing near the streaming target.
export const LIVE_READINGS =
  "HV.setMeter('L',-14.2,-6.1);HV.setMeter('R',-15.8,-7.9);HV.setCorr(0.64);HV.setLufs(-13.1,-13.6,-14.6);HV.setTruePeak(-5.5,-0.7,2);";

// Where the pointer rests when no control should be hovered: beside the face.
const POINTER_AWAY = { x: 1150, y: 600 };

export const SCENES = {
  dark: { file: 'face-dark.png', script: LIVE_READINGS },
  light: { file: 'face-light.png', script: LIVE_READINGS + "HV.setParam('skin','Light');" },
  midSideSoloTooltip: {
    file: 'face-midside-solo-tooltip.png',
    script: LIVE_READINGS + "HV.setParam('encoding','Mid/Side');HV.setParam('solo.1',true);HV.setParam('vu.ref',-18);",
    async act(page) {
      await page.locator('[data-bind="help.tooltips"]').click();
      await page.mouse.move(POINTER_AWAY.x, POINTER_AWAY.y);
      await page.locator('[data-bind="vu.ref"] button', { hasText: '-12' }).hover();
    },
  },
  monoSample: {
    file: 'face-mono-sample.png',
    script:
      "HV.setMeter('L',-18.4,-9.2);HV.setMeter('R',-18.4,-9.2);HV.setCorr(1);HV.setLufs(-19.6,-20.8,-21.9);" +
      "HV.setTruePeak(-9.0,-8.1,0);HV.setParam('encoding','Mono');HV.setParam('peak.mode','Sample');" +
      "HV.setParam('target','Broadcast');HV.setParam('lufs.mode','Short');HV.setParam('vu.ref',-18);",
  },
};

// Loads the face afresh and brings it into `scene`'s state, transitions finished.
export async function showScene(page, scene) {
  await page.reload();
  await waitForFace(page);
  await page.mouse.move(POINTER_AWAY.x, POINTER_AWAY.y);
  await push(page, scene.script);
  if (scene.act) await scene.act(page);
  await settle(page);
  await finishTransitions(page);
}

// Shows `scene` and saves the face's picture into `dir` (by default the tests' folder).
export async function takeScene(page, scene, dir) {
  await showScene(page, scene);
  return screenshot(page, scene.file, dir);
}
