// Level arithmetic of the face: pure functions of their arguments.

// Fixed-point text with a plus sign taken from the unrounded value: -0.04 gives -0.0.
function signedFixed(v, digits) {
  return (v >= 0 ? "+" : "") + v.toFixed(digits);
}

function pxText(v) {
  return v.toFixed(1) + "px";
}

function isNum(v) {
  return typeof v === "number" && isFinite(v);
}

function clamp(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

function dbToLin(db) {
  return Math.pow(10, db / 20);
}

// Amplitude to dB, never below `floor` (silence reads as the floor).
function linToDb(x, floor) {
  return x <= 0 ? floor : Math.max(floor, 20 * Math.log10(x));
}

// Mid and side amplitudes of two lanes of amplitude l and r with correlation rho.
function midAmp(l, r, rho) {
  return Math.sqrt(Math.max(0, (l * l + r * r + 2 * rho * l * r) / 4));
}
function sideAmp(l, r, rho) {
  return Math.sqrt(Math.max(0, (l * l + r * r - 2 * rho * l * r) / 4));
}

function devBand(dev) {
  const size = Math.abs(dev);
  return DEV_BANDS.find((b) => size <= b.upTo) || DEV_BANDS[DEV_BANDS.length - 1];
}

function devDirection(dev) {
  if (dev > DIR_THRESHOLD) return DIR.over;
  if (dev < -DIR_THRESHOLD) return DIR.under;
  return DIR.on;
}
