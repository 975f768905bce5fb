import { act, cleanup, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DiffRows } from '../../src/workspace/history/DiffRows';
import { CHUNK_ROWS, chunkWindow, estimateChunkHeight } from '../../src/workspace/history/diffWindow';
import type { DiffRow } from '../../src/workspace/history/lineDiff';

const row = (text: string, kind: DiffRow['kind'] = 'equal'): DiffRow =>
  kind === 'omitted' ? { kind, text: '', oldLine: null, newLine: null, omitted: 5 } : { kind, text, oldLine: 1, newLine: 1 };

describe('chunkWindow', () => {
  const tens = Array.from({ length: 10 }, () => 100);
  it.each([
    { name: 'at the top', top: 0, height: 150, overscan: 0, first: 0, last: 2, before: 0, after: 800 },
    { name: 'in the middle, with overscan', top: 450, height: 100, overscan: 100, first: 3, last: 7, before: 300, after: 300 },
    { name: 'past the end', top: 5000, height: 100, overscan: 0, first: 9, last: 10, before: 900, after: 0 },
    { name: 'on a chunk edge', top: 200, height: 100, overscan: 0, first: 2, last: 3, before: 200, after: 700 },
  ])('$name', ({ top, height, overscan, first, last, before, after }) => {
    expect(chunkWindow(tens, top, height, overscan)).toEqual({ first, last, before, after });
  });

  it('mounts nothing for no rows', () => {
    expect(chunkWindow([], 0, 500, 500)).toEqual({ first: 0, last: 0, before: 0, after: 0 });
  });
});

describe('estimateChunkHeight', () => {
  it('wraps long text at the column count and gives omitted rows their own height', () => {
    const rows = [row(''), row('x'.repeat(25)), row('', 'omitted'), row('y'.repeat(10))];
    expect(estimateChunkHeight(rows, 0, { lineHeight: 16, columns: 10, omittedHeight: 20 })).toBe(16 + 48 + 20 + 16);
  });
});

function Scrolled({ rows }: { rows: DiffRow[] }) {
  const scroller = useRef<HTMLDivElement>(null);
  return (
    <div ref={scroller} data-testid="scroller">
      <DiffRows rows={rows} omittedText="{n} omitted" scroller={scroller} />
    </div>
  );
}

/** Layout as the engine would give it: the scroller's content moves up by its scroll offset; chunks are `chunkHeight` tall. */
function layOut(chunkHeight: () => number | null) {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const scroller = this.closest<HTMLElement>('[data-testid="scroller"]');
    const top = !scroller || scroller === this ? 0 : -scroller.scrollTop;
    const height = (this.dataset.diffChunk !== undefined && chunkHeight()) || 0;
    return { top, bottom: top + height, left: 0, right: 0, width: 0, height, x: 0, y: top, toJSON: () => ({}) };
  });
}

describe('DiffRows', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });
  const many = Array.from({ length: 4001 }, (_, i) => row(`line ${i}`, i % 2 ? 'add' : 'remove'));

  it('mounts only the rows near the view, and the rows at the end once scrolled there', async () => {
    layOut(() => null);
    render(<Scrolled rows={many} />);
    expect(screen.getByText('line 0')).toBeTruthy();
    expect(screen.queryByText('line 4000')).toBeNull();
    expect(document.querySelectorAll('[data-diff-kind]').length).toBeLessThan(400);

    const scroller = screen.getByTestId('scroller');
    await act(async () => {
      scroller.scrollTop = 4001 * 16;
      scroller.dispatchEvent(new Event('scroll'));
      await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    });
    expect(screen.getByText('line 4000')).toBeTruthy();
    expect(screen.queryByText('line 0')).toBeNull();
  });

  it('keeps the rows in view still when a chunk above them turns out taller than estimated', async () => {
    // Every mounted chunk is measured twice as tall as its estimate of 16 px a row.
    let measured: number | null = null;
    layOut(() => measured);
    render(<Scrolled rows={many} />);
    measured = CHUNK_ROWS * 32;
    const scroller = screen.getByTestId('scroller');
    const start = 50 * CHUNK_ROWS * 16;
    await act(async () => {
      scroller.scrollTop = start;
      scroller.dispatchEvent(new Event('scroll'));
      await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    });
    // The row that was at the top of the view (the first of chunk 50) still is.
    const [spacerBefore] = [...scroller.firstElementChild!.children].filter((child) => child instanceof HTMLElement && child.style.height !== '');
    const mountedAbove = [...document.querySelectorAll<HTMLElement>('[data-diff-chunk]')].filter((chunk) => Number(chunk.dataset.diffChunk) < 50).length;
    expect(mountedAbove).toBeGreaterThan(0);
    expect(scroller.scrollTop).toBeGreaterThan(start);
    expect(scroller.scrollTop).toBe(parseFloat((spacerBefore as HTMLElement).style.height) + mountedAbove * CHUNK_ROWS * 32);
  });
});
