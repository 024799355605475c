// The face's readings: the first render, what each HV receiving function shows, and
// the demo handing over to the host's pushes and taking back when they stop.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hexToRgb, openFace, push, readFace, runClock, TICK_MS, waitForFace, WIRING_SCRIPT } from './face-helpers/face-page.mjs';

const ACCENT = hexToRgb('#D4537E');
const FAINT = hexToRgb('#888888');

let face;
before(async () => {
  face = await openFace();
});
after(async () => {
  await face?.close();
});

// Each test starts from a freshly loaded face with the clock paused at its mount.
async function reload() {
  await face.page.reload();
  await waitForFace(face.page);
}

describe('first render', () => {
  test('stereo shows the initial state before the demo moves', async () => {
    await reload();
    const f = await readFace(face.page);
    assert.deepEqual(f.lanes, ['L', 'R']);
    assert.deepEqual(f.rms, [['L', '-16.0'], ['R', '-15.0']]);
    assert.deepEqual(f.peak, [['L', '-12.4'], ['R', '-11.4']]);
    assert.equal(f.peakUnit, 'dBTP');
    assert.equal(f.lufs, '-15.0');
    assert.deepEqual(f.lufsMode, ['I']);
    assert.equal(f.targetLine, 'STREAMING\u00a0\u00b7\u00a0-14 LUFS');
    assert.equal(f.arrow, '\u25bc');
    assert.equal(f.dev, '-1.0');
    assert.equal(f.word, 'UNDER TARGET');
    assert.equal(f.devColor, ACCENT);
    assert.equal(f.crest, '3.0');
    assert.equal(f.crestColor, ACCENT);
    assert.equal(f.crestRef, 'VS 7.0 FLOOR');
    assert.equal(f.corr, 'CORR\u00a0+0.72');
    assert.equal(f.corrLeft, '86%');
    assert.equal(f.hold, '-99.0');
    assert.equal(f.over, '0');
    assert.equal(f.overColor, FAINT);
    assert.deepEqual(f.encoding, ['STEREO']);
    assert.deepEqual(f.peakMode, ['TRUE-PEAK']);
    assert.deepEqual(f.vuRef, ['-14']);
    assert.deepEqual(f.target, ['STREAMING']);
    assert.equal(f.skin, 'dark');
    assert.equal(f.skinButton, 'Light');
    assert.deepEqual(face.problems(), []);
  });

  test('mid/side derives its lanes from the same state', async () => {
    await reload();
    await push(face.page, () => HV.setParam('encoding', 'Mid/Side'));
    const f = await readFace(face.page);
    assert.deepEqual(f.lanes, ['M', 'S']);
    assert.deepEqual(f.rms, [['M', '-16.1'], ['S', '-23.9']]);
    assert.deepEqual(f.peak, [['M', '-12.5'], ['S', '-20.3']]);
  });

  test('mid/side of equal lanes puts the whole level in one lane and floors the other', async () => {
    const cases = [
      { corr: 1, rms: [['M', '-20.0'], ['S', '-40.0']] },
      { corr: -1, rms: [['M', '-40.0'], ['S', '-20.0']] },
    ];
    for (const c of cases) {
      await reload();
      await push(face.page, `HV.setParam('encoding','Mid/Side');HV.setMeter('L',-20,-10);HV.setMeter('R',-20,-10);HV.setCorr(${c.corr});`);
      assert.deepEqual((await readFace(face.page)).rms, c.rms, `correlation ${c.corr}`);
    }
  });
});

