// The blurred shadows drawn once as images: which parts have them, what stays a CSS
// shadow, and the images following a part that changes size. That they look as the
// CSS shadows did is the look fixtures' job (face-look.test.mjs).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { finishTransitions, openFace, push } from './face-helpers/face-page.mjs';

let face;
before(async () => {
  face = await openFace();
});
after(async () => {
  await face?.close();
});

// The parts whose blurred shadows are images, and the unblurred shadow each keeps in CSS.
const SHADED = ['.vd-glass-frame', '.vd-glass', '.vd-target', '.vd-groove-shade', '.vd-corr-groove', '.vd-ref', '.vd-corr-dot', '.vd-peak'];
const KEPT_SHADOW = { '.vd-glass-frame': 'rgba(71, 71, 71, 0.6) 0px 1px 0px 0px' }; // the dark bezel's highlight

// Each part's own box-shadow and background, its ::before image (its address, and its
// size in pixels), its ::after's background, and its size on the face.
async function shades() {
  return face.page.evaluate(async (parts) => {
    const size = (url) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve(null);
        image.src = url;
      });
    const out = {};
    for (const sel of parts) {
      const el = document.querySelector(sel);
      const before = getComputedStyle(el, '::before');
      const url = /^url\("?(data:image\/png[^")]*)"?\)$/.exec(before.backgroundImage);
      const box = el.getBoundingClientRect();
      out[sel] = {
        shadow: getComputedStyle(el).boxShadow,
        beforeShadow: before.boxShadow,
        image: url ? await size(url[1]) : null,
        url: url && url[1],
        background: getComputedStyle(el).backgroundColor,
        afterBackground: getComputedStyle(el, '::after').backgroundColor,
        afterImage: getComputedStyle(el, '::after').backgroundImage,
        box: [box.width, box.height],
      };
    }
    return out;
  }, SHADED);
}

test('the blurred shadows are images, the unblurred ring stays CSS', async () => {
  const s = await shades();
  for (const sel of SHADED) {
    assert.equal(s[sel].shadow, KEPT_SHADOW[sel] ?? 'none', `${sel} casts no blurred CSS shadow`);
    assert.ok(s[sel].image, `${sel} has its shadow image`);
  }
  // Inset shadows: the image covers the part, the 1 px ring is drawn over it.
  assert.deepEqual(s['.vd-glass'].image, s['.vd-glass'].box);
  assert.equal(s['.vd-glass'].beforeShadow, 'rgb(5, 5, 5) 0px 0px 0px 1px inset');
  assert.equal(s['.vd-corr-groove'].beforeShadow, 'none');
  assert.deepEqual(s['.vd-glass-frame'].image, s['.vd-glass-frame'].box);
  // Outer glows: the image reaches past the part by the blur on every side, and the
  // part's own look is drawn over it.
  const [dotW, dotH] = s['.vd-corr-dot'].image;
  assert.ok(dotW === dotH && dotW >= 10 + 2 * 12, `the dot's glow image: ${dotW} x ${dotH}`);
  assert.equal(s['.vd-peak'].background, 'rgba(0, 0, 0, 0)');
  assert.equal(s['.vd-peak'].afterBackground, 'rgb(227, 227, 227)');
  assert.match(s['.vd-corr-dot'].afterImage, /^radial-gradient/);
});

test('a part that changes size gets an image of its new size', async () => {
  const stereo = await shades();
  await push(face.page, "HV.setParam('encoding','Mono')");
  await finishTransitions(face.page);
  const mono = await shades();
  assert.ok(mono['.vd-glass'].box[1] < stereo['.vd-glass'].box[1], 'one track makes the glass lower');
  assert.deepEqual(mono['.vd-glass'].image, mono['.vd-glass'].box);
  await push(face.page, "HV.setParam('encoding','Stereo')");
  await finishTransitions(face.page);
  assert.deepEqual((await shades())['.vd-glass'].image, stereo['.vd-glass'].box);
});

test('each skin shows the bezel shadow cast for it', async () => {
  const dark = (await shades())['.vd-glass-frame'];
  await push(face.page, "HV.setParam('skin','Light')");
  await finishTransitions(face.page);
  const light = (await shades())['.vd-glass-frame'];
  assert.equal(light.shadow, 'none', 'the light bezel has no highlight under it');
  assert.deepEqual(light.image, light.box);
  assert.notEqual(light.url, dark.url, "the light skin's own, lighter shadow");
  await push(face.page, "HV.setParam('skin','Dark')");
  await finishTransitions(face.page);
  const again = (await shades())['.vd-glass-frame'];
  assert.equal(again.url, dark.url);
  assert.equal(again.shadow, dark.shadow);
});
