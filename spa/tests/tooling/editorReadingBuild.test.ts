// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { editorReadingBuild } from '../../tooling/editorReadingBuild';

describe('the editor reading build digest', () => {
  let root: string;
  const write = (path: string, text: string) => {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  };

  beforeEach(() => {
    root = mkdtempSync(join(tmpdir(), 'reading-build-'));
    write('package-lock.json', '{"lockfileVersion":3}');
    write('src/editor/markdown/parser.ts', 'export const a = 1;');
    write('patches/prosemirror-view+1.0.0.patch', '+ one line');
    write('src/workspace/page.tsx', 'export {};');
  });
  afterEach(() => rmSync(root, { recursive: true, force: true }));

  it.each([
    ['an editor source changes', () => write('src/editor/markdown/parser.ts', 'export const a = 2;')],
    ['an editor source is added', () => write('src/editor/nodes/table.ts', 'export {};')],
    ['an editor source is renamed', () => {
      rmSync(join(root, 'src/editor/markdown/parser.ts'));
      write('src/editor/markdown/reader.ts', 'export const a = 1;');
    }],
    ['a library version changes', () => write('package-lock.json', '{"lockfileVersion":3,"x":1}')],
    ['a patch changes', () => write('patches/prosemirror-view+1.0.0.patch', '+ another line')],
  ])('changes when %s', (_, change) => {
    const before = editorReadingBuild(root);
    change();
    expect(editorReadingBuild(root)).not.toBe(before);
  });

  it('stays the same for sources outside the editor', () => {
    const before = editorReadingBuild(root);
    write('src/workspace/page.tsx', 'export const changed = true;');
    expect(editorReadingBuild(root)).toBe(before);
  });
});
