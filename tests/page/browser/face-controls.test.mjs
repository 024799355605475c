// Every control of the face, clicked with the mouse, changes the page and reports the
// exact bind name and value through HV.onParam; the manual button and the wordmark
// reach HV.openManual and HV.openURL; the tooltip overlay places its box.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { hexToRgb, openFace, product, readFace, settle, waitForFace } from './face-helpers/face-page.mjs';

let face;
before(async () => {
  face = await openFace();
});
after(async () => {
  await face?.close();
});

// A fresh page with a recording bridge, as the editor's wiring script would leave it.
async function reloadRecording({ token = 'vorlund', onParamThrows = false } = {}) {
  await face.page.reload();
  await waitForFace(face.page);
  await face.page.evaluate(
    ({ token, onParamThrows }) => {
      window.__calls = [];
      HV.onParam = (bind, value) => {
        window.__calls.push(['onParam', bind, value]);
        if (onParamThrows) throw new Error('bridge down');
      };
      HV.openURL = (url) => window.__calls.push(['openURL', url]);
      HV.openManual = (...args) => window.__calls.push(['openManual', ...args]);
      if (token === undefined) delete HV.productToken;
      else HV.productToken = token;
    },
    { token, onParamThrows },
  );
  await settle(face.page);
}

async function calls() {
  return face.page.evaluate(() => window.__calls.splice(0));
}

function button(bind, label) {
  const group = face.page.locator(`[data-bind="${bind}"]`);
  return label === undefined ? group : group.locator('button', { hasText: new RegExp(`^${label.replace(/[-/]/g, '\\$&')}`) });
}

