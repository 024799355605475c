// The built page on its own: it opens from a file and over http with no network,
// carries its typeface, animates its demo in real time, keeps a bridge object the
// editor created first, and fills a 1024 x 512 view under the editor's embedding style.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { EMBED_STYLE, facePagePath, openFace, product, readFace, settle } from './face-helpers/face-page.mjs';

// The level, loudness and correlation figures, read in the page.
function meterFigures() {
  return [...document.querySelectorAll('.vd-field-value, .vd-lufs-val, .vd-corr-read')].map((e) => e.textContent).join('|');
}

// The runtime reports its own failures with these prefixes.
function runtimeComplaints(face) {
  return face.problems().filter((t) => /\[dc(-runtime)?\]/.test(t));
}

describe('standalone page', () => {
  for (const fromFile of [true, false]) {
    test(`opens ${fromFile ? 'from a file' : 'over http'} with no network and animates its demo`, async () => {
      const face = await openFace({ fromFile, pausedClock: false });
      try {
        // The demo moves the meters.
        const first = await face.page.evaluate(meterFigures);
        await face.page.waitForFunction(`(${meterFigures})() !== ${JSON.stringify(first)}`);
        const fonts = await face.page.evaluate(async () => {
          await document.fonts.ready;
          return {
            faces: [...document.fonts].filter((f) => f.family.replace(/["']/g, '') === 'Hanken Grotesk').map((f) => [f.weight, f.status]),
            figures: getComputedStyle(document.querySelector('.vd-field-value')).fontFamily,
          };
        });
        assert.deepEqual(fonts.faces.map(([w]) => w).sort(), ['400', '500', '600', '700']);
        assert.ok(fonts.faces.some(([w, s]) => w === '600' && s === 'loaded'), 'weight 600 is in use');
        assert.match(fonts.figures, /^["']?Hanken Grotesk["']?, sans-serif$/);
        assert.deepEqual(face.offline, [], 'no request leaves the machine');
        assert.deepEqual(runtimeComplaints(face), []);
        if (!fromFile) assert.deepEqual(face.problems(), []);
      } finally {
        await face.close();
      }
    });
  }

  test('document structure: head fonts, template, logic script with its preview props', async () => {
    const html = readFileSync(facePagePath(), 'utf8');
    const head = html.slice(0, html.indexOf('</head>'));
    assert.match(head, /<meta charset="utf-8">\s*<meta name="viewport" content="width=device-width, initial-scale=1">\s*<style id="hv-fonts">/);
    const rules = head.match(/@font-face\{[^}]*\}/g);
    assert.equal(rules.length, 4);
    const sources = new Set();
    rules.forEach((rule, i) => {
      assert.match(rule, /font-family:'Hanken Grotesk'/);
      assert.match(rule, /font-style:normal/);
      assert.match(rule, new RegExp(`font-weight:${400 + 100 * i}`));
      assert.match(rule, /font-display:swap/);
      assert.match(rule, /format\('woff2'\)/);
      sources.add(rule.match(/url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\)/)[1]);
    });
    assert.equal(sources.size, 1, 'the same font data four times');
    assert.ok(Buffer.from([...sources][0], 'base64').subarray(0, 4).toString('latin1') === 'wOF2');

    const body = html.slice(html.indexOf('<body>'));
    const order = ['<x-dc><helmet><style>', '</x-dc>', '<script type="text/x-dc" data-dc-script data-props="{&quot;$preview&quot;:{&quot;width&quot;:1090,&quot;height&quot;:520}}">', 'class Component extends DCLogic', '</script>'];
    let at = 0;
    for (const piece of order) {
      const next = body.indexOf(piece, at);
      assert.ok(next >= at, `"${piece}" in order`);
      at = next;
    }
    // The face and its logic name one address: the maker's site from product.json.
    const addresses = new Set(body.slice(0, at).match(/https?:\/\/[^\s"'<>)]*/g));
    assert.deepEqual([...addresses], [new URL(product.siteUrl).origin + '/']);
  });

  test('an HV object made by the editor before the mount is kept', async () => {
    const face = await openFace({
      before: () => {
        window.__early = [];
        window.HV = { onParam: (b, v) => window.__early.push([b, v]), productToken: 'vorlund', custom: 1 };
      },
    });
    try {
      const hv = await face.page.evaluate(() => ({
        custom: HV.custom,
        receivers: ['setMeter', 'setCorr', 'setLufs', 'setTruePeak', 'setParam'].every((n) => typeof HV[n] === 'function'),
      }));
      assert.deepEqual(hv, { custom: 1, receivers: true });
      await face.page.locator('[data-bind="show.peak"]').click();
      assert.deepEqual(await face.page.evaluate(() => window.__early), [['show.peak', false]]);
    } finally {
      await face.close();
    }
  });

  test('without the editor a click changes the page and reports to nobody', async () => {
    const face = await openFace();
    try {
      await face.page.locator('[data-bind="encoding"] button', { hasText: 'MONO' }).click();
      await settle(face.page);
      assert.deepEqual((await readFace(face.page)).lanes, ['MONO']);
      assert.deepEqual(face.problems(), []);
    } finally {
      await face.close();
    }
  });

  test('under the embedding style the face fills the 1024 x 512 view', async () => {
    const face = await openFace({ viewport: { width: 1024, height: 512 } });
    try {
      await face.page.evaluate((css) => {
        const st = document.createElement('style');
        st.id = 'hv-embedfix';
        st.textContent = css;
        document.head.appendChild(st);
      }, EMBED_STYLE);
      const g = await face.page.evaluate(() => {
        const r = document.getElementById('vd-root').getBoundingClientRect();
        const track = document.querySelector('.vd-track').getBoundingClientRect();
        return {
          face: [r.left, r.top, r.width, r.height],
          track: track.width,
          scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        };
      });
      assert.deepEqual(g.face, [0, 0, 1024, 512]);
      assert.equal(g.track, 806);
      assert.deepEqual(g.scroll, [1024, 512]);
    } finally {
      await face.close();
    }
  });
});
