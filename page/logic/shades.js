// Blurred shadows drawn once, as images. WebKit blurs a box-shadow again in every frame
// that repaints any part of it, and the meter repaints the glass thirty times a second;
// an image of the same shadow costs a copy. The shadows stay declared in face.css: this
// reads them from the computed style, has a canvas cast them with the engine's own blur,
// and adds a style sheet that shows the images in their place. A shadow it cannot cast
// the same way stays a CSS shadow. A skin may give a part another shadow (the glass
// frame's bezel), so each skin's images are cast for it and shown under it alone.

// Inset shadows become a ::before under the element's content, with its unblurred inset
// shadows on top; outer ones a ::before of the element's size plus the blur, under the
// element's background moved to a ::after, with the box left clear as the engine leaves it.
const SHADED_PARTS = [".vd-glass-frame", ".vd-glass", ".vd-target", ".vd-groove-shade", ".vd-corr-groove", ".vd-ref", ".vd-peak", ".vd-corr-dot"];

// WebKit clips a box's outer shadow out 1 px inside the box when its background colour is
// opaque (against seams at rounded corners), so the shadow shows in the box's
// anti-aliased rim; Blink clips at the box's edge.
const CLEARS_OPAQUE_BOX_INSIDE = /AppleWebKit/.test(navigator.userAgent) && !/Chrom(e|ium)\//.test(navigator.userAgent);

// The shape is traced this far left of the canvas, so that only its shadow lands on it.
const OFF_CANVAS = 4096;

const SHADOW_LAYER = /^(rgba?\([^)]*\)) (-?[\d.]+)px (-?[\d.]+)px ([\d.]+)px (-?[\d.]+)px( inset)?$/;

// A computed list split at its top-level commas.
function listItems(text) {
  const items = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "(") depth++;
    else if (text[i] === ")") depth--;
    else if (text[i] === "," && depth === 0) {
      items.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  items.push(text.slice(start).trim());
  return items;
}

// A computed box-shadow as layers, top first; null if any layer reads otherwise.
function shadowLayers(computed) {
  if (!computed || computed === "none") return [];
  const layers = [];
  for (const text of listItems(computed)) {
    const m = SHADOW_LAYER.exec(text);
    if (!m) return null;
    layers.push({ text, color: m[1], x: +m[2], y: +m[3], blur: +m[4], spread: +m[5], inset: !!m[6] });
  }
  return layers;
}

// One radius for all four corners, in px; null if the corners differ.
function cornerRadius(style, width, height) {
  const corners = [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius];
  if (corners.some((c) => c !== corners[0]) || /\s/.test(corners[0])) return null;
  const value = parseFloat(corners[0]) || 0;
  return corners[0].endsWith("%") ? (value / 100) * Math.min(width, height) : value;
}

// Casts `layers` (bottom first) of the shape `trace(ctx, spread, layer)` outlines, in
// CSS px from the canvas' corner, onto a canvas of width x height CSS px.
function castShadows(width, height, layers, trace) {
  const scale = window.devicePixelRatio || 1;
  const canvas = document.createElement("canvas");
  canvas.width = Math.ceil(width * scale);
  canvas.height = Math.ceil(height * scale);
  const ctx = canvas.getContext("2d");
  if (!ctx || typeof ctx.roundRect !== "function") return null;
  for (const layer of layers) {
    ctx.save();
    ctx.setTransform(scale, 0, 0, scale, -OFF_CANVAS * scale, 0);
    ctx.shadowColor = layer.color;
    ctx.shadowBlur = layer.blur * scale; // shadows are cast in device pixels
    ctx.shadowOffsetX = (OFF_CANVAS + layer.x) * scale;
    ctx.shadowOffsetY = layer.y * scale;
    ctx.fillStyle = "#000";
    ctx.beginPath();
    trace(ctx, layer.spread, layer);
    ctx.fill("evenodd");
    ctx.restore();
  }
  return { canvas, ctx, scale };
}

