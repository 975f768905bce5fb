// Exports in the real shell: the print view of the live editor's document printed to PDF through the
// native menu, and the page's bytes saved through the save command. Dialogs
// answer from a script; the PDF is read back with poppler's tools.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { fillDocument, openEditor, setUpLocalLibrary, typeDocument } from './editorActions.mjs';
import { waitForText } from './pageActions.mjs';
import { makeProfile, startShell } from './webdriver.mjs';


const MM = 72 / 25.4;
const A4 = { width: 595.28, height: 841.89 };
const CODE_LINES = ['function greet(name) {', '  return `Hello ${name}`;', '}'];
// A 4 x 3 red PNG, stored as a local image of the library.
const PNG_BASE64 = 'iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGPYaa0BRww4OQAKmg1R6YVliQAAAABJRU5ErkJggg==';
const TITLE = 'Quarterly export title';

// The document in the live editor, in the editor's own HTML: math as the
// editor keeps it (drawn only for print), the image as a local image.
function documentHtml(imageSource) {
  const code = CODE_LINES.map((line) => line.replace(/&/g, '&amp;').replace(/</g, '&lt;')).join('\n');
  return `<h2>Findings heading</h2>
    <p>The linked paragraph cites <a href="https://example.com/report">the report</a> as its source.</p>
    <pre><code class="language-js">${code}</code></pre>
    <p>Inline math <span data-type="inline-math" data-latex="a^2+b^2"></span> in a sentence.</p>
    <div data-type="block-math" data-latex="\\sum_{k=1}^{n} k"></div>
    <img src="${imageSource}" alt="chart">`;
}

async function storeLocalImage(shell) {
  const stored = await shell.executeAsync(
    `const [base64, done] = arguments;
     const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
     window.__VANTREL_TEST_LIBRARY__()
       .then((lib) => lib.images.uploadImage(new Blob([bytes], { type: 'image/png' })))
       .then((image) => done({ url: image.url }), (error) => done({ error: String(error) }));`,
    [PNG_BASE64],
  );
  assert.equal(stored.error, undefined);
  return stored.url;
}

