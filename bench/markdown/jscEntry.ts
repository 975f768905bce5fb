// Runs inside JavaScriptCore's shell (`jsc`), the engine of the application's web
// view, with no page around it: one cold reading of the 1 MB body per process.
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { createMarkdownCodec } from '../../spa/src/editor/markdown/codec';
import { createDocumentMarkdownIt } from '../../spa/src/editor/markdown/parser';
import { decodeParsedBody } from '../../spa/src/editor/markdown/parsedBody';
import { mixedMarkdown } from './corpus';

declare const preciseTime: () => number;
declare const print: (text: string) => void;
declare const read: (path: string) => string;
// The shell hands the command line's script arguments over as a global `arguments`.
const scriptArgs = (globalThis as unknown as { arguments: string[] }).arguments;

const now = () => preciseTime() * 1000;
const text = mixedMarkdown(1_000_000).text;
const mode = scriptArgs[0] ?? 'document';
const times: number[] = [];
const repeat = Number(scriptArgs[1] ?? 1);
if (mode === 'tokens') {
  const md = createDocumentMarkdownIt();
  for (let i = 0; i < repeat; i++) {
    const start = now();
    md.parse(text, { frontMatter: true });
    times.push(now() - start);
  }
} else if (mode === 'json' || mode === 'parsed') {
  // The stored form comes from a file written beforehand: building the document from it
  // runs as cold as it does in the first load after start-up.
  const stored = read(scriptArgs[2]);
  const codec = createMarkdownCodec(createEditorExtensions(''));
  for (let i = 0; i < repeat; i++) {
    const start = now();
    if (mode === 'json') codec.schema.nodeFromJSON(JSON.parse(stored));
    else decodeParsedBody(codec.schema, stored);
    times.push(now() - start);
  }
} else {
  const codec = createMarkdownCodec(createEditorExtensions(''));
  for (let i = 0; i < repeat; i++) {
    const start = now();
    codec.parse(text);
    times.push(now() - start);
  }
}
print(JSON.stringify({ mode, times }));