function insetImage(width, height, radius, layers) {
  const cast = castShadows(width, height, layers, (ctx, spread, layer) => {
    const reach = 2 * layer.blur + Math.abs(layer.x) + Math.abs(layer.y) + Math.abs(spread) + 8;
    ctx.rect(-reach, -reach, width + 2 * reach, height + 2 * reach);
    if (width > 2 * spread && height > 2 * spread)
      ctx.roundRect(spread, spread, width - 2 * spread, height - 2 * spread, Math.max(0, radius - spread));
  });
  return cast && cast.canvas.toDataURL("image/png");
}

// The margin an outer shadow reaches beyond the box: its offset, spread and blur
// (the blur's standard deviation is half its radius, and it fades out by three of them).
function outerMargin(layers) {
  return Math.ceil(Math.max(...layers.map((l) => Math.max(Math.abs(l.x), Math.abs(l.y)) + Math.max(0, l.spread) + 1.5 * l.blur))) + 2;
}

function outerImage(width, height, radius, layers, margin, clearInset) {
  const cast = castShadows(width + 2 * margin, height + 2 * margin, layers, (ctx, spread) => {
    ctx.roundRect(margin - spread, margin - spread, width + 2 * spread, height + 2 * spread, radius > 0 ? radius + spread : 0);
  });
  if (!cast) return null;
  const { ctx, scale, canvas } = cast;
  const [clearWidth, clearHeight] = [width - 2 * clearInset, height - 2 * clearInset];
  if (clearWidth > 0 && clearHeight > 0) {
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    ctx.globalCompositeOperation = "destination-out";
    ctx.fillStyle = "#000";
    ctx.beginPath();
    ctx.roundRect(margin + clearInset, margin + clearInset, clearWidth, clearHeight, Math.max(0, radius - clearInset));
    ctx.fill();
  }
  return canvas.toDataURL("image/png");
}

const px = (v) => `${+v.toFixed(3)}px`;

// Border widths in px: left, right, top, bottom.
const borderWidths = (style) => ["Left", "Right", "Top", "Bottom"].map((side) => parseFloat(style[`border${side}Width`]) || 0);

