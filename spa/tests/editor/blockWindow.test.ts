import { describe, expect, it } from 'vitest';
import { estimatedLines } from '../../src/editor/document/blockHeightEstimate';
import { absorbSurprise, blockAtOffset, blockTops, hiddenRuns, windowAround } from '../../src/editor/document/blockWindow';
import { surfaceEditor } from './surfaceHarness';

describe('block offsets', () => {
  const tops = blockTops([10, 30, 0, 20]);

  it('stacks heights, the total last', () => {
    expect([...tops]).toEqual([0, 10, 40, 40, 60]);
  });

  it.each([
    [-5, 0],
    [0, 0],
    [9.9, 0],
    [10, 1],
    [39, 1],
    // A block of no height holds no offset: the one after it starts there.
    [40, 3],
    [59, 3],
    [1000, 3],
  ])('offset %d lies in block %d', (offset, block) => {
    expect(blockAtOffset(tops, offset)).toBe(block);
  });

  it('has no block without blocks', () => {
    expect(blockAtOffset(blockTops([]), 0)).toBe(-1);
    expect(windowAround(blockTops([]), 0, 100, 50, 10)).toBeNull();
  });
});

describe('the window around the viewport', () => {
  // 100 blocks of 50 px: block n spans n*50 to n*50+50.
  const tops = blockTops(Array.from({ length: 100 }, () => 50));

  it.each([
    ['middle, with a margin each side', 1000, 1500, 200, { first: 16, last: 34 }],
    ['top of the document', 0, 500, 200, { first: 0, last: 14 }],
    ['bottom, clamped to the last block', 4800, 5000, 400, { first: 88, last: 99 }],
    ['scrolled past the end', 6000, 6500, 0, { first: 99, last: 99 }],
  ])('%s', (_name, top, bottom, margin, expected) => {
    expect(windowAround(tops, top, bottom, margin, 1000)).toEqual(expected);
  });

  it('keeps the viewport inside when blocks of no height crowd the margin', () => {
    // 500 empty blocks above the viewport, then ordinary ones.
    const crowded = blockTops([...Array.from({ length: 500 }, () => 0), ...Array.from({ length: 100 }, () => 50)]);
    const range = windowAround(crowded, 1000, 1500, 600, 100)!;
    expect(range.last - range.first + 1).toBeLessThanOrEqual(100);
    const inView = blockAtOffset(crowded, 1000);
    expect(range.first).toBeLessThanOrEqual(inView);
    expect(range.last).toBeGreaterThanOrEqual(blockAtOffset(crowded, 1499));
  });
});

describe('hidden runs', () => {
  it.each([
    ['nothing shown', 5, [], [{ first: 0, last: 4 }]],
    ['a window and an island', 10, [2, 3, 4, 8], [{ first: 0, last: 1 }, { first: 5, last: 7 }, { first: 9, last: 9 }]],
    ['everything shown', 3, [0, 1, 2], []],
    ['the ends shown', 6, [0, 5], [{ first: 1, last: 4 }]],
  ])('%s', (_name, count, shown, runs) => {
    expect(hiddenRuns(count, shown)).toEqual(runs);
  });
});

describe('passing a shown block’s surprise to hidden blocks', () => {
  it.each([
    ['taller: taken from the nearest block first', [100, 100], [25, 25], 50, [50, 100], 0],
    ['taller than one can give: the next gives the rest', [100, 100], [25, 25], 120, [25, 55], 0],
    ['taller than all can give: the rest is left over', [100, 40], [25, 10], 200, [25, 10], 95],
    ['shorter: the nearest block grows', [100, 100], [25, 25], -30, [130, 100], 0],
    ['nothing hidden beyond it', [], [], 40, [], 40],
  ])('%s', (_name, heights, floors, surprise, expected, leftover) => {
    expect(absorbSurprise(heights, floors, surprise)).toEqual({ heights: expected, leftover });
  });
});

describe('estimated lines of a block', () => {
  const editor = surfaceEditor(
    [
      'Short paragraph.',
      'A long paragraph '.repeat(20),
      '```\none\ntwo\nthree\n```',
      '| a | b |\n| --- | --- |\n| one | ' + 'wide cell text '.repeat(6) + ' |',
      '- one\n- two\n- three',
    ].join('\n\n'),
  );
  const blocks = editor.state.doc.content.content;

  it.each([
    ['a short paragraph is one line', 0, 1],
    ['a long paragraph wraps at the line width', 1, Math.ceil(('A long paragraph '.repeat(20).trim().length) / 40)],
    ['code keeps its own lines', 2, 3],
  ])('%s', (_name, index, lines) => {
    expect(estimatedLines(blocks[index], 40)).toBe(lines);
  });

  it('a table row is as tall as its tallest cell, and a list stacks its items', () => {
    expect(estimatedLines(blocks[3], 40)).toBeGreaterThan(3);
    expect(estimatedLines(blocks[4], 40)).toBeGreaterThanOrEqual(3);
  });
});

describe('the character count', () => {
  it('equals the text length and follows an edit', async () => {
    const { characterCount } = await import('../../src/editor/document/DocumentEditor');
    const editor = surfaceEditor('# Title\n\nOne **two** three\n\n- item\n\n```\ncode\n```');
    expect(characterCount(editor.state.doc)).toBe(editor.state.doc.textContent.length);
    editor.commands.setTextSelection(3);
    editor.commands.insertContent('xyz');
    expect(characterCount(editor.state.doc)).toBe(editor.state.doc.textContent.length);
  });
});
