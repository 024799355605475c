// View model of the meter face: state, the bridge to the editor, the demo, and every
// control's report back to the plug-in through HV.onParam.
class Component extends DCLogic {
  MIN = -40; // bottom of the scale, dB; also the floor of derived mid/side levels
  MAX = 6; // top of the scale, dB
  SILENCE = -100; // the level the plug-in reports for a lane that measures nothing
  TRACKS = 806; // track width, px
  CEIL = -1; // over threshold of the demo's counter, dB
  CRESTFLOOR = 7; // crest reference, dB
  TARGETS = TARGETS;
  TIPS = TIPS;

  constructor(props) {
    super(props);
    this.state = {
      skin: "dark",
      wmHot: false,
      wmPress: false,
      tooltips: false,
      tipKey: null,
      tipX: 0,
      tipY: 0,
      tipBelow: false,
      avgL: -16,
      avgR: -15,
      peakL: -13,
      peakR: -12,
      avg: -16,
      peak: -13,
      refS: -14,
      encoding: "stereo",
      peakMode: "tp",
      showRms: true,
      showPeak: true,
      corr: 0.72,
      corrGlide: true, // the dot's last move was a jump worth a glide
      mLufs: -15,
      sLufs: -15,
      iLufs: -15,
      lufsMode: "i",
      target: "stream",
      truePeakNow: -13, // the TRUE PEAK box's figure (the last block's true peak), first as `peak`
      heldPeak: -99,
      overCount: 0,
      mutes: {},
      solos: {},
    };
    this._root = null;
    this.t = 0;
    this.peakAt = 0;
    this.peakAtL = 0;
    this.peakAtR = 0;
    this.wasOver = false;
    this.fedAt = 0;
    this.hosted = false; // the editor's wiring has run: no demo from then on
    this.timer = null;
    this.live = liveWriter(this);
    this.shades = shadeDrawer();
    this._onMove = (e) => this.trackTip(e);
    this._onLeave = () => this.setState({ tipKey: null });
  }

  componentDidMount() {
    this._root = document.getElementById("vd-root");
    if (this._root) {
      this._root.addEventListener("mousemove", this._onMove);
      this._root.addEventListener("mouseleave", this._onLeave);
    }
    const skin = this.props && this.props.skin;
    if ((skin === "dark" || skin === "light") && skin !== this.state.skin) this.setState({ skin });
    this.t = 0;
    this.peakAt = this.peakAtL = this.peakAtR = 0;
    this.wasOver = false;
    this.fedAt = 0;
    this.live.rendered();
    this.shades.update(this._root);
    installBridge(this);
    this.timer = setInterval(() => this.tick(), 33);
  }

  componentDidUpdate() {
    this.live.rendered();
    this.shades.update(this._root);
  }

  componentWillUnmount() {
    clearInterval(this.timer);
    this.timer = null;
    if (this._root) {
      this._root.removeEventListener("mousemove", this._onMove);
      this._root.removeEventListener("mouseleave", this._onLeave);
    }
  }

  renderVals() {
    return faceView(this);
  }

  tick() {
    const patch = demoStep(this, Date.now());
    if (patch) this.showReadings(patch);
  }

  // The editor's wiring has run: this page is the plug-in's face.
  isHosted() {
    return this.hosted || (this.hosted = wiredByEditor());
  }

  // New readings go to the state at once and to the screen without a render.
  showReadings(patch) {
    this.state = Object.assign({}, this.state, patch);
    this.live.show();
  }

  // Scale position in px from the scale's left end; not clamped.
  xS(db) {
    return ((db - this.MIN) / (this.MAX - this.MIN)) * this.TRACKS;
  }

  fmt(db) {
    return signedFixed(db, 1);
  }

  toLin(db) {
    return dbToLin(db);
  }

  toDb(x) {
    return linToDb(x, this.MIN);
  }

