// Turns the manual's Markdown into one printable HTML document: a title page,
// a contents list built from the headings, figures with captions, and the
// version filled in wherever the text says {{version}}.
import { Marked } from 'marked';

export function slug(text) {
  return text
    .toLowerCase()
    .replace(/<[^>]*>/g, '')
    .replace(/&[a-z]+;/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Headings of levels 2 and 3, in order: the chapters and sections of the contents list.
export function headings(markdown) {
  return new Marked().lexer(markdown).filter((t) => t.type === 'heading').map((t) => ({ depth: t.depth, text: t.text }));
}

export function renderManual({ markdown, css, version, fontUrl, imageDir }) {
  const source = markdown.replaceAll('{{version}}', version);
  const marked = new Marked({
    gfm: true,
    renderer: {
      heading({ tokens, depth, text }) {
        return `<h${depth} id="${slug(text)}">${this.parser.parseInline(tokens)}</h${depth}>\n`;
      },
      // A paragraph that is one image becomes a figure whose caption is the image's text.
      paragraph({ tokens }) {
        const images = tokens.filter((t) => t.type === 'image');
        const onlyImage = images.length === 1 && tokens.every((t) => t.type === 'image' || (t.type === 'text' && !t.text.trim()));
        if (!onlyImage) return false;
        const [image] = images;
        return (
          `<figure><img src="${imageDir}/${escapeHtml(image.href)}" alt="${escapeHtml(image.text)}">` +
          `<figcaption>${escapeHtml(image.text)}</figcaption></figure>\n`
        );
      },
    },
  });

  // The title page is what stands before the first "---" line.
  const rule = source.match(/^---\s*$/m);
  const title = rule ? source.slice(0, rule.index) : '';
  const body = rule ? source.slice(rule.index + rule[0].length) : source;
  const contents = headings(body)
    .filter((h) => h.depth === 2 || h.depth === 3)
    .map((h) => `<li class="toc-${h.depth}"><a href="#${slug(h.text)}">${escapeHtml(h.text)}</a></li>`)
    .join('\n');

  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Vorlund User Manual</title>
<style>
@font-face{font-family:"Hanken Grotesk";src:url("${fontUrl}") format("woff2");font-weight:100 900;font-style:normal;}
${css}
</style>
</head>
<body>
<section class="title-page">
${marked.parse(title)}
</section>
<nav class="contents">
<p class="contents-title">Contents</p>
<ol>
${contents}
</ol>
</nav>
<main>
${marked.parse(body)}
</main>
</body>
</html>
`;
}
