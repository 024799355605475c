// "style-hover" and friends: each distinct pseudo-class and CSS text pair gets one
// generated class in one runtime style sheet.
function createPseudoClassRules(doc) {
  const classes = new Map();
  let sheet = null;
  let counter = 0;
  return function pseudoClass(pseudo, css) {
    const key = pseudo + '\u0000' + css;
    let name = classes.get(key);
    if (name) return name;
    name = 'scp' + (counter++).toString(36);
    classes.set(key, name);
    if (!sheet) {
      sheet = doc.createElement('style');
      doc.head.appendChild(sheet);
    }
    const selector = pseudo === 'before' || pseudo === 'after' ? `.${name}::${pseudo}` : `.${name}:${pseudo}`;
    sheet.appendChild(doc.createTextNode(`${selector}{${css}}\n`));
    return name;
  };
}
