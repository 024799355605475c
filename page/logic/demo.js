// Demo signal that animates the face until the host pushes readings, and again
// whenever its pushes stop for DEMO_IDLE_MS, but only in a page on its own. Inside
// the plug-in a stalled host (loading a session, scanning plug-ins) would make it
// show invented levels as measured ones: once the editor's wiring has run, the face
// keeps the last readings instead.
const DEMO_IDLE_MS = 500;
const DEMO_PEAK_HOLD_MS = 700;
const DEMO_TRANSIENT_CHANCE = 0.006;

// One signal: RMS eased toward a wandering target, a peak follower with a hold.
// `lane` carries avg, peak and peakAt; returns the new values.
function demoSignal(c, lane, phase, transients, now) {
  const t = c.t;
  const base = -12 + 5 * Math.sin(0.6 * t + phase) + 2.6 * Math.sin(2.7 * t + phase) + 5 * (Math.random() - 0.5);
  const target = clamp(base, c.MIN, c.MAX);
  const avg = lane.avg + (target - lane.avg) * 0.4;
  let inst = avg + 2.5 + 2.5 * Math.random();
  if (transients && Math.random() < DEMO_TRANSIENT_CHANCE) inst += 4 + 4 * Math.random();
  let peak = lane.peak;
  let peakAt = lane.peakAt;
  if (inst >= lane.peak) {
    peak = Math.min(c.MAX, inst);
    peakAt = now;
  } else if (now - lane.peakAt > DEMO_PEAK_HOLD_MS) {
    peak = Math.max(avg, lane.peak - 0.6);
  }
  return { avg, peak, peakAt };
}

// The wiring script installs the embedding style on its first run, before or
// after the face has mounted.
function wiredByEditor() {
  return !!document.getElementById("hv-embedfix");
}

// One demo tick: the state patch to apply, or null while the host owns the meters.
function demoStep(c, now) {
  if (c.isHosted()) return null;
  if (c.fedAt && now - c.fedAt < DEMO_IDLE_MS) return null;
  const s = c.state;
  c.t += 0.05;

  const main = demoSignal(c, { avg: s.avg, peak: s.peak, peakAt: c.peakAt }, 0, false, now);
  const left = demoSignal(c, { avg: s.avgL, peak: s.peakL, peakAt: c.peakAtL }, 0, true, now);
  const right = demoSignal(c, { avg: s.avgR, peak: s.peakR, peakAt: c.peakAtR }, 1.3, true, now);
  c.peakAt = main.peakAt;
  c.peakAtL = left.peakAt;
  c.peakAtR = right.peakAt;

  const corrAim = 0.45 * Math.sin(0.23 * c.t) + 0.5;
  const corr = corrPatch(c, clamp(s.corr + (corrAim - s.corr) * 0.05, -1, 1));

  const loud = main.avg - 3;
  const mLufs = s.mLufs + (loud - s.mLufs) * 0.25;
  const sLufs = s.sLufs + (loud - s.sLufs) * 0.06;
  const iLufs = s.iLufs + (loud - s.iLufs) * 0.012;

  const truePeakNow = Math.max(left.peak, right.peak) + (s.peakMode === "tp" ? 0.6 : 0);
  const heldPeak = Math.max(s.heldPeak, truePeakNow);
  const over = truePeakNow > c.CEIL;
  const overCount = over && !c.wasOver ? s.overCount + 1 : s.overCount;
  c.wasOver = over;

  return {
    avg: main.avg, peak: main.peak,
    avgL: left.avg, peakL: left.peak,
    avgR: right.avg, peakR: right.peak,
    ...corr, mLufs, sLufs, iLufs, truePeakNow, heldPeak, overCount,
  };
}
