// Fixed tables of the meter face. Text that is not ASCII is written as \u escapes so
// the page source stays ASCII whatever it is served as.

// Scale ticks, bottom to top; the calibration levels are also the REF choices.
const TICK_LEVELS = [-40, -30, -20, -18, -14, -12, -10, -8, -6, -4, -2, 0, 3, 6];
const CAL_LEVELS = [-18, -14, -12, -8];

// Delivery targets in footer order; `host` is the choice name the plug-in knows.
const TARGETS = [
  { key: "broadcast", label: "BROADCAST", lu: -23, host: "Broadcast" },
  { key: "stream", label: "STREAMING", lu: -14, host: "Streaming" },
  { key: "hot", label: "HOT", lu: -8, host: "Hot" },
];

// Segmented controls: state key, label, and the choice name reported to the plug-in.
const ENC_OPTS = [
  { key: "stereo", label: "STEREO", host: "Stereo" },
  { key: "ms", label: "MID/SIDE", host: "Mid/Side" },
  { key: "mono", label: "MONO", host: "Mono" },
];
const PEAK_OPTS = [
  { key: "sample", label: "SAMPLE", host: "Sample" },
  { key: "tp", label: "TRUE-PEAK", host: "True-Peak" },
];
const LUFS_OPTS = [
  { key: "m", label: "M", host: "Momentary" },
  { key: "s", label: "S", host: "Short" },
  { key: "i", label: "I", host: "Integrated" },
];

// Tooltip overlay texts by bind name; controls missing here show no tip.
const TIPS = {
  "encoding": { title: "ENCODING", body: "Switches the pair between L/R and Mid/Side. M\u00B7S shows how much of the mix lives in the sides." },
  "peak.mode": { title: "PEAK MODE", body: "Sample peak reads the samples; true peak reconstructs between them and catches the overs a converter would." },
  "show.rms": { title: "RMS", body: "Shows the averaged bar \u2014 the loudness your ear tracks, not the transients." },
  "show.peak": { title: "PEAK", body: "Shows the peak marker riding above the average. The gap between them is your crest." },
  "vu.ref": { title: "0 REF", body: "Parks the REF flag at a target level on the scale. It marks where the average should land \u2014 it does not rescale the meter." },
  "lufs.mode": { title: "LUFS WINDOW", body: "M is momentary (400 ms), S short-term (3 s), I integrated over the whole programme." },
  "peak.reset": { title: "RESET", body: "Clears the true-peak hold and the over counter." },
  "target": { title: "DELIVERY TARGET", body: "Sets the LUFS the VS TARGET read is measured against. Pick where the track is going." },
  "skin": { title: "SKIN", body: "Switches the chassis between the graphite and satin-metal finishes. Nothing else changes." },
  "help.tooltips": { title: "TOOLTIPS", body: "You are using it. Hover any control for a one-line explanation; press again to switch the overlay off." },
  "help.manual": { title: "MANUAL", body: "Opens the full HALVORIN manual for this plugin." },
};

// Looks shared by the option buttons.
const LOOK = {
  seg: {
    on: { bg: "var(--control-active-bg)", fg: "var(--control-active-fg)", shadow: "0 1px 4px rgba(153,53,86,0.4)" },
    off: { bg: "transparent", fg: "var(--pill-fg)", shadow: "none" },
  },
  pick: {
    on: { bg: "var(--control-active-bg)", fg: "var(--control-active-fg)", border: "#9E3A5C", shadow: "0 1px 4px rgba(153,53,86,0.45)" },
    off: { bg: "var(--surface-raised)", fg: "var(--pill-fg)", border: "var(--divider)", shadow: "var(--pill-sh)" },
  },
  lane: {
    on: { bg: "#D4537E", bd: "#9E3A5C", icon: "#161616", sh: "0 1px 4px rgba(153,53,86,0.5)" },
    off: { bg: "#373737", bd: "#4d4d4d", icon: "#c5c5c5", sh: "none" },
  },
  tipsButton: {
    on: { bg: "#2d2d2d", sh: "inset 0 1px 3px rgba(0,0,0,0.55)", fg: "#ED93B1" },
    off: { bg: "#373737", sh: "0 2px 5px rgba(0,0,0,0.45)", fg: "#b4b4b4" },
  },
};

// Deviation from the delivery target: colour bands by size, direction by sign.
const DEV_BANDS = [
  { upTo: 0.5, color: "#979797", glow: "none" },
  { upTo: 1.5, color: "#D4537E", glow: "0 0 10px rgba(212,83,126,0.45)" },
  { upTo: 3, color: "#ED93B1", glow: "0 0 16px rgba(237,147,177,0.6)" },
  { upTo: Infinity, color: "#F4C0D1", glow: "0 0 24px rgba(244,192,209,0.85)" },
];
const DIR_THRESHOLD = 0.3;
const DIR = {
  over: { word: "OVER TARGET", arrow: "\u25B2" },
  under: { word: "UNDER TARGET", arrow: "\u25BC" },
  on: { word: "ON TARGET", arrow: "\u25CF" },
};
