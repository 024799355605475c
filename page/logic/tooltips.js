// Tooltip anchor for the control `el` on the face `root`: below controls near the
// top (there is no room above them), above the others; the 210 px box stays 4 px
// inside the face's sides.
const TIP_HALF_WIDTH_MARGIN = 109;
const TIP_BELOW_ZONE = 120;
const TIP_GAP = 8;

function tipAnchor(el, root) {
  const r = el.getBoundingClientRect();
  const b = root.getBoundingClientRect();
  const below = r.top - b.top < TIP_BELOW_ZONE;
  const x = clamp(r.left - b.left + r.width / 2, TIP_HALF_WIDTH_MARGIN, b.width - TIP_HALF_WIDTH_MARGIN);
  const y = below ? r.bottom - b.top + TIP_GAP : r.top - b.top - TIP_GAP;
  return { tipX: Math.round(x), tipY: Math.round(y), tipBelow: below };
}

// Nearest element from `node` outward that carries a bind name.
function boundControl(node, root) {
  for (let el = node; el && el !== root.parentNode; el = el.parentNode) {
    if (el.nodeType === 1 && el.hasAttribute("data-bind")) return el;
  }
  return null;
}