describe('controls report to the plug-in', () => {
  // Clicked in this order on one page; each row: what to click, what it reports.
  const clicks = [
    { bind: 'show.rms', reports: ['show.rms', false] },
    { bind: 'show.rms', reports: ['show.rms', true] },
    { bind: 'show.peak', reports: ['show.peak', false] },
    { bind: 'encoding', label: 'MID/SIDE', reports: ['encoding', 'Mid/Side'], shows: { encoding: ['MID/SIDE'], lanes: ['M', 'S'] } },
    { bind: 'encoding', label: 'MONO', reports: ['encoding', 'Mono'], shows: { lanes: ['MONO'] } },
    { bind: 'encoding', label: 'STEREO', reports: ['encoding', 'Stereo'], shows: { lanes: ['L', 'R'] } },
    { bind: 'encoding', label: 'STEREO', reports: ['encoding', 'Stereo'] },
    { bind: 'peak.mode', label: 'SAMPLE', reports: ['peak.mode', 'Sample'], shows: { peakUnit: 'dB' } },
    { bind: 'peak.mode', label: 'TRUE-PEAK', reports: ['peak.mode', 'True-Peak'], shows: { peakUnit: 'dBTP' } },
    { bind: 'mute.0', reports: ['mute.0', true], shows: { laneOpacity: [0.24, 1] } },
    { bind: 'mute.0', reports: ['mute.0', false], shows: { laneOpacity: [1, 1] } },
    { bind: 'mute.1', reports: ['mute.1', true], shows: { laneOpacity: [1, 0.24] } },
    { bind: 'solo.1', reports: ['solo.1', true], shows: { laneOpacity: [0.24, 0.24] } },
    { bind: 'solo.0', reports: ['solo.0', true], shows: { laneOpacity: [1, 0.24] } },
    { bind: 'vu.ref', label: '-18', reports: ['vu.ref', -18], shows: { vuRef: ['-18'], refLeft: '385.5px' } },
    { bind: 'vu.ref', label: '-14', reports: ['vu.ref', -14] },
    { bind: 'vu.ref', label: '-12', reports: ['vu.ref', -12], shows: { refLeft: '490.6px' } },
    { bind: 'vu.ref', label: '-8', reports: ['vu.ref', -8], shows: { vuRef: ['-8'] } },
    { bind: 'lufs.mode', label: 'M', reports: ['lufs.mode', 'Momentary'], shows: { lufsMode: ['M'] } },
    { bind: 'lufs.mode', label: 'S', reports: ['lufs.mode', 'Short'] },
    { bind: 'lufs.mode', label: 'I', reports: ['lufs.mode', 'Integrated'] },
    { bind: 'peak.reset', reports: ['peak.reset', true], shows: { hold: '-99.0', over: '0' } },
    { bind: 'target', label: 'BROADCAST', reports: ['target', 'Broadcast'], shows: { target: ['BROADCAST'], dev: '+8.0' } },
    { bind: 'target', label: 'STREAMING', reports: ['target', 'Streaming'] },
    { bind: 'target', label: 'HOT', reports: ['target', 'Hot'], shows: { dev: '-7.0' } },
    { bind: 'skin', reports: ['skin', 'Light'], shows: { skin: 'light', skinButton: 'Dark' } },
    { bind: 'skin', reports: ['skin', 'Dark'], shows: { skin: 'dark', skinButton: 'Light' } },
    { bind: 'help.tooltips', reports: ['help.tooltips', true] },
    { bind: 'help.tooltips', reports: ['help.tooltips', false] },
  ];

  test('each click reports its bind name and value, and the face follows at once', async () => {
    await reloadRecording();
    // The demo would move the hold and over figures; hand the meters to a "host".
    await face.page.evaluate(() => HV.setTruePeak(-2, -0.4, 4));
    for (const c of clicks) {
      const where = `${c.bind} ${c.label ?? ''}`;
      await button(c.bind, c.label).click();
      await settle(face.page);
      assert.deepEqual(await calls(), [['onParam', ...c.reports]], where);
      if (c.shows) {
        const f = await readFace(face.page);
        for (const [key, want] of Object.entries(c.shows)) assert.deepEqual(f[key], want, `${where}: ${key}`);
      }
    }
  });

  test('what the page sends is plain ASCII', async () => {
    await reloadRecording();
    const sent = [];
    for (const c of clicks) {
      await button(c.bind, c.label).click();
      sent.push(...(await calls()));
    }
    await face.page.locator('[data-action="wordmark"]').click();
    await face.page.locator('[data-bind="help.manual"]').click();
    sent.push(...(await calls()));
    assert.ok(sent.length > clicks.length);
    for (const call of sent) assert.match(JSON.stringify(call), /^[\x20-\x7e]*$/, JSON.stringify(call));
  });

  test('the manual button reports and then opens the manual', async () => {
    await reloadRecording();
    await button('help.manual').click();
    assert.deepEqual(await calls(), [['onParam', 'help.manual', true], ['openManual', product.productToken]]);
  });

  test('the wordmark opens the maker site tagged with the product token', async () => {
    const site = new URL(product.siteUrl).origin + '/';
    const cases = [
      { token: 'vorlund', url: `${site}?from=vorlund` },
      { token: 'vorlund-beta', url: `${site}?from=vorlund-beta` },
      { token: '', url: `${site}?from=${product.productToken}` },
      { token: undefined, url: `${site}?from=${product.productToken}` },
    ];
    for (const c of cases) {
      await reloadRecording({ token: c.token });
      await face.page.locator('[data-action="wordmark"]').click();
      assert.deepEqual(await calls(), [['openURL', c.url]], `token ${JSON.stringify(c.token)}`);
    }
  });

  test('without HV.openURL the wordmark opens the site in a new context', async () => {
    await reloadRecording();
    await face.page.evaluate(() => {
      delete HV.openURL;
      window.open = (...args) => window.__calls.push(['window.open', ...args]);
    });
    await face.page.locator('[data-action="wordmark"]').click();
    assert.deepEqual(await calls(), [['window.open', `${new URL(product.siteUrl).origin}/?from=vorlund`, '_blank', 'noopener']]);
  });

  test('an HV.onParam that throws leaves the page change standing', async () => {
    await reloadRecording({ onParamThrows: true });
    await button('encoding', 'MONO').click();
    await settle(face.page);
    assert.deepEqual(await calls(), [['onParam', 'encoding', 'Mono']]);
    assert.deepEqual((await readFace(face.page)).lanes, ['MONO']);
  });

  test('the wordmark brightens on hover and press in the dark skin, deepens in the light one', async () => {
    const looks = {
      dark: { rest: ['#e4e4e4', '#D4537E'], hover: ['#FFFFFF', '#ED93B1'], press: ['#FFFFFF', '#F4C0D1'] },
      light: { rest: ['#1d1d1d', '#D4537E'], hover: ['#000000', '#B5436A'], press: ['#000000', '#993556'] },
    };
    const colours = () =>
      face.page.evaluate(() => [...document.querySelectorAll('[data-action="wordmark"] > span')].map((s) => getComputedStyle(s).color));
    for (const [skin, want] of Object.entries(looks)) {
      await reloadRecording();
      await face.page.evaluate((s) => HV.setParam('skin', s), skin);
      await face.page.mouse.move(5, 5);
      await settle(face.page);
      assert.equal(await face.page.locator('[data-action="wordmark"]').textContent(), 'HALVORIN');
      assert.deepEqual(await colours(), want.rest.map(hexToRgb), `${skin} at rest`);
      await face.page.locator('[data-action="wordmark"]').hover();
      await settle(face.page);
      assert.deepEqual(await colours(), want.hover.map(hexToRgb), `${skin} hover`);
      await face.page.mouse.down();
      await settle(face.page);
      assert.deepEqual(await colours(), want.press.map(hexToRgb), `${skin} pressed`);
      await face.page.mouse.up();
      await settle(face.page);
      assert.deepEqual(await colours(), want.hover.map(hexToRgb), `${skin} released`);
    }
  });
});

