// How the face looks: geometry measured in the rendered page, the two skins, the
// colour bands of the deviation, crest and over readouts, and screenshots compared with
// the committed ones (tests/page/fixtures/look/).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { finishTransitions, hexToRgb, openFace, push, readFace, screenshot, settle, waitForFace } from './face-helpers/face-page.mjs';
import { assertLooksAsBefore } from './face-helpers/look.mjs';
import { SCENES, takeScene } from './face-helpers/face-scenes.mjs';

const TRACK = 806;
const xS = (db) => ((db + 40) / 46) * TRACK;
// Layout positions are kept in 1/64 px.
const near = (actual, want, what, tol = 0.02) => assert.ok(Math.abs(actual - want) <= tol, `${what}: ${actual}, want ${want}`);

let face;
before(async () => {
  face = await openFace();
});
after(async () => {
  await face?.close();
});

async function reload(script) {
  await face.page.reload();
  await waitForFace(face.page);
  if (script) await push(face.page, script);
  await finishTransitions(face.page);
}

// Rectangles relative to the first track's left edge (x) and the face's corner.
async function geometry() {
  return face.page.evaluate(() => {
    const rect = (el) => el.getBoundingClientRect();
    const root = rect(document.getElementById('vd-root'));
    const tracks = [...document.querySelectorAll('.vd-track')];
    const t0 = rect(tracks[0]);
    const x = (el) => rect(el).left - t0.left;
    return {
      face: { width: root.width, height: root.height },
      header: rect(document.querySelector('.vd-header')).height,
      body: rect(document.querySelector('.vd-body')).height,
      footer: rect(document.querySelector('.vd-footer')).height,
      trackWidths: tracks.map((t) => rect(t).width),
      trackLeft: t0.left - root.left,
      corrWidth: rect(document.querySelector('.vd-corr')).width,
      corrLabelsWidth: rect(document.querySelector('.vd-corr-labels')).width,
      zero: x(tracks[0].querySelector('.vd-zero')),
      zeroHeight: rect(tracks[0].querySelector('.vd-zero')).height,
      ref: x(tracks[0].querySelector('.vd-ref')),
      refFlagCentre: x(document.querySelector('.vd-ref-flag')) + rect(document.querySelector('.vd-ref-flag')).width / 2,
      rmsWidths: tracks.map((t) => (t.querySelector('.vd-rms') ? rect(t.querySelector('.vd-rms')).width : null)),
      peakLefts: tracks.map((t) => (t.querySelector('.vd-peak') ? x(t.querySelector('.vd-peak')) : null)),
      dotCentre: x(document.querySelector('.vd-corr-dot')) + 5,
      ticks: [...document.querySelectorAll('.vd-tick-label')].map((l) => ({ left: x(l), right: x(l) + rect(l).width, text: l.textContent })),
      grid: [...tracks[0].querySelectorAll('.vd-grid')].map(x),
      fieldRows: [...document.querySelectorAll('.vd-field')].map((f) => f.querySelectorAll('.vd-field-row').length),
      utility: (() => {
        const u = rect(document.querySelector('[data-bind="help.tooltips"]'));
        return { centre: u.left + u.width / 2 - root.left, top: u.top - root.top, width: u.width, height: u.height };
      })(),
      glassRight: rect(document.querySelector('.vd-glass')).right - t0.left,
    };
  });
}

