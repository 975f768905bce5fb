// The look of an exported web page: plain CSS, light first, then the dark
// colour scheme. Code tokens use the highlighter's class names.

export const EXPORT_STYLE_SHEET = `body { max-width: 46rem; margin: 0 auto; padding: 3rem 1.25rem; font: 16px/1.75 -apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", sans-serif; color: #1f2328; background: #fff; }
h1, h2, h3, h4 { line-height: 1.3; margin: 1.6em 0 0.6em; }
h1 { font-size: 1.9em; }
h2 { font-size: 1.5em; }
h3 { font-size: 1.25em; }
p, ul, ol, blockquote, table { margin: 0.85em 0; }
a { color: #0969da; }
img { max-width: 100%; height: auto; }
blockquote { margin-left: 0; padding-left: 1em; border-left: 3px solid #d0d7de; color: #57606a; }
code { font: 0.9em ui-monospace, SFMono-Regular, Menlo, monospace; background: rgba(175, 184, 193, 0.2); padding: 0.15em 0.35em; border-radius: 4px; }
pre { background: #0d1117; color: #e6edf3; padding: 1em; border-radius: 8px; overflow-x: auto; }
pre code { background: none; padding: 0; color: inherit; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #d0d7de; padding: 0.5em 0.75em; text-align: left; }
th { background: rgba(175, 184, 193, 0.15); }
ul[data-type="taskList"] { list-style: none; padding-left: 0; }
ul[data-type="taskList"] li { display: flex; gap: 0.5em; align-items: flex-start; }
hr { border: 0; border-top: 1px solid #d0d7de; margin: 2em 0; }
[data-type="block-math"] { margin: 1em 0; text-align: center; }
.hljs-comment, .hljs-quote { color: #8b949e; }
.hljs-keyword, .hljs-selector-tag, .hljs-literal, .hljs-type { color: #ff7b72; }
.hljs-string, .hljs-attr, .hljs-template-tag { color: #a5d6ff; }
.hljs-number, .hljs-symbol { color: #79c0ff; }
.hljs-title, .hljs-title.function_, .hljs-section { color: #d2a8ff; }
.hljs-variable, .hljs-name, .hljs-attribute { color: #ffa657; }
@media (prefers-color-scheme: dark) {
  body { color: #e6edf3; background: #0d1117; }
  a { color: #58a6ff; }
  blockquote { border-left-color: #30363d; color: #8b949e; }
  th, td { border-color: #30363d; }
  hr { border-top-color: #30363d; }
}
`;

function escapeHtmlText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function escapeAttribute(text: string): string {
  return escapeHtmlText(text).replace(/"/g, '&quot;');
}

/** The whole exported page around a document body (already safe HTML). */
export function exportPageHtml(title: string, body: string, mathStyleSheetHref: string | null): string {
  const mathLink = mathStyleSheetHref ? `<link rel="stylesheet" href="${escapeAttribute(mathStyleSheetHref)}">\n` : '';
  return (
    '<!doctype html>\n' +
    '<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n' +
    `<title>${escapeHtmlText(title)}</title>\n` +
    mathLink +
    `<style>:root { color-scheme: light dark; }\n${EXPORT_STYLE_SHEET}</style>\n` +
    `</head>\n<body>\n${body}\n</body>\n</html>\n`
  );
}
