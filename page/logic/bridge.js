// The values of a patch that differ from the state's. The editor pushes every
// reading 30 times a second (and the parameters over its first second) whether or
// not they moved; a push that changes nothing need not render the face again.
function changedOnly(c, patch) {
  const changed = {};
  let any = false;
  for (const key of Object.keys(patch)) {
    if (Object.is(c.state[key], patch[key])) continue;
    changed[key] = patch[key];
    any = true;
  }
  return any ? changed : null;
}

function setChanged(c, patch) {
  const changed = changedOnly(c, patch);
  if (!changed) return;
  if (onlyReadings(changed)) c.showReadings(changed);
  else c.setState(changed);
}

// The correlation dot glides (its CSS transition) only over a jump. A live
// programme moves it a little on every push, and a transition restarted 30 times
// a second would keep the web view drawing 60 frames a second for a glide nobody
// can see; those steps are shown at the push rate instead.
const CORR_GLIDE_STEP = 0.04; // 2 % of the strip, 16 px

function corrPatch(c, corr) {
  return { corr, corrGlide: Math.abs(corr - c.state.corr) >= CORR_GLIDE_STEP };
}

// The bridge object window.HV: the editor pushes readings and parameter values
// through these functions. An existing object is kept so that sending members set
// by the editor's wiring survive; only the five receiving functions are replaced.
function installBridge(c) {
  const hv = window.HV || (window.HV = {});
  if (typeof hv.onParam !== "function") hv.onParam = function () {};

  hv.setMeter = function (ch, rms, peak) {
    c.fedAt = Date.now();
    const left = ch === 0 || ch === "L" || ch === "l";
    const patch = {};
    if (isNum(rms)) {
      patch[left ? "avgL" : "avgR"] = rms;
      if (left) patch.avg = rms;
    }
    if (isNum(peak)) {
      patch[left ? "peakL" : "peakR"] = peak;
      if (left) patch.peak = peak;
    }
    setChanged(c, patch);
  };

  hv.setCorr = function (v) {
    c.fedAt = Date.now();
    if (isNum(v)) setChanged(c, corrPatch(c, clamp(v, -1, 1)));
  };

  hv.setLufs = function (m, s, i) {
    c.fedAt = Date.now();
    const patch = {};
    if (isNum(m)) patch.mLufs = m;
    if (isNum(s)) patch.sLufs = s;
    if (isNum(i)) patch.iLufs = i;
    setChanged(c, patch);
  };

  // The TRUE PEAK box shows the measured true peak of the last block, as its hold does;
  // a lane's sample peak would read below both.
  hv.setTruePeak = function (now, hold, over) {
    c.fedAt = Date.now();
    const patch = {};
    if (isNum(now)) patch.truePeakNow = now;
    if (isNum(hold)) patch.heldPeak = hold;
    if (isNum(over)) patch.overCount = over | 0;
    setChanged(c, patch);
  };

  // Host to view only: never reports back and never suspends the demo.
  hv.setParam = function (id, v) {
    const patch = paramPatch(c, String(id), v);
    if (patch) setChanged(c, patch);
  };
}

// State change for one pushed parameter value, or null when it changes nothing.
function paramPatch(c, id, v) {
  const text = String(v);
  const lower = text.toLowerCase();
  const has = (word) => lower.indexOf(word) >= 0;
  switch (id) {
    case "encoding":
      if (lower.replace(/[^a-z]/g, "") === "midside") return { encoding: "ms" };
      return { encoding: lower === "mono" ? "mono" : "stereo" };
    case "peak.mode":
      return { peakMode: has("true") ? "tp" : "sample" };
    case "show.rms":
      return { showRms: !!v };
    case "show.peak":
      return { showPeak: !!v };
    case "vu.ref": {
      // A value that is no finite number would leave the REF line nowhere.
      const db = Number(v);
      return isFinite(db) ? { refS: db } : null;
    }
    case "lufs.mode":
      return { lufsMode: has("mom") ? "m" : has("short") ? "s" : "i" };
    case "target":
      return { target: has("broad") ? "broadcast" : has("hot") ? "hot" : "stream" };
    case "skin":
      return { skin: has("light") ? "light" : "dark" };
    case "peak.reset":
      return v ? { heldPeak: -99, overCount: 0 } : null;
  }
  const lane = /^(mute|solo)\.(\d)$/.exec(id);
  if (lane) {
    const ch = c.channels()[Number(lane[2])];
    if (!ch) return null;
    const key = lane[1] === "mute" ? "mutes" : "solos";
    return { [key]: Object.assign({}, c.state[key], { [ch.tag]: !!v }) };
  }
  return null;
}