describe('HV receiving functions', () => {
  const cases = [
    {
      name: 'setMeter on the right lane changes only that lane',
      script: "HV.setMeter('R',-20,-10)",
      expect: { rms: [['L', '-16.0'], ['R', '-20.0']], peak: [['L', '-12.4'], ['R', '-9.4']], crest: '3.0', truePeak: '-13.0' },
    },
    {
      name: 'setMeter on lane 0 also sets the main readings, but not the true peak',
      script: 'HV.setMeter(0,-20,-10)',
      expect: { rms: [['L', '-20.0'], ['R', '-15.0']], peak: [['L', '-9.4'], ['R', '-11.4']], crest: '10.0', truePeak: '-13.0' },
    },
    {
      name: 'setMeter takes "l" for the left lane',
      script: "HV.setMeter('l',-30,-24)",
      expect: { rms: [['L', '-30.0'], ['R', '-15.0']], crest: '6.0' },
    },
    {
      name: 'setMeter ignores non-finite arguments one by one',
      script: "HV.setMeter('L',NaN,-10);HV.setMeter('R',-21,Infinity);HV.setMeter('R','-30',null)",
      expect: { rms: [['L', '-16.0'], ['R', '-21.0']], peak: [['L', '-9.4'], ['R', '-11.4']] },
    },
    { name: 'setCorr clamps above +1', script: 'HV.setCorr(2)', expect: { corrLeft: '100%', corr: 'CORR\u00a0+1.00' } },
    { name: 'setCorr below zero', script: 'HV.setCorr(-0.5)', expect: { corrLeft: '25%', corr: 'CORR\u00a0-0.50' } },
    { name: 'setCorr ignores NaN', script: 'HV.setCorr(NaN)', expect: { corr: 'CORR\u00a0+0.72' } },
    {
      name: 'setLufs sets each window, the selected one shows',
      script: "HV.setLufs(-10,-11,-12);HV.setParam('lufs.mode','Short')",
      expect: { lufs: '-11.0', lufsMode: ['S'] },
    },
    {
      name: 'setLufs ignores non-finite values one by one',
      script: "HV.setLufs(-10,-Infinity,'x');HV.setParam('lufs.mode','Momentary')",
      expect: { lufs: '-10.0', lufsMode: ['M'] },
    },
    {
      name: "setTruePeak shows the block's true peak, the hold and a truncated over count",
      script: 'HV.setTruePeak(-3,1.26,2.9)',
      expect: { hold: '+1.3', over: '2', overColor: ACCENT, truePeak: '-3.0' },
    },
    {
      name: 'setTruePeak ignores a non-finite true peak and hold but keeps the count',
      script: 'HV.setTruePeak(NaN,NaN,5)',
      expect: { hold: '-99.0', over: '5', truePeak: '-13.0' },
    },
    { name: 'setParam encoding Mid/Side', script: "HV.setParam('encoding','Mid/Side')", expect: { encoding: ['MID/SIDE'], lanes: ['M', 'S'] } },
    { name: 'setParam encoding mono', script: "HV.setParam('encoding','mono')", expect: { encoding: ['MONO'], lanes: ['MONO'] } },
    {
      name: 'setParam encoding, any other text is stereo',
      script: "HV.setParam('encoding','Mono');HV.setParam('encoding','Surround')",
      expect: { encoding: ['STEREO'], lanes: ['L', 'R'] },
    },
    {
      name: 'setParam peak.mode Sample drops the true-peak bump',
      script: "HV.setParam('peak.mode','Sample')",
      expect: { peakMode: ['SAMPLE'], peakUnit: 'dB', peak: [['L', '-13.0'], ['R', '-12.0']] },
    },
    {
      name: 'setParam peak.mode True-Peak',
      script: "HV.setParam('peak.mode','Sample');HV.setParam('peak.mode','True-Peak')",
      expect: { peakMode: ['TRUE-PEAK'], peakUnit: 'dBTP', peak: [['L', '-12.4'], ['R', '-11.4']] },
    },
    {
      name: 'true-peak mode leaves silent lanes at their floor',
      script: "HV.setMeter('L',-100,-100);HV.setMeter('R',-30,-20)",
      expect: { peakUnit: 'dBTP', peak: [['L', '-100.0'], ['R', '-19.4']] },
    },
    {
      name: 'true-peak mode leaves silent mid and side at their floor',
      script: "HV.setMeter('L',-100,-100);HV.setMeter('R',-100,-100);HV.setParam('encoding','Mid/Side')",
      expect: { peakUnit: 'dBTP', peak: [['M', '-40.0'], ['S', '-40.0']] },
    },
    {
      name: 'setParam vu.ref moves the REF line and flag',
      script: "HV.setParam('vu.ref','-12')",
      expect: { vuRef: ['-12'], refLeft: '490.6px', refFlagLeft: '490.6px' },
    },
    { name: 'setParam vu.ref ignores what is no number', script: "HV.setParam('vu.ref','loud')", expect: { vuRef: ['-14'], refLeft: '455.6px' } },
    { name: 'setParam target', script: "HV.setParam('target','Broadcast')", expect: { target: ['BROADCAST'], dev: '+8.0' } },
    { name: 'setParam target hot', script: "HV.setParam('target','Hot')", expect: { target: ['HOT'], dev: '-7.0' } },
    { name: 'setParam skin', script: "HV.setParam('skin','Light')", expect: { skin: 'light', skinButton: 'Dark' } },
    { name: 'setParam show.rms false hides the bars', script: "HV.setParam('show.rms',false)", expect: { rmsBars: 0, peakMarkers: 2 } },
    { name: 'setParam show.peak false hides the markers', script: "HV.setParam('show.peak',false)", expect: { rmsBars: 2, peakMarkers: 0 } },
    {
      name: 'setParam peak.reset false does nothing',
      script: "HV.setTruePeak(0,-0.5,3);HV.setParam('peak.reset',false)",
      expect: { hold: '-0.5', over: '3' },
    },
    {
      name: 'setParam peak.reset true clears hold and overs',
      script: "HV.setTruePeak(0,-0.5,3);HV.setParam('peak.reset',true)",
      expect: { hold: '-99.0', over: '0', overColor: FAINT },
    },
    { name: 'setParam solo.1 dims the other lane', script: "HV.setParam('solo.1',true)", expect: { laneOpacity: [0.24, 1] } },
    { name: 'setParam mute.0 dims its lane', script: "HV.setParam('mute.0',true)", expect: { laneOpacity: [0.24, 1] } },
    {
      name: 'setParam for a lane that mono does not have changes nothing',
      script: "HV.setParam('encoding','Mono');HV.setParam('mute.1',true);HV.setParam('encoding','Stereo')",
      expect: { laneOpacity: [1, 1] },
    },
    { name: 'setParam with an unknown id changes nothing', script: "HV.setParam('volume',3);HV.setParam('help.tooltips',true)", expect: { tipsButton: 'rgb(180, 180, 180)', rms: [['L', '-16.0'], ['R', '-15.0']] } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await reload();
      await face.page.evaluate(() => {
        window.__reported = [];
        HV.onParam = (b, v) => window.__reported.push([b, v]);
      });
      await push(face.page, c.script);
      const f = await readFace(face.page);
      for (const [key, want] of Object.entries(c.expect)) assert.deepEqual(f[key], want, key);
      assert.deepEqual(await face.page.evaluate(() => window.__reported), [], 'setParam never reports back');
    });
  }

  test('lane flags follow the lane tag, not the index', async () => {
    await reload();
    await push(face.page, "HV.setParam('solo.0',true)");
    assert.deepEqual((await readFace(face.page)).laneOpacity, [1, 0.24]);
    await push(face.page, "HV.setParam('encoding','Mid/Side')");
    assert.deepEqual((await readFace(face.page)).laneOpacity, [1, 1], 'the flag belongs to L, not to M');
    await push(face.page, "HV.setParam('solo.0',true)");
    assert.deepEqual((await readFace(face.page)).laneOpacity, [1, 0.24]);
  });

  test('a silent lane shows no RMS bar and its peak marker leaves the track', async () => {
    await reload();
    await push(face.page, "HV.setMeter('L',-100,-100)");
    const geo = await face.page.evaluate(() => {
      const track = document.querySelector('.vd-track');
      const t = track.getBoundingClientRect();
      return {
        bar: track.querySelector('.vd-rms').getBoundingClientRect().width,
        peak: track.querySelector('.vd-peak').getBoundingClientRect().left - t.left,
      };
    });
    assert.equal(geo.bar, 0);
    assert.ok(geo.peak < -62, `peak marker at ${geo.peak}`);
  });
});