describe('geometry', () => {
  test('the face, its rows and the 806 px tracks', async () => {
    await reload();
    const g = await geometry();
    assert.deepEqual(g.face, { width: 1024, height: 512 });
    assert.deepEqual([g.header, g.body, g.footer], [64, 382, 64]);
    assert.deepEqual(g.trackWidths, [TRACK, TRACK]);
    assert.equal(g.trackLeft, 1 + 64 + 7 + 62);
    assert.equal(g.corrWidth, TRACK);
    assert.equal(g.corrLabelsWidth, TRACK);
    assert.equal(g.glassRight, TRACK + 12);
    assert.deepEqual(g.fieldRows, [2, 2]);
    assert.deepEqual(g.utility, { centre: 989, top: 80, width: 26, height: 26 });
  });

  test('the scale: 0 dB line, REF line and flag, ticks, grid', async () => {
    await reload();
    let g = await geometry();
    near(g.zero, 700.9, '0 dB line');
    assert.equal(g.zeroHeight, 26, 'reaches 1 px beyond the track');
    near(g.ref, 455.6, 'REF line at -14');
    await push(face.page, "HV.setParam('vu.ref',-12)");
    await finishTransitions(face.page);
    g = await geometry();
    near(g.ref, 490.6, 'REF line at -12');
    near(g.refFlagCentre, 490.6, 'REF flag centred on the line', 0.5);
    assert.equal(g.ticks[0].text, '-40');
    near(g.ticks[0].left, 0, 'first label starts at the scale');
    assert.equal(g.ticks.at(-1).text, '+6');
    near(g.ticks.at(-1).right, TRACK, 'last label ends at the scale');
    const zeroLabel = g.ticks.find((t) => t.text === '0');
    near((zeroLabel.left + zeroLabel.right) / 2, 700.9, 'the 0 label centred on its line', 0.05);
    const levels = [-40, -30, -20, -18, -14, -12, -10, -8, -6, -4, -2, 0, 3, 6];
    assert.equal(g.grid.length, levels.length);
    g.grid.forEach((x, i) => near(x, Number(xS(levels[i]).toFixed(1)), `grid line ${levels[i]}`));
  });

  test('bars, markers and the correlation dot sit at their levels', async () => {
    await reload("HV.setMeter('L',-16,-13);HV.setMeter('R',-30,-21.5);HV.setCorr(0.72);HV.setParam('peak.mode','Sample')");
    const g = await geometry();
    near(g.rmsWidths[0], 420.5, 'RMS bar of -16 dB');
    near(g.rmsWidths[1], 175.2, 'RMS bar of -30 dB');
    near(g.peakLefts[0], 473.1, 'peak marker of -13 dB');
    near(g.peakLefts[1], 324.2, 'peak marker of -21.5 dB');
    near(g.dotCentre, 0.86 * TRACK, 'correlation dot at 86%', 0.1);
  });

  test('levels off the scale are not clamped', async () => {
    await reload("HV.setMeter('L',10,12);HV.setMeter('R',-100,-42)");
    const g = await geometry();
    near(g.rmsWidths[0], 876.1, 'a bar past the top of the scale');
    assert.equal(g.rmsWidths[1], 0, 'a bar below the scale has no width');
    near(g.peakLefts[1], -24.5, 'a marker below the scale (-41.4 dBTP) lies in the gutter');
    // What reaches past the glass is clipped by it: the point just inside the glass'
    // right edge shows the bar, the point just outside does not.
    const hits = await face.page.evaluate(() => {
      const glass = document.querySelector('.vd-glass').getBoundingClientRect();
      const bar = document.querySelector('.vd-rms').getBoundingClientRect();
      const y = bar.top + bar.height / 2;
      const at = (x) => document.elementFromPoint(x, y);
      return { inside: at(glass.right - 3).className, outside: at(glass.right + 3).className };
    });
    assert.equal(hits.inside, 'vd-rms');
    assert.notEqual(hits.outside, 'vd-rms');
  });

  test('mono shows one track and one readout row per box', async () => {
    await reload("HV.setParam('encoding','Mono')");
    const g = await geometry();
    assert.deepEqual(g.trackWidths, [TRACK]);
    assert.deepEqual(g.fieldRows, [1, 1]);
    const f = await readFace(face.page);
    assert.deepEqual(f.lanes, ['MONO']);
    assert.deepEqual(f.rms, [['MONO', '-16.1']]);
  });
});