describe('tooltip overlay', () => {
  // Comes from outside the face, so the control is entered afresh.
  async function tipFor(bind, label) {
    await face.page.mouse.move(1150, 600);
    await button(bind, label).hover();
    await settle(face.page);
    return face.page.evaluate((b) => {
      const root = document.getElementById('vd-root').getBoundingClientRect();
      const control = document.querySelector(`[data-bind="${b}"]`).getBoundingClientRect();
      const tip = document.querySelector('.vd-tip');
      if (!tip) return null;
      const box = tip.getBoundingClientRect();
      return {
        title: tip.querySelector('.vd-tip-title').textContent,
        body: tip.querySelector('.vd-tip-body').textContent,
        left: box.left - root.left,
        right: box.right - root.left,
        centre: box.left + box.width / 2 - root.left,
        width: box.width,
        gapBelow: box.top - control.bottom,
        gapAbove: control.top - box.bottom,
      };
    }, bind);
  }

  test('shows nothing while the overlay is off', async () => {
    await reloadRecording();
    assert.equal(await tipFor('encoding'), null);
  });

  test('places the tip below controls near the top and above the others', async () => {
    await reloadRecording();
    await button('help.tooltips').click();
    await settle(face.page);

    const own = await tipFor('help.tooltips');
    assert.equal(own.title, 'TOOLTIPS');
    assert.equal(own.centre, 915, 'the face width minus 109');
    assert.equal(own.gapBelow, 8);
    assert.equal(own.width, 210);
    assert.equal(own.right, 1020, '4 px inside the face');

    const enc = await tipFor('encoding', 'STEREO');
    assert.equal(enc.title, 'ENCODING');
    assert.equal(enc.body, 'Switches the pair between L/R and Mid/Side. M\u00b7S shows how much of the mix lives in the sides.');
    assert.ok(Math.abs(enc.gapBelow - 8) <= 0.5, `gap ${enc.gapBelow}`);

    const target = await tipFor('target', 'HOT');
    assert.equal(target.title, 'DELIVERY TARGET');
    assert.ok(Math.abs(target.gapAbove - 8) <= 0.5, `gap ${target.gapAbove}`);

    const rms = await tipFor('show.rms');
    assert.equal(rms.body, 'Shows the averaged bar \u2014 the loudness your ear tracks, not the transients.');
    assert.ok(Math.abs(rms.gapBelow - 8) <= 0.5);
  });

  test('lane buttons have no tip, leaving the face clears it, switching off hides it', async () => {
    await reloadRecording();
    await button('help.tooltips').click();
    assert.ok(await tipFor('vu.ref', '-12'));
    assert.equal(await tipFor('mute.0'), null);
    assert.ok(await tipFor('peak.reset'));
    await face.page.mouse.move(1150, 600);
    await settle(face.page);
    assert.equal((await readFace(face.page)).tip, null);
    assert.ok(await tipFor('skin'));
    await button('help.tooltips').click();
    await settle(face.page);
    assert.equal((await readFace(face.page)).tip, null);
  });
});
