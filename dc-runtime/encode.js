// Template text is encoded before the HTML parser sees it, so that what the parser
// would change (attribute case, table structure, self-closing custom tags) survives.

function kebabFromCamel(name) {
  return name.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
}

function encodeCase(html) {
  return String(html)
    .replace(/<(x-import|dc-import)(\s[^<>]*?)?\s*\/>/gi, (m, tag, attrs) => `<${tag}${attrs || ''}></${tag}>`)
    .replace(/<(\/?)helmet(?=[\s>\/])/gi, '<$1sc-helmet')
    .replace(/(\s)([a-z]+[A-Z][A-Za-z0-9]*)(\s*=)/g, (m, space, name, eq) => `${space}sc-camel-${kebabFromCamel(name)}${eq}`)
    .replace(/<(\/?)(select|table|tbody|thead|tfoot|tr|td|th|caption)(?=[\s>])/gi, '<$1sc-raw-$2');
}