  // Mid and side levels from the left/right levels and the correlation.
  derive() {
    const s = this.state;
    const aL = this.toLin(s.avgL), aR = this.toLin(s.avgR);
    const pL = this.toLin(s.peakL), pR = this.toLin(s.peakR);
    const rho = s.corr;
    return {
      M: this.toDb(midAmp(aL, aR, rho)),
      S: this.toDb(sideAmp(aL, aR, rho)),
      pM: this.toDb(midAmp(pL, pR, rho)),
      pS: this.toDb(sideAmp(pL, pR, rho)),
    };
  }

  // Lanes shown for the current encoding; true-peak mode lifts each peak by 0.6 dB,
  // except a peak at its floor: silence reads the same in both modes.
  channels() {
    const s = this.state;
    const lift = (peak, floor) => (s.peakMode === "tp" && peak > floor ? Math.min(this.MAX, peak + 0.6) : peak);
    const lane = (tag, avg, peak, floor) => ({ tag, avg, peak: lift(peak, floor) });
    if (s.encoding === "ms" || s.encoding === "mono") {
      const d = this.derive();
      if (s.encoding === "mono") return [lane("MONO", d.M, d.pM, this.MIN)];
      return [lane("M", d.M, d.pM, this.MIN), lane("S", d.S, d.pS, this.MIN)];
    }
    return [lane("L", s.avgL, s.peakL, this.SILENCE), lane("R", s.avgR, s.peakR, this.SILENCE)];
  }

  // Report a user change to the plug-in; the page's own change stands whatever happens.
  _bind(bind, value) {
    try {
      const hv = window.HV;
      if (hv && typeof hv.onParam === "function") hv.onParam(bind, value);
    } catch (e) {
      /* the editor's side failing must not undo the page's change */
    }
  }

  pick(stateKey, key, bind, hostText) {
    this.setState({ [stateKey]: key });
    this._bind(bind, hostText);
  }

  pickRef(db) {
    this.setState({ refS: db });
    this._bind("vu.ref", db);
  }

  toggleFlag(stateKey, bind) {
    const on = !this.state[stateKey];
    this.setState({ [stateKey]: on });
    this._bind(bind, on);
  }

  toggleLaneFlag(stateKey, bind, tag) {
    const on = !this.state[stateKey][tag];
    this.setState({ [stateKey]: Object.assign({}, this.state[stateKey], { [tag]: on }) });
    this._bind(bind, on);
  }

  toggleSkin() {
    const skin = this.state.skin === "dark" ? "light" : "dark";
    this.setState({ skin });
    this._bind("skin", skin === "dark" ? "Dark" : "Light");
  }

  resetHold() {
    this.setState({ heldPeak: -99, overCount: 0 });
    this._bind("peak.reset", true);
  }

  openManual() {
    this._bind("help.manual", true);
    try {
      const hv = window.HV;
      if (hv && typeof hv.openManual === "function") hv.openManual(PRODUCT_TOKEN);
    } catch (e) {
      /* as with onParam: nothing to undo */
    }
  }

  // The maker's site, tagged with the product it was opened from. The token is
  // percent-encoded so the address stays plain ASCII whatever the editor set.
  openSite() {
    const hv = window.HV;
    const given = hv && hv.productToken != null ? String(hv.productToken) : "";
    const url = SITE_URL + "?from=" + encodeURIComponent(given || PRODUCT_TOKEN);
    if (hv && typeof hv.openURL === "function") {
      try {
        hv.openURL(url);
      } catch (e) {
        /* nothing to undo */
      }
    } else {
      window.open(url, "_blank", "noopener");
    }
  }

  trackTip(e) {
    const s = this.state;
    const clear = () => {
      if (s.tipKey !== null) this.setState({ tipKey: null });
    };
    if (!s.tooltips) return clear();
    const el = boundControl(e.target, this._root);
    const key = el && el.getAttribute("data-bind");
    if (!key || !Object.prototype.hasOwnProperty.call(TIPS, key)) return clear();
    if (key === s.tipKey) return;
    this.setState(Object.assign({ tipKey: key }, tipAnchor(el, this._root)));
  }
}
