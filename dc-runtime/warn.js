// Template warnings are logged once per component and subject for the life of the page.
const warnedOnce = new Set();

function warnOnce(name, subject, text) {
  const key = name + '\u0000' + subject;
  if (warnedOnce.has(key)) return;
  warnedOnce.add(key);
  console.warn(text);
}
