// The base class of every logic class (`DCLogic` to logic scripts). Until the host
// owns an instance (inside its constructor) setState does nothing.
class StreamableLogic {
  constructor(props) {
    this.props = props || {};
    this.state = {};
    this.__host = null;
  }

  setState(update, cb) {
    if (this.__host) this.__host.__setLogicState(update, cb);
  }

  forceUpdate(cb) {
    if (this.__host) this.__host.forceUpdate(cb);
  }

  componentDidMount() {}

  componentDidUpdate(prevProps) {}

  componentWillUnmount() {}

  renderVals() {
    return {};
  }
}

// The text shown for a failure: the error's message, or the thrown value as text.
function messageOf(err) {
  return err != null && err.message ? String(err.message) : String(err);
}