describe('demo and host pushes', () => {
  async function meterText() {
    const f = await readFace(face.page);
    return JSON.stringify([f.rms, f.peak, f.corr, f.lufs, f.truePeak]);
  }

  test('the demo animates until the host pushes, stops within a tick, and resumes 500 ms after the last push', async () => {
    await reload();
    const first = await meterText();
    await runClock(face.page, 5 * TICK_MS);
    const moving = await meterText();
    assert.notEqual(moving, first, 'the demo moves the meters');

    const meterScript = "if(window.HV){HV.setMeter('L',-18.0,-9.0);HV.setMeter('R',-19.0,-10.0);HV.setCorr(0.250);HV.setLufs(-20.0,-21.0,-22.0);HV.setTruePeak(-8.4,-6.0,1);}";
    await push(face.page, meterScript);
    const pushed = await meterText();
    assert.equal(pushed, JSON.stringify([[['L', '-18.0'], ['R', '-19.0']], [['L', '-8.4'], ['R', '-9.4']], 'CORR\u00a0+0.25', '-22.0', '-8.4']));

    // 450 ms without a push: the pushed values stand.
    await runClock(face.page, 450);
    assert.equal(await meterText(), pushed);

    // A push of any reading keeps the host in charge for another 500 ms.
    await push(face.page, 'HV.setCorr(0.5)');
    const held = await meterText();
    await runClock(face.page, 450);
    assert.equal(await meterText(), held);

    // Past 500 ms the demo takes over again from the last shown values.
    await runClock(face.page, 3 * TICK_MS);
    assert.notEqual(await meterText(), held, 'the demo resumes');
  });

  test('a parameter push does not suspend the demo', async () => {
    await reload();
    await push(face.page, "HV.setParam('target','Hot')");
    const before = await meterText();
    await runClock(face.page, 3 * TICK_MS);
    assert.notEqual(await meterText(), before);
  });
});