describe('readout colours', () => {
  const grey = hexToRgb('#979797');
  const bands = [
    { lufs: -13.8, dev: '+0.2', color: grey, word: 'ON TARGET', arrow: '\u25cf', glow: 'none' },
    { lufs: -13.6, dev: '+0.4', color: grey, word: 'OVER TARGET', arrow: '\u25b2', glow: 'none' },
    { lufs: -14.5, dev: '-0.5', color: grey, word: 'UNDER TARGET', arrow: '\u25bc', glow: 'none' },
    { lufs: -14.04, dev: '-0.0', color: grey, word: 'ON TARGET', arrow: '\u25cf', glow: 'none' },
    { lufs: -13.4, dev: '+0.6', color: hexToRgb('#D4537E'), word: 'OVER TARGET', arrow: '\u25b2', glow: 'rgba(212, 83, 126, 0.45) 0px 0px 10px' },
    { lufs: -15.5, dev: '-1.5', color: hexToRgb('#D4537E'), word: 'UNDER TARGET', arrow: '\u25bc' },
    { lufs: -11, dev: '+3.0', color: hexToRgb('#ED93B1'), word: 'OVER TARGET', arrow: '\u25b2', glow: 'rgba(237, 147, 177, 0.6) 0px 0px 16px' },
    { lufs: -10.9, dev: '+3.1', color: hexToRgb('#F4C0D1'), word: 'OVER TARGET', arrow: '\u25b2', glow: 'rgba(244, 192, 209, 0.85) 0px 0px 24px' },
    { lufs: -30, dev: '-16.0', color: hexToRgb('#F4C0D1'), word: 'UNDER TARGET', arrow: '\u25bc' },
  ];
  for (const b of bands) {
    test(`deviation ${b.dev} LU`, async () => {
      await reload(`HV.setLufs(-99,-99,${b.lufs})`);
      const f = await readFace(face.page);
      assert.equal(f.dev, b.dev);
      assert.equal(f.devColor, b.color);
      assert.equal(f.word, b.word);
      assert.equal(f.wordColor, b.color);
      assert.equal(f.arrow, b.arrow);
      if (b.glow) {
        const glow = await face.page.evaluate(() => getComputedStyle(document.querySelector('.vd-dev-val')).textShadow);
        assert.equal(glow, b.glow);
      }
    });
  }

  test('the deviation follows the selected window and target', async () => {
    await reload("HV.setLufs(-22.2,-9,-14);HV.setParam('target','Broadcast');HV.setParam('lufs.mode','Momentary')");
    let f = await readFace(face.page);
    assert.equal(f.targetLine, 'BROADCAST\u00a0\u00b7\u00a0-23 LUFS');
    assert.equal(f.dev, '+0.8');
    await push(face.page, "HV.setParam('target','Hot');HV.setParam('lufs.mode','Short')");
    f = await readFace(face.page);
    assert.equal(f.targetLine, 'HOT\u00a0\u00b7\u00a0-8 LUFS');
    assert.equal(f.dev, '-1.0');
  });

  const primary = hexToRgb('#e4e4e4');
  const accent = hexToRgb('#D4537E');
  const crests = [
    { avg: -20, peak: -12, crest: '8.0', color: primary },
    { avg: -20, peak: -14, crest: '6.0', color: primary },
    { avg: -20, peak: -13, crest: '7.0', color: primary },
    { avg: -20, peak: -11.9, crest: '8.1', color: accent },
    { avg: -20, peak: -14.1, crest: '5.9', color: accent },
  ];
  for (const c of crests) {
    test(`crest ${c.crest} dB`, async () => {
      await reload(`HV.setMeter(0,${c.avg},${c.peak})`);
      const f = await readFace(face.page);
      assert.equal(f.crest, c.crest);
      assert.equal(f.crestColor, c.color);
    });
  }

  test('the over count shows in the accent colour once it is above zero', async () => {
    await reload('HV.setTruePeak(0,-3,0)');
    assert.equal((await readFace(face.page)).overColor, hexToRgb('#888888'));
    await push(face.page, 'HV.setTruePeak(0,-0.2,1)');
    const f = await readFace(face.page);
    assert.equal(f.over, '1');
    assert.equal(f.overColor, accent);
    assert.equal(f.hold, '-0.2');
  });
});

