// Render memory: for every position of a rendered template, the values it was last built
// from and the React node it gave. A position whose values are all the same as last time
// gives back the same node, and React skips an unchanged node with everything below it,
// so a render that changes a few figures only reconciles the paths to those figures.

function newSlot() {
  return { node: undefined, values: null, kids: null, slots: null, handlers: null };
}

// The memory of the i-th child position under `slot`.
function childSlot(slot, i) {
  const slots = slot.slots || (slot.slots = []);
  return slots[i] || (slots[i] = newSlot());
}

function sameItems(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Gives back the slot's node if `values` and `kids` are those it was built from; else
// builds it anew with `make()` and remembers it.
function memoNode(slot, values, kids, make) {
  if (slot.node !== undefined && sameItems(values, slot.values) && sameItems(kids, slot.kids)) return slot.node;
  slot.values = values;
  slot.kids = kids;
  slot.node = make();
  return slot.node;
}

// An event handler that stays the same function across renders and calls the handler of
// the latest render: the logic makes fresh closures on every render, which would
// otherwise count as a change of every control on the face.
function stableHandler(slot, name, handler) {
  const handlers = slot.handlers || (slot.handlers = Object.create(null));
  let entry = handlers[name];
  if (!entry) {
    entry = handlers[name] = { latest: handler, call: null };
    entry.call = function () {
      return entry.latest.apply(this, arguments);
    };
  }
  entry.latest = handler;
  return entry.call;
}

// The memory of one compiled template for each component that renders it.
function templateMemory() {
  const byContext = new WeakMap();
  return (ctx) => {
    if (ctx === null || typeof ctx !== 'object') return newSlot();
    let root = byContext.get(ctx);
    if (!root) byContext.set(ctx, (root = newSlot()));
    return root;
  };
}