describe('exports in the shell', () => {
  let shell;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'vantrel-export-'));
    writeFileSync(join(folder, 'out.pdf'), 'the old file');
    const profile = makeProfile();
    // One answer per dialog, in order.
    profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([
      join(folder, 'out'), // the PDF's save dialog: a name typed without .pdf
      'Yes', // out.pdf exists: replace it
      null, // a cancelled save export
      join(folder, 'Notes.md'),
      join(folder, 'Page.html'),
      join(folder, 'Report.docx'),
      join(folder, 'Large.zip'),
      // The live editor's exports through the native menu.
      join(folder, 'Live.md'),
      join(folder, 'Live.html'),
      join(folder, 'Live.docx'),
    ]);
    shell = await startShell({ profile });
    await shell.waitFor('window.__VANTREL_TEST_MENU__ !== undefined');
    await setUpLocalLibrary(shell, 'eight888');
    await openEditor(shell);
    await fillDocument(shell, TITLE, documentHtml(await storeLocalImage(shell)));
    await shell.waitFor(`document.querySelector('.vt-editor-pane .ProseMirror').innerText.includes('Findings heading')`);
    const enabled = await shell.invoke('desktop_set_menu_enabled', {
      enabledActions: ['export-markdown', 'export-html', 'export-docx', 'export-pdf'],
    });
    assert.equal(enabled.ok, true, enabled.error);
  });
  after(async () => {
    await shell?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('the PDF menu item prints the document as A4 text inside the margins and replaces the old file', async () => {
    const activated = await shell.executeAsync(`
      const done = arguments[0];
      window.__VANTREL_TEST_MENU__.activate('vantrel.export-pdf').then(done);`);
    assert.equal(activated, 'true');
    const target = join(folder, 'out.pdf');
    for (let waited = 0; readFileSync(target, 'latin1').startsWith('the old') && waited < 30000; waited += 100) {
      await new Promise((r) => setTimeout(r, 100));
    }
    // The print view goes once printed, and no failure shows.
    await shell.waitFor(`!document.getElementById('vantrel-print-root') && !document.body.classList.contains('vantrel-printing')`, 30000);
    assert.equal(await shell.execute(`return document.querySelector('.vt-export-failure')?.textContent ?? null;`), null);
    assert.deepEqual(readdirSync(folder), ['out.pdf'], 'no temporary file is left');
    const info = execFileSync('pdfinfo', [target]).toString();
    assert.match(info, /Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)/);
    // The text and the image, drawn full width below it.
    assert.equal(/Pages:\s+(\d+)/.exec(info)[1], '2');

    const text = execFileSync('pdftotext', ['-layout', target, '-']).toString();
    for (const expected of [
      'Quarterly export title',
      'Findings heading',
      'The linked paragraph cites',
      ' (https://example.com/report)',
      ...CODE_LINES,
      'Inline math',
    ]) {
      assert.ok(text.includes(expected), `the PDF reads back ${JSON.stringify(expected)}:\n${text}`);
    }
    assert.match(text, /∑/);
    assert.match(text, /a2 \+ b2|a\s*2\s*\+\s*b\s*2/);
    // Drawn with KaTeX's own fonts, which the print view loads from the app.
    assert.match(execFileSync('pdffonts', [target]).toString(), /KaTeX_Main/);
    // The theme's code-block shadow prints as an image too: the 4 x 3 one is the document's.
    const images = execFileSync('pdfimages', ['-list', target]).toString().trim().split('\n').slice(2);
    assert.equal(images.filter((row) => /^\s*\d+\s+\d+\s+image\s+4\s+3\s/.test(row)).length, 1, 'the local image is printed');

    const words = [...execFileSync('pdftotext', ['-bbox', target, '-']).toString().matchAll(
      /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">/g,
    )].map((match) => match.slice(1, 5).map(Number));
    assert.ok(words.length > 20);
    const [left, top] = [Math.min(...words.map((w) => w[0])), Math.min(...words.map((w) => w[1]))];
    const [right, bottom] = [Math.max(...words.map((w) => w[2])), Math.max(...words.map((w) => w[3]))];
    assert.ok(left >= 16 * MM - 1 && right <= A4.width - 16 * MM + 1, `text between ${left} and ${right}`);
    assert.ok(top >= 18 * MM - 1 && bottom <= A4.height - 18 * MM + 1, `text between ${top} and ${bottom}`);
  });

  test('a path the save dialog never answered is refused and nothing is printed', async () => {
    const other = join(folder, 'other.pdf');
    assert.deepEqual(await shell.invoke('desktop_export_pdf', { path: other }), {
      ok: false,
      error: 'pdf_path_not_chosen',
    });
    assert.equal(existsSync(other), false);
  });

  test('saved files are byte-equal to the page’s blobs; a cancelled save writes nothing', async () => {
    const save = (text, name, extension) =>
      shell.executeAsync(
        `const [text, name, extension, done] = arguments;
         const bytes = new TextEncoder().encode(text);
         window.__VANTREL_IPC__
           .invoke('desktop_save_export', bytes, {
             headers: { 'x-vantrel-export-filename': encodeURIComponent(name), 'x-vantrel-export-extension': extension },
           })
           .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
        [text, name, extension],
      );
    const before = readdirSync(folder).sort();
    assert.deepEqual(await save('# cancelled', 'Notes.md', 'md'), { ok: true, value: false });
    assert.deepEqual(readdirSync(folder).sort(), before);

    const files = [
      ['# Notes\n\n数学 $a^2$ 😀\n', 'Notes.md', 'md'],
      ['<!doctype html>\n<p>a &lt; b</p>\n', 'Page.html', 'html'],
      ['PK\u0003\u0004 word bytes', 'Report.docx', 'docx'],
    ];
    for (const [text, name, extension] of files) {
      assert.deepEqual(await save(text, name, extension), { ok: true, value: true });
      assert.deepEqual(readFileSync(join(folder, name)), Buffer.from(text, 'utf8'));
    }

    // A body larger than one upload part goes in parts and arrives whole.
    const size = 20 * 1024 * 1024 + 3;
    const pattern = (length) => Uint8Array.from({ length }, (_, i) => (i * 7 + (i >> 20)) % 251);
    const large = await shell.executeAsync(
      `const [size, done] = arguments;
       const bytes = new Uint8Array(size);
       for (let i = 0; i < size; i++) bytes[i] = (i * 7 + (i >> 20)) % 251;
       window.__VANTREL_IPC__
         .invoke('desktop_save_export', bytes, { headers: { 'x-vantrel-export-filename': 'Large.zip', 'x-vantrel-export-extension': 'zip' } })
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
      [size],
    );
    assert.deepEqual(large, { ok: true, value: true });
    assert.ok(readFileSync(join(folder, 'Large.zip')).equals(Buffer.from(pattern(size))), 'the large body arrives whole and in order');
  });

  test('the menu saves Markdown, a web page and Word made from the document in the live editor', async () => {
    await fillDocument(shell, '', '');
    await typeDocument(shell, 'Live export', ['A paragraph typed live', 'Its second paragraph']);
    await shell.waitFor(`document.querySelector('.vt-editor-pane .ProseMirror').innerText.includes('Its second paragraph')`);
    const exported = async (action, name) => {
      const activated = await shell.executeAsync(
        `const [action, done] = arguments; window.__VANTREL_TEST_MENU__.activate('vantrel.' + action).then(done);`,
        [action],
      );
      assert.equal(activated, 'true');
      const path = join(folder, name);
      for (let waited = 0; !existsSync(path) && waited < 30000; waited += 100) await new Promise((r) => setTimeout(r, 100));
      return readFileSync(path);
    };

    assert.equal((await exported('export-markdown', 'Live.md')).toString('utf8'), 'A paragraph typed live\n\nIts second paragraph');
    const page = (await exported('export-html', 'Live.html')).toString('utf8');
    assert.match(page, /<title>Live export<\/title>/);
    assert.match(page, /<h1>Live export<\/h1>\s*<p>A paragraph typed live<\/p><p>Its second paragraph<\/p>/);
    assert.doesNotMatch(page, /<script/i);

    await exported('export-docx', 'Live.docx');
    const script = [
      'import docx, json, sys',
      'd = docx.Document(sys.argv[1])',
      'print(json.dumps({"title": d.core_properties.title, "paragraphs": [p.text for p in d.paragraphs if p.text]}))',
    ].join('\n');
    assert.deepEqual(JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, join(folder, 'Live.docx')]).toString()), {
      title: 'Live export',
      paragraphs: ['Live export', 'A paragraph typed live', 'Its second paragraph'],
    });
  });
});