// What a part's blurred shadows can become, read once per skin from its declared style:
// the declared values are the look, and once the sheet is in place the computed ones are
// not. `selector` names the part under that skin.
function readPart(selector, el) {
  const style = getComputedStyle(el);
  const layers = shadowLayers(style.boxShadow);
  if (!layers) return null;
  const blurred = (l) => l.blur > 0;
  const inset = layers.filter((l) => l.inset);
  const outer = layers.filter((l) => !l.inset);
  // Unblurred inset shadows stay CSS shadows, so they must all lie above the blurred
  // ones; the images take the element's ::before, so an element has one kind imaged.
  const firstBlurredInset = inset.findIndex(blurred);
  const beforeFree = /^(none|normal)$/.test(getComputedStyle(el, "::before").content);
  const insetImaged = beforeFree && firstBlurredInset >= 0 && inset.slice(firstBlurredInset).every(blurred);
  // An outer glow goes under the box as the engine paints it, so the box's background
  // moves up to a ::after over the glow: that needs the ::after, and no border or inset
  // shadow that the moved background would cover.
  const afterFree = /^(none|normal)$/.test(getComputedStyle(el, "::after").content);
  const borderless = borderWidths(style).every((width) => width === 0);
  const outerImaged = beforeFree && afterFree && borderless && inset.length === 0 && outer.length > 0 && style.position !== "static";
  if (!insetImaged && !outerImaged) return null;
  return {
    selector,
    inset: insetImaged ? inset.slice(firstBlurredInset).reverse() : [],
    insetKept: insetImaged ? inset.slice(0, firstBlurredInset).map((l) => l.text) : [],
    outer: outerImaged ? outer.slice().reverse() : [],
    kept: layers.filter((l) => (l.inset ? !insetImaged : !outerImaged)).map((l) => l.text),
    opaque: /^rgb\(/.test(style.backgroundColor),
    // Taken as it is now, in the skin the part is read for.
    body:
      `background-color:${style.backgroundColor};background-image:${style.backgroundImage};` +
      `background-size:${style.backgroundSize};background-position:${style.backgroundPosition};background-repeat:${style.backgroundRepeat}`,
    positioned: style.position !== "static",
    stacked: style.zIndex !== "auto",
    drawnFor: "",
    rules: "",
  };
}

function drawPart(part, el) {
  const style = getComputedStyle(el);
  const box = el.getBoundingClientRect();
  const borders = borderWidths(style);
  const width = box.width - borders[0] - borders[1];
  const height = box.height - borders[2] - borders[3];
  const key = `${width}x${height}@${window.devicePixelRatio || 1}`;
  if (key === part.drawnFor) return false;
  part.drawnFor = key;
  const radius = cornerRadius(style, box.width, box.height);
  const sel = `:root ${part.selector}`;
  const rules = [];
  if (radius !== null && width > 0 && height > 0) {
    const innerRadius = Math.max(0, radius - borders[0]);
    const insetUrl = part.inset.length && insetImage(width, height, innerRadius, part.inset);
    const margin = part.outer.length ? outerMargin(part.outer) : 0;
    const outerUrl = part.outer.length && outerImage(box.width, box.height, radius, part.outer, margin, CLEARS_OPAQUE_BOX_INSIDE && part.opaque ? 1 : 0);
    if (insetUrl || outerUrl) {
      // An inset shadow goes on a ::before under the content, the element made its
      // stacking context; drawn as a background layer instead, the anti-aliased rim of
      // a rounded corner would come out lighter than the shadow CSS clips on its own.
      const stacking = insetUrl ? `${part.positioned ? "" : "position:relative;"}${part.stacked ? "" : "z-index:0;"}` : "";
      const ownBackground = outerUrl ? "background:none;" : "";
      rules.push(`${sel}{box-shadow:${part.kept.join(",") || "none"};${stacking}${ownBackground}}`);
      if (insetUrl) {
        rules.push(
          `${sel}::before{content:"";position:absolute;left:0;top:0;right:0;bottom:0;border-radius:${px(innerRadius)};` +
            `z-index:-1;pointer-events:none;background:url(${insetUrl}) 0 0/100% 100% no-repeat;` +
            `box-shadow:${part.insetKept.join(",") || "none"}}`,
        );
      }
      if (outerUrl) {
        rules.push(
          `${sel}::before{content:"";position:absolute;pointer-events:none;` +
            `left:${px(-margin - borders[0])};top:${px(-margin - borders[2])};` +
            `width:${px(box.width + 2 * margin)};height:${px(box.height + 2 * margin)};` +
            `background:url(${outerUrl}) 0 0/100% 100% no-repeat}`,
          `${sel}::after{content:"";position:absolute;pointer-events:none;left:0;top:0;right:0;bottom:0;` +
            `border-radius:inherit;${part.body}}`,
        );
      }
    }
  }
  part.rules = rules.join("\n");
  return true;
}

function shadeDrawer() {
  const parts = new Map(); // selector under a skin -> part, or null where the shadow stays CSS
  let sheet = null;

  return {
    // After a render: casts the shadows of parts seen for the first time or at a new size.
    update(root) {
      if (!root || !root.isConnected) return;
      const skin = root.getAttribute("data-skin") || "";
      let changed = false;
      for (const selector of SHADED_PARTS) {
        const el = root.querySelector(selector);
        if (!el) continue;
        const underSkin = `[data-skin="${skin}"] ${selector}`;
        if (!parts.has(underSkin)) parts.set(underSkin, readPart(underSkin, el));
        const part = parts.get(underSkin);
        if (part && drawPart(part, el)) changed = true;
      }
      if (!changed) return;
      if (!sheet) {
        sheet = document.createElement("style");
        sheet.id = "vd-shades";
        document.head.appendChild(sheet);
      }
      sheet.textContent = [...parts.values()].filter((p) => p && p.rules).map((p) => p.rules).join("\n");
    },
  };
}
