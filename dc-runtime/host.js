// The React side: the component host that owns one logic instance and renders its
// compiled template, the per-name components, the error badge and the placeholder.

const RESERVED_PROPS = ['__name'];

function userPropsOf(props) {
  const out = {};
  for (const key of Object.keys(props)) if (RESERVED_PROPS.indexOf(key) < 0) out[key] = props[key];
  return out;
}

function sameUserProps(a, b) {
  const keysA = Object.keys(a).filter((k) => k !== 'children');
  const keysB = Object.keys(b).filter((k) => k !== 'children');
  return keysA.length === keysB.length && keysA.every((k) => Object.prototype.hasOwnProperty.call(b, k) && a[k] === b[k]);
}

// Lifecycle calls into logic code never take the host down.
function guarded(call) {
  try {
    call();
  } catch (err) {
    console.error(err);
  }
}

function sizeValue(text) {
  const t = String(text).trim();
  return /^-?[0-9.]+$/.test(t) ? Number(t) : t;
}

// size: "width,height", default "100%,60px".
function renderPlaceholder({ key, name, error, size }) {
  const h = reactLib().createElement;
  const [width, height] = String(size || '100%,60px').split(',');
  const style = { width: sizeValue(width), height: sizeValue(height == null ? '60px' : height) };
  const text = error ? (name ? name + ': ' : '') + error : null;
  return h('div', { key: key, className: 'sc-placeholder', title: name, style: style },
    text === null ? null : h('div', { className: 'sc-placeholder-error' }, text));
}

function renderErrorBadge(text) {
  return reactLib().createElement('div', { key: 'badge', className: 'sc-logic-error', 'data-dc-chrome': '' }, text);
}

function createHostComponent(rt) {
  const R = reactLib();
  const h = R.createElement;

  // Builders run inside this child, so that the host's error boundary catches their throws.
  function TemplateBody({ tpl, scope, ctx }) {
    return tpl.render(scope, ctx);
  }

  class StreamableComponent extends R.Component {
    constructor(props) {
      super(props);
      this.state = { __v: 0, __err: null };
      this.__name = props.__name;
      this.__ctorError = null;
      this.__failed = null;
      this.__needsDidMount = false;
      this.__renderedVer = -1;
      this.__unsubscribe = null;
      this.__sub = () => this.setState((s) => ({ __v: s.__v + 1, __err: null }));
      this.logic = this.__makeLogic(rt.registry.entry(this.__name).Logic, null);
    }

    static getDerivedStateFromError(err) {
      return { __err: messageOf(err) };
    }

    componentDidCatch(err, info) {
      console.error('[dc-runtime] render error in <' + this.__name + '>:', err, info && info.componentStack);
    }

    __makeLogic(Logic, earlierState) {
      const Cls = Logic || StreamableLogic;
      const props = userPropsOf(this.props);
      let logic;
      this.__ctorError = null;
      try {
        logic = new Cls(props);
      } catch (err) {
        console.error(err);
        this.__failed = { Logic: Cls, ver: rt.registry.entry(this.__name).ver, props: props };
        this.__ctorError = this.__name + ': ' + messageOf(err);
        logic = new StreamableLogic(props);
      }
      logic.__host = this;
      if (earlierState) logic.state = Object.assign({}, logic.state, earlierState);
      return logic;
    }

    __swapLogicIfNeeded(entry) {
      const Cls = entry.Logic || StreamableLogic;
      if (Cls === this.logic.constructor) return;
      const failed = this.__failed;
      if (failed && failed.Logic === Cls && failed.ver === entry.ver && sameUserProps(failed.props, userPropsOf(this.props))) return;
      const old = this.logic;
      if (!this.__needsDidMount) guarded(() => old.componentWillUnmount());
      this.logic = this.__makeLogic(entry.Logic, old.state);
      this.__needsDidMount = true;
    }

    // The logic sees its new state at once; the screen follows at React's next render.
    __setLogicState(update, cb) {
      const logic = this.logic;
      const patch = typeof update === 'function' ? update(logic.state) : update;
      logic.state = Object.assign({}, logic.state, patch);
      this.setState((s) => ({ __v: s.__v + 1 }), cb);
    }

    componentDidMount() {
      this.__unsubscribe = rt.registry.subscribe(this.__name, this.__sub);
      // A bump between render and mount found no subscriber.
      if (rt.registry.entry(this.__name).ver !== this.__renderedVer) this.__sub();
      this.__needsDidMount = false;
      guarded(() => this.logic.componentDidMount());
    }

    componentDidUpdate(prevProps) {
      this.logic.props = userPropsOf(this.props);
      if (this.__needsDidMount) {
        if (!this.state.__err && rt.registry.entry(this.__name).tpl) {
          this.__needsDidMount = false;
          guarded(() => this.logic.componentDidMount());
        }
      } else {
        const prev = userPropsOf(prevProps);
        guarded(() => this.logic.componentDidUpdate(prev));
      }
    }

    componentWillUnmount() {
      if (this.__unsubscribe) this.__unsubscribe();
      if (!this.__needsDidMount) guarded(() => this.logic.componentWillUnmount());
    }

    render() {
      const name = this.props.__name;
      this.__name = name;
      const entry = rt.registry.entry(name);
      this.__renderedVer = entry.ver;
      const hostProps = (errorClass) => ({ className: 'sc-host' + (errorClass ? ' sc-has-error' : ''), 'data-sc-name': name });

      if (this.state.__err) {
        const err = this.state.__err;
        return h('div', hostProps(true), renderErrorBadge(name + ': ' + err), renderPlaceholder({ key: 'placeholder', name: name, error: err }));
      }
      this.__swapLogicIfNeeded(entry);
      if (!entry.tpl) return h('div', hostProps(false), renderPlaceholder({ key: 'placeholder', name: name }));

      const props = userPropsOf(this.props);
      this.logic.props = props;
      let vals = null;
      let renderValsError = null;
      try {
        vals = this.logic.renderVals();
      } catch (err) {
        console.error(err);
        renderValsError = name + '.renderVals(): ' + messageOf(err);
      }
      const scope = Object.assign(Object.create(null), props, vals);
      const error = renderValsError || entry.logicError || this.__ctorError;
      return h('div', hostProps(!!error),
        error ? renderErrorBadge(error) : null,
        h(TemplateBody, { key: 'template', tpl: entry.tpl, scope: scope, ctx: this }));
    }
  }

  return StreamableComponent;
}

// One component per registry name, made on first request and reused.
function createComponentFactory(rt, Host) {
  const R = reactLib();
  const made = new Map();
  return function getDC(name) {
    let Named = made.get(name);
    if (Named) return Named;
    Named = function (props) {
      const [, rerender] = R.useReducer((n) => n + 1, 0);
      R.useEffect(() => rt.registry.subscribe(name, rerender), []);
      return R.createElement(Host, Object.assign({}, props, { __name: name }));
    };
    Named.displayName = name;
    made.set(name, Named);
    return Named;
  };
}
