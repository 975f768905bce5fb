import { describe, expect, it } from 'vitest';
import { safeFilename } from '../../src/export/safeFilename';
import { dictionaries } from '../../src/frame/i18n/dictionaries';

describe('safeFilename', () => {
  it.each([
    ['Plain title', 'Plain title'],
    ['  a\tb\n\nc  ', 'a b c'],
    ['a/b\\c:d*e?f"g<h>i|j', 'abcdefghij'],
    ['...hidden', 'hidden'],
    ['x\u0000y\u001fz\u007f', 'xyz'],
    ['é日本 title', 'é日本 title'],
  ])('%j becomes %j', (title, expected) => {
    expect(safeFilename(title, 'Untitled')).toBe(expected);
  });

  it.each(Object.entries(dictionaries))('a title of nothing usable falls back to the %s name', (_locale, t) => {
    for (const title of ['', '   ', '...', '/\\:*?"<>|', '. . .'.replace(/ /g, '')]) {
      expect(safeFilename(title, t.export.untitled)).toBe(t.export.untitled);
    }
  });

  it('keeps at most 80 code units and never half an emoji', () => {
    expect(safeFilename('x'.repeat(100), 'Untitled')).toBe('x'.repeat(80));
    // The emoji's two units sit at positions 79 and 80: it goes whole.
    expect(safeFilename(`${'x'.repeat(79)}😀tail`, 'Untitled')).toBe('x'.repeat(79));
    expect(safeFilename(`${'x'.repeat(78)}😀tail`, 'Untitled')).toBe(`${'x'.repeat(78)}😀`);
  });
});