describe('skins', () => {
  const NEUTRAL = [
    '--surface', '--surface-edge', '--surface-raised', '--control-bg', '--divider', '--text-primary', '--text-muted',
    '--pill-fg', '--text-faint', '--screen-bezel-sh', '--pill-sh', '--wm-hot', '--wm-hot-orin', '--wm-press', '--wm-press-orin',
  ];
  // Parts that stay dark and accented in both skins, with the looks compared.
  const CONSTANT_PARTS = {
    '.vd-glass': ['background-image', 'box-shadow'],
    '.vd-track': ['background-image', 'box-shadow'],
    '.vd-rms': ['background-image', 'background-size', 'box-shadow'],
    '.vd-peak': ['background-color', 'box-shadow'],
    '[data-bind="mute.0"]': ['background-color', 'border-top-color', 'color', 'box-shadow'],
    '[data-bind="solo.1"]': ['background-color', 'border-top-color', 'color', 'box-shadow'],
    '[data-bind="help.tooltips"]': ['background-color', 'border-top-color', 'border-bottom-color', 'color', 'box-shadow'],
    '[data-bind="help.manual"]': ['background-color', 'border-top-color', 'border-bottom-color', 'color', 'box-shadow'],
    '.vd-target': ['background-image', 'box-shadow'],
    '.vd-target-line': ['color'],
    '.vd-dev-val': ['color'],
    '.vd-corr-groove': ['background-image'],
    '.vd-corr-dot': ['background-image'],
    '.vd-corr-read': ['color'],
    '[data-bind="skin"]': ['background-color', 'color'],
  };

  async function look() {
    await finishTransitions(face.page);
    return face.page.evaluate((parts) => {
      const style = getComputedStyle(document.getElementById('vd-root'));
      const vars = {};
      for (let i = 0; i < style.length; i++) if (style[i].startsWith('--')) vars[style[i]] = style.getPropertyValue(style[i]).trim();
      const partLooks = {};
      for (const [sel, props] of Object.entries(parts)) {
        const s = getComputedStyle(document.querySelector(sel));
        partLooks[sel] = Object.fromEntries(props.map((p) => [p, s.getPropertyValue(p)]));
      }
      return { vars, parts: partLooks, face: [style.backgroundColor, style.color, style.borderTopColor] };
    }, CONSTANT_PARTS);
  }

  test('dark and light differ only in the neutral variables', async () => {
    await reload();
    const dark = await look();
    await push(face.page, "HV.setParam('skin','Light')");
    const light = await look();
    assert.deepEqual(dark.face, [hexToRgb('#2d2d2d'), hexToRgb('#e4e4e4'), hexToRgb('#0F0F0F')]);
    assert.deepEqual(light.face, [hexToRgb('#dcdcdc'), hexToRgb('#1d1d1d'), hexToRgb('#b5b5b5')]);
    const names = [...new Set([...Object.keys(dark.vars), ...Object.keys(light.vars)])];
    const differing = names.filter((n) => dark.vars[n] !== light.vars[n]).sort();
    assert.deepEqual(differing, [...NEUTRAL].sort());
    assert.ok(names.includes('--meter-fill') && names.includes('--glass'), 'the constant palette is there');
    assert.deepEqual(light.parts, dark.parts);
  });

  test('both skins declare every neutral variable themselves', async () => {
    await reload();
    const rules = await face.page.evaluate(() => {
      const found = {};
      for (const sheet of document.styleSheets) {
        for (const rule of sheet.cssRules) {
          if (rule.selectorText === '[data-skin="dark"]' || rule.selectorText === '[data-skin="light"]') {
            found[rule.selectorText] = [...rule.style].filter((p) => p.startsWith('--'));
          }
        }
      }
      return found;
    });
    const skinOwn = NEUTRAL.filter((n) => !n.startsWith('--wm-'));
    for (const sel of ['[data-skin="dark"]', '[data-skin="light"]']) {
      for (const name of skinOwn) assert.ok(rules[sel]?.includes(name), `${sel} sets ${name}`);
    }
  });
});