// Inside the plug-in the page's timers run on while the host's message thread may
// stall for seconds: a meter must then keep what was measured.
describe('inside a host', () => {
  async function meterText() {
    const f = await readFace(face.page);
    return JSON.stringify([f.rms, f.peak, f.corr, f.lufs, f.truePeak, f.hold, f.over]);
  }
  const reading = (db) =>
    `if(window.HV){HV.setMeter('L',${db}.0,${db + 9}.0);HV.setMeter('R',${db - 1}.0,${db + 8}.0);HV.setCorr(0.250);` +
    `HV.setLufs(${db - 2}.0,${db - 3}.0,${db - 4}.0);HV.setTruePeak(-8.4,-6.0,1);}`;

  test('once the editor has wired the page, no demo starts: a stall freezes the last readings', async () => {
    await reload();
    await push(face.page, WIRING_SCRIPT);
    const initial = await meterText();
    await runClock(face.page, 2000);
    assert.equal(await meterText(), initial, 'no demo before the first reading either');

    await push(face.page, reading(-18));
    const pushed = await meterText();
    await runClock(face.page, 2000);
    assert.equal(await meterText(), pushed, 'a two-second stall keeps the last readings');

    await push(face.page, reading(-24));
    assert.notEqual(await meterText(), pushed, 'the next push shows');
  });

  test('wiring that ran before the face mounted counts as well', async () => {
    const early = await openFace({
      before: (script) => document.addEventListener('DOMContentLoaded', () => (0, eval)(script)),
      beforeArg: WIRING_SCRIPT,
    });
    try {
      assert.ok(await early.page.evaluate(() => !!document.getElementById('hv-embedfix')));
      const figures = async () => JSON.stringify((await readFace(early.page)).rms);
      const initial = await figures();
      await runClock(early.page, 2000);
      assert.equal(await figures(), initial);
    } finally {
      await early.close();
    }
  });
});

// Readings go straight to the nodes that show them, without a render of the face; a
// render for any other reason must show the same figures.
describe('readings between renders', () => {
  // React reports every commit to a devtools hook present before it loads.
  const countCommits = () => {
    window.faceCommits = 0;
    window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
      supportsFiber: true,
      isDisabled: false,
      renderers: new Map(),
      inject: () => 1,
      onScheduleFiberRoot() {},
      onCommitFiberRoot() {
        window.faceCommits++;
      },
      onPostCommitFiberRoot() {},
      onCommitFiberUnmount() {},
      checkDCE() {},
    };
  };
  const LEVELS = "HV.setMeter('L',-20.5,-9.5);HV.setMeter('R',-25.25,-14.5);HV.setCorr(-0.3);" +
    'HV.setLufs(-18,-19,-21.5);HV.setTruePeak(-9,-2.5,3);';
  const barWidths = (page) =>
    page.evaluate(() => [...document.querySelectorAll('.vd-rms')].map((bar) => bar.getBoundingClientRect().width));
  const xS = (db) => ((db + 40) / 46) * 806;
  let counted;
  before(async () => {
    counted = await openFace({ before: countCommits });
  });
  after(async () => {
    await counted?.close();
  });
  const commits = () => counted.page.evaluate(() => window.faceCommits);

  test('a push of readings alone commits no render, and every figure shows it', async () => {
    await counted.page.reload();
    await waitForFace(counted.page);
    const before = await commits();
    assert.ok(before > 0, 'the hook sees the first render');
    await push(counted.page, LEVELS);
    assert.equal(await commits(), before);
    const f = await readFace(counted.page);
    assert.deepEqual([f.rms, f.peak], [[['L', '-20.5'], ['R', '-25.3']], [['L', '-8.9'], ['R', '-13.9']]]);
    assert.deepEqual([f.corr, f.corrLeft, f.lufs, f.dev, f.word, f.crest, f.truePeak, f.hold, f.over],
      ['CORR\u00a0-0.30', '35%', '-21.5', '-7.5', 'UNDER TARGET', '11.0', '-9.0', '-2.5', '3']);
    const widths = await barWidths(counted.page);
    [-20.5, -25.25].forEach((db, i) => assert.ok(Math.abs(widths[i] - xS(db)) < 0.1, `bar ${i}: ${widths[i]}`));
  });

  test('a render after pushes shows the same figures, and bars shown again take the last level', async () => {
    await counted.page.reload();
    await waitForFace(counted.page);
    await push(counted.page, LEVELS);
    const pushed = await readFace(counted.page);
    await push(counted.page, "HV.setParam('encoding','Mid/Side')");
    await push(counted.page, "HV.setParam('encoding','Stereo');HV.setParam('lufs.mode','Integrated')");
    assert.deepEqual(await readFace(counted.page), pushed, 'a render over the written figures changes none');

    await push(counted.page, "HV.setParam('show.rms',false)");
    await push(counted.page, "HV.setMeter('L',-30,-12);HV.setMeter('R',-6,-3)");
    await push(counted.page, "HV.setParam('show.rms',true)");
    const widths = await barWidths(counted.page);
    [-30, -6].forEach((db, i) => assert.ok(Math.abs(widths[i] - xS(db)) < 0.1, `bar ${i}: ${widths[i]}`));
    assert.deepEqual((await readFace(counted.page)).rms, [['L', '-30.0'], ['R', '-6.0']]);
  });

  test('inside the editor the marks and CORR move with the push and the other figures two frames later', async () => {
    await counted.page.reload();
    await waitForFace(counted.page);
    await push(counted.page, WIRING_SCRIPT);
    await counted.page.evaluate(LEVELS);
    const lufs = () => counted.page.evaluate(() => document.querySelector('.vd-lufs-val').textContent);
    const widths = await barWidths(counted.page);
    assert.ok(Math.abs(widths[0] - xS(-20.5)) < 0.1, `the bar moved at once: ${widths[0]}`);
    // CORR sits under the dot, inside the box the bars' frame repaints anyway.
    assert.equal((await readFace(counted.page)).corr, 'CORR\u00a0-0.30');
    assert.equal(await lufs(), '-15.0', 'the figures wait for the frame that paints the bars');
    await counted.page.clock.runFor(32);
    assert.equal(await lufs(), '-21.5');
  });
});

