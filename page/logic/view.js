// What the readings show: the values of the face that a push of readings changes,
// computed from the state alone. The render binds them and the live writer
// (live.js) writes them between renders, so both show the same text.
function readingsView(c) {
  const s = c.state;
  const lanes = c.channels();
  const reading = s.lufsMode === "m" ? s.mLufs : s.lufsMode === "s" ? s.sLufs : s.iLufs;
  const dev = reading - currentTarget(c).lu;
  const band = devBand(dev);
  const dir = devDirection(dev);
  const crest = s.peak - s.avg;
  return {
    // A level under the scale gets no width: a negative width would be dropped by
    // the browser and leave the bar at its previous width.
    avgWidths: lanes.map((l) => "max(0px, " + pxText(c.xS(l.avg)) + ")"),
    peakLefts: lanes.map((l) => pxText(c.xS(l.peak))),
    // The RMS rows, then the PEAK rows, as the fields show them.
    fieldValues: lanes.map((l) => c.fmt(l.avg)).concat(lanes.map((l) => c.fmt(l.peak))),
    corrLeft: ((s.corr + 1) / 2 * 100).toFixed(1) + "%",
    corrTransition: s.corrGlide ? "left 0.1s ease" : "none",
    corrVal: signedFixed(s.corr, 2),
    lufsVal: c.fmt(reading),
    devStr: signedFixed(dev, 1),
    devColor: band.color,
    devGlow: band.glow,
    dirWord: dir.word,
    dirArrow: dir.arrow,
    crestStr: crest.toFixed(1),
    crestColor: Math.abs(crest - c.CRESTFLOOR) <= 1 ? "var(--text-primary)" : "var(--accent)",
    peakMomStr: c.fmt(s.truePeakNow),
    heldPeakStr: c.fmt(s.heldPeak),
    overCount: String(s.overCount),
    overColor: s.overCount > 0 ? "var(--accent)" : "var(--text-faint)",
  };
}

function currentTarget(c) {
  return c.TARGETS.find((t) => t.key === c.state.target) || c.TARGETS[1];
}

