// Readings written straight to the nodes that show them. The editor pushes readings
// 30 times a second, and rendering the whole face for the dozen figures they change
// costs the web view more than painting those figures. The state still takes every
// reading, so a render for any other reason binds the same values (readingsView):
// the two never disagree, and after each render the writer finds its nodes again.
//
// Inside the editor the figures follow the bars one frame later. Its web view paints
// without compositing, and when one frame changes more than ten separate areas it
// repaints their whole bounding box: the bars, the correlation dot and the figures
// together make a box from the bars down to the delivery row, glass, glows and
// shadows included. Apart, each frame repaints a small box of its own.

// The state keys a push of readings sets; a patch of these alone needs no render.
const READING_KEYS = [
  "avgL", "avgR", "peakL", "peakR", "avg", "peak", "corr", "corrGlide",
  "mLufs", "sLufs", "iLufs", "truePeakNow", "heldPeak", "overCount",
];

function onlyReadings(patch) {
  return Object.keys(patch).every((key) => READING_KEYS.indexOf(key) >= 0);
}

const styleOf = (name) => (node, value) => {
  node.style[name] = value;
};

// The template shows a bound figure as the only text of a span of its own.
function setText(node, value) {
  const shown = node.querySelector(".sc-interp") || node;
  const text = shown.firstChild;
  if (text && text === shown.lastChild && text.nodeType === Node.TEXT_NODE) text.nodeValue = value;
  else shown.textContent = value;
}

// Where each value of readingsView shows: the nodes, in the order of the face, and
// what of them it sets. A list value sets one node per entry. The marks move with the
// push; the figures may follow a frame later. CORR's figure goes with the marks: it
// lies under the dot, inside the box their frame repaints anyway, while with the other
// figures it would stretch their box up into the glass.
const LIVE_MARKS = [
  { key: "avgWidths", nodes: ".vd-rms-span", set: styleOf("width") },
  { key: "peakLefts", nodes: ".vd-peak", set: styleOf("left") },
  { key: "corrTransition", nodes: ".vd-corr-dot", set: styleOf("transition") },
  { key: "corrLeft", nodes: ".vd-corr-dot", set: styleOf("left") },
  { key: "corrVal", nodes: ".vd-corr-read", set: setText },
];
const LIVE_FIGURES = [
  { key: "fieldValues", nodes: ".vd-field-value", set: setText },
  { key: "lufsVal", nodes: ".vd-lufs-val", set: setText },
  { key: "crestStr", nodes: ".vd-crest-val", set: setText },
  { key: "crestColor", nodes: ".vd-crest-val", set: styleOf("color") },
  { key: "peakMomStr", nodes: ".vd-tp-val", set: setText },
  { key: "heldPeakStr", nodes: ".vd-hold", set: setText },
  { key: "overCount", nodes: ".vd-over", set: setText },
  { key: "overColor", nodes: ".vd-over", set: styleOf("color") },
  { key: "devColor", nodes: ".vd-dev-row, .vd-dev-word", set: styleOf("color") },
  { key: "dirArrow", nodes: ".vd-dev-arrow", set: setText },
  { key: "devStr", nodes: ".vd-dev-val", set: setText },
  { key: "devGlow", nodes: ".vd-dev-val", set: styleOf("textShadow") },
  { key: "dirWord", nodes: ".vd-dev-word", set: setText },
];

// The next frame after the one that paints what is written now: callbacks of the
// first run before that frame's painting.
function afterNextFrame(write) {
  requestAnimationFrame(() => requestAnimationFrame(write));
}

function liveWriter(c) {
  let nodes = null; // each spot's nodes, looked up after the last render
  let shown = {}; // the readingsView values those nodes show, by key
  let figuresDue = false;

  function nodesOf(spots) {
    if (!nodes) {
      const root = c._root;
      if (!root || !root.isConnected) return null;
      nodes = new Map();
    }
    return spots.map((spot) => {
      if (!nodes.has(spot)) nodes.set(spot, c._root.querySelectorAll(spot.nodes));
      return { spot, found: nodes.get(spot) };
    });
  }

  // Writes the spots whose values differ from what their nodes show.
  function write(spots) {
    const placed = nodesOf(spots);
    if (!placed) return;
    const view = readingsView(c);
    for (const { spot, found } of placed) {
      const now = view[spot.key];
      const was = shown[spot.key];
      if (Array.isArray(now)) {
        for (let i = 0; i < now.length && i < found.length; i++) if (!was || was[i] !== now[i]) spot.set(found[i], now[i]);
      } else if (now !== was) {
        found.forEach((node) => spot.set(node, now));
      }
      shown[spot.key] = now;
    }
  }

  function writeFigures() {
    figuresDue = false;
    write(LIVE_FIGURES);
  }

  return {
    // After a render the nodes may be new ones, and they show the state's readings.
    rendered() {
      nodes = null;
      shown = readingsView(c);
    },

    // Shows the state's readings: the marks at once, the figures at once in a page on
    // its own and after the next frame inside the editor.
    show() {
      write(LIVE_MARKS);
      if (!c.isHosted()) writeFigures();
      else if (!figuresDue) {
        figuresDue = true;
        afterNextFrame(writeFigures);
      }
    },
  };
}