describe('a print that outlasts its time in the shell', () => {
  let shell;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'vantrel-export-'));
    writeFileSync(join(folder, 'slow.pdf'), 'the old file');
    const profile = makeProfile();
    profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([join(folder, 'slow.pdf')]);
    profile.env.VANTREL_TEST_PDF_TIMEOUT_MS = '1';
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('shows the timeout text in the editor page and leaves the old file as it was', async () => {
    await setUpLocalLibrary(shell, 'eight888');
    await openEditor(shell);
    // Long enough that printing it outlasts the shell's first look at the clock, 100 ms after it starts.
    await fillDocument(shell, 'Slow print', Array.from({ length: 3000 }, (_, n) => `<p>Paragraph ${n} of a document that takes a while to print.</p>`).join(''));
    const activated = await shell.executeAsync(`const done = arguments[0]; window.__VANTREL_TEST_MENU__.activate('vantrel.export-pdf').then(done);`);
    assert.equal(activated, 'true');
    await waitForText(shell, 'PDF export timed out. Reduce the document size or images and try again', 30000);
    await shell.waitFor(`!document.getElementById('vantrel-print-root')`);
    // The abandoned print may still be writing its temporary file; once it ends, the file goes.
    for (let waited = 0; readdirSync(folder).length > 1 && waited < 10000; waited += 100) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(readdirSync(folder), ['slow.pdf']);
    assert.equal(readFileSync(join(folder, 'slow.pdf'), 'utf8'), 'the old file');
  });
});