// Render values of the face: everything the template binds, computed from the state
// and the constants alone on every render. Handlers are fresh closures over the
// lane or option they belong to.
function faceView(c) {
  const s = c.state;
  const lanes = c.channels();
  const tp = s.peakMode === "tp";
  const live = readingsView(c);

  const ticksS = TICK_LEVELS.map((db, i) => {
    const cal = CAL_LEVELS.indexOf(db) >= 0;
    return {
      label: db > 0 ? "+" + db : String(db),
      left: pxText(c.xS(db)),
      tf: i === 0 ? "translateX(0)" : i === TICK_LEVELS.length - 1 ? "translateX(-100%)" : "translateX(-50%)",
      color: db === 0 ? "var(--zero-line)" : cal ? "#E58FAD" : "#6b6b6b",
      line: cal ? "var(--grid-cal)" : "var(--grid-line)",
    };
  });

  const pickLook = (on) => (on ? LOOK.pick.on : LOOK.pick.off);
  const refOptsS = CAL_LEVELS.map((db) => {
    const look = pickLook(db === s.refS);
    return {
      label: String(db),
      pick: () => c.pickRef(db),
      bg: look.bg, fg: look.fg, border: look.border, shadow: look.shadow,
    };
  });

  const segOpts = (opts, current, bind, stateKey) =>
    opts.map((o) => {
      const look = o.key === current ? LOOK.seg.on : LOOK.seg.off;
      return {
        label: o.label,
        pick: () => c.pick(stateKey, o.key, bind, o.host),
        bg: look.bg, fg: look.fg, shadow: look.shadow,
      };
    });

  const targetOpts = TARGETS.map((t) => {
    const on = t.key === s.target;
    const look = pickLook(on);
    return {
      label: t.label,
      lu: String(t.lu),
      pick: () => c.pick("target", t.key, "target", t.host),
      bg: look.bg, fg: look.fg, border: look.border, shadow: look.shadow,
      sub: on ? "rgba(240,240,240,0.72)" : "var(--text-faint)",
    };
  });

  const row = (lane, value) => ({ tag: lane.tag, value, color: "var(--text-primary)" });
  const fieldsS = [
    { label: "RMS", unit: "dB", rows: lanes.map((l, n) => row(l, live.fieldValues[n])) },
    { label: "PEAK", unit: tp ? "dBTP" : "dB", rows: lanes.map((l, n) => row(l, live.fieldValues[lanes.length + n])) },
  ];

  const mutes = s.mutes || {};
  const solos = s.solos || {};
  const anySolo = lanes.some((l) => !!solos[l.tag]);
  const barsS = lanes.map((l, n) => {
    const muted = !!mutes[l.tag];
    const soloed = !!solos[l.tag];
    const audible = !muted && (!anySolo || soloed);
    const m = muted ? LOOK.lane.on : LOOK.lane.off;
    const o = soloed ? LOOK.lane.on : LOOK.lane.off;
    return {
      tag: l.tag,
      avgWidth: live.avgWidths[n],
      peakLeft: live.peakLefts[n],
      laneOp: audible ? 1 : 0.24,
      muteBind: "mute." + n,
      soloBind: "solo." + n,
      toggleMute: () => c.toggleLaneFlag("mutes", "mute." + n, l.tag),
      toggleSolo: () => c.toggleLaneFlag("solos", "solo." + n, l.tag),
      muteBg: m.bg, muteBd: m.bd, muteIcon: m.icon, muteSh: m.sh,
      soloBg: o.bg, soloBd: o.bd, soloIcon: o.icon, soloSh: o.sh,
    };
  });

  const wmLook = s.wmPress ? ["var(--wm-press)", "var(--wm-press-orin)"]
    : s.wmHot ? ["var(--wm-hot)", "var(--wm-hot-orin)"]
    : ["var(--text-primary)", "var(--accent)"];

  const tipsLook = s.tooltips ? LOOK.tipsButton.on : LOOK.tipsButton.off;
  const tipText = s.tooltips && s.tipKey != null ? TIPS[s.tipKey] : undefined;
  const tip = tipText
    ? { show: true, title: tipText.title, body: tipText.body, x: s.tipX + "px", y: s.tipY + "px",
        transform: s.tipBelow ? "translate(-50%,0)" : "translate(-50%,-100%)" }
    : { show: false, title: "", body: "", x: "0px", y: "0px", transform: "translate(-50%,0)" };

  const target = currentTarget(c);

  return {
    skin: s.skin,
    ticksS,
    refOptsS,
    encOpts: segOpts(ENC_OPTS, s.encoding, "encoding", "encoding"),
    peakOpts: segOpts(PEAK_OPTS, s.peakMode, "peak.mode", "peakMode"),
    lufsModeOpts: segOpts(LUFS_OPTS, s.lufsMode, "lufs.mode", "lufsMode"),
    targetOpts,
    fieldsS,
    barsS,
    showRms: s.showRms,
    showPeak: s.showPeak,
    rmsOp: s.showRms ? 1 : 0.32,
    peakOp: s.showPeak ? 1 : 0.32,
    toggleRms: () => c.toggleFlag("showRms", "show.rms"),
    togglePeak: () => c.toggleFlag("showPeak", "show.peak"),
    wmHalv: wmLook[0],
    wmOrin: wmLook[1],
    wmEnter: () => c.setState({ wmHot: true }),
    wmLeave: () => c.setState({ wmHot: false, wmPress: false }),
    wmDown: () => c.setState({ wmPress: true }),
    wmUp: () => c.setState({ wmPress: false }),
    wordmarkOpen: () => c.openSite(),
    tipTog: () => c.toggleFlag("tooltips", "help.tooltips"),
    tipBg: tipsLook.bg,
    tipSh: tipsLook.sh,
    tipFg: tipsLook.fg,
    manClick: () => c.openManual(),
    tip,
    skinLabel: s.skin === "dark" ? "Light" : "Dark",
    toggleDark: () => c.toggleSkin(),
    refLeftS: pxText(c.xS(s.refS)),
    zeroLeftS: pxText(c.xS(0)),
    targetLabel: target.label,
    targetLu: String(target.lu),
    crestRefStr: c.CRESTFLOOR.toFixed(1),
    resetHold: () => c.resetHold(),
    ...live,
  };
}