describe('demo without a host', () => {
  // A seeded random source makes the demo's run repeatable.
  const seeded = () => {
    let a = 0x9e3779b9;
    Math.random = () => {
      a = (a + 0x6d2b79f5) | 0;
      let t = Math.imul(a ^ (a >>> 15), 1 | a);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };
  let demo;
  before(async () => {
    demo = await openFace({ before: seeded });
  });
  after(async () => {
    await demo?.close();
  });

  test('moves around -12 dB with the lanes out of phase, and counts each upward crossing of -1 dB', async () => {
    const ticks = 420;
    let crossings = 0;
    let wasOver = false;
    let count = 0;
    const lanes = [];
    let lanesDiffer = 0;
    for (let i = 0; i < ticks; i++) {
      await demo.page.clock.runFor(TICK_MS);
      const f = await demo.page.evaluate(() => ({
        // Marker positions carry the lane peaks to 0.1 px, about 0.006 dB.
        peaks: [...document.querySelectorAll('.vd-peak')].map((e) => (parseFloat(e.style.left) / 806) * 46 - 40),
        rms: [...document.querySelectorAll('.vd-field[data-field="RMS"] .vd-field-value')].map((e) => Number(e.textContent)),
        over: Number(document.querySelector('.vd-over').textContent),
        crest: Number(document.querySelector('.vd-crest-val').textContent),
        truePeak: Number(document.querySelector('.vd-tp-val').textContent),
      }));
      // True-peak mode: the lane peaks shown already carry the 0.6 dB the counter adds.
      const top = Math.max(...f.peaks);
      assert.ok(Math.abs(top + 1) > 0.005, `a peak at ${top} is too close to the threshold to judge`);
      const over = top > -1;
      if (over && !wasOver) crossings++;
      wasOver = over;
      count = f.over;
      // The TRUE PEAK box shows the larger lane peak that the counter judges.
      assert.ok(Math.abs(f.truePeak - top) < 0.06, `true peak ${f.truePeak} against the larger lane peak ${top}`);
      lanes.push((f.rms[0] + f.rms[1]) / 2);
      if (Math.abs(f.rms[0] - f.rms[1]) > 1) lanesDiffer++;
    }
    assert.ok(crossings >= 2, `only ${crossings} crossings in the run`);
    assert.equal(count, crossings);
    const mean = lanes.reduce((a, b) => a + b, 0) / lanes.length;
    assert.ok(mean > -15 && mean < -9, `the lanes' RMS averages ${mean} dB`);
    assert.ok(lanesDiffer > ticks / 4, 'left and right move apart');
  });
});