// The look at fixed readings, once settled, against the committed screenshots. Each
// capture opens the face in a fresh browser and brings it into the state: chromium
// draws the anti-aliased edges of a few icon pixels one of two ways, fixed for the
// life of a browser, so captures from separate browsers are the independent tries.
describe('the look stays', () => {
  const liveReadings =
    "HV.setMeter('L',-14.2,-6.1);HV.setMeter('R',-15.8,-7.9);HV.setCorr(0.64);HV.setLufs(-13.1,-13.6,-14.3);HV.setTruePeak(-5.5,-0.7,2);";
  const shot = (show) => async () => {
    const fresh = await openFace();
    try {
      await push(fresh.page, liveReadings);
      await show(fresh.page);
      await finishTransitions(fresh.page);
      return await screenshot(fresh.page);
    } finally {
      await fresh.close();
    }
  };

  test('dark and light skins', async () => {
    for (const skin of ['Dark', 'Light']) {
      const show = async (page) => {
        await push(page, `HV.setParam('skin','${skin}')`);
        await page.mouse.move(1150, 600);
      };
      await assertLooksAsBefore(shot(show), `chromium-${skin.toLowerCase()}.png`);
    }
  });

  test('mid/side with a soloed lane and the tooltip overlay', async () => {
    const show = async (page) => {
      await push(page, "HV.setParam('encoding','Mid/Side');HV.setParam('solo.1',true);HV.setParam('vu.ref',-18)");
      await finishTransitions(page);
      await page.locator('[data-bind="help.tooltips"]').click();
      await page.mouse.move(1150, 600);
      await page.locator('[data-bind="vu.ref"] button', { hasText: '-12' }).hover();
      await settle(page);
      await finishTransitions(page);
      const f = await readFace(page);
      assert.deepEqual(f.lanes, ['M', 'S']);
      assert.deepEqual(f.laneOpacity, [0.24, 1]);
      assert.equal(f.tip.title, '0 REF');
    };
    await assertLooksAsBefore(shot(show), 'chromium-midside-solo-tooltip.png');
  });

  // Where a programme leaves the marks at one push: bars of different lengths, one of
  // them only a few pixels long, markers apart from them, the dot left of centre, and
  // the deviation in its brightest band.
  test('a moving programme at one push', async () => {
    const show = async (page) => {
      await push(page, "HV.setMeter('L',-20.4,-9.7);HV.setMeter('R',-39.5,-31.2);HV.setCorr(-0.35);HV.setLufs(-19.4,-20.2,-21.6);HV.setTruePeak(-9.1,-3.2,0)");
      await page.mouse.move(1150, 600);
      await finishTransitions(page);
      const g = await page.evaluate(() => [...document.querySelectorAll('.vd-rms')].map((b) => b.getBoundingClientRect().width));
      assert.ok(g[1] > 0 && g[1] < 12, `a short bar: ${g}`);
      assert.equal((await readFace(page)).devColor, hexToRgb('#F4C0D1'));
    };
    await assertLooksAsBefore(shot(show), 'chromium-moving.png');
  });
});

// A state the look fixtures do not cover, saved for a person (and the manual) to look at.
describe('screenshots', () => {
  test('mono lane in sample-peak mode', async () => {
    await takeScene(face.page, SCENES.monoSample);
    const f = await readFace(face.page);
    assert.deepEqual(f.lanes, ['MONO']);
    assert.deepEqual(f.peak, [['MONO', '-9.2']]);
    assert.equal(f.peakUnit, 'dB');
    assert.equal(f.lufs, '-20.8');
  });
});
