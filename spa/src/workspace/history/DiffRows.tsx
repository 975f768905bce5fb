import { memo, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { CHUNK_ROWS, chunkCount, chunkWindow, estimateChunkHeight, type RowMetrics } from './diffWindow';
import type { DiffRow } from './lineDiff';

const ROW_GRID = 'grid grid-cols-[3rem_3rem_1rem_1fr] font-mono text-xs';
// Before anything is measured: 12 px monospace text on 16 px lines.
const DEFAULT_METRICS: RowMetrics = { lineHeight: 16, columns: 80, omittedHeight: 20 };

function DiffLine({ row, omittedText }: { row: DiffRow; omittedText: string }) {
  if (row.kind === 'omitted') {
    return <div className="px-2 py-0.5 text-center text-xs italic text-[var(--ink-mid)]">{formatMessage(omittedText, { n: row.omitted })}</div>;
  }
  const tone = row.kind === 'add' ? 'bg-green-50 text-green-900' : row.kind === 'remove' ? 'bg-red-50 text-red-900' : '';
  const mark = row.kind === 'add' ? '+' : row.kind === 'remove' ? '−' : '';
  return (
    <div className={`${ROW_GRID} ${tone}`} data-diff-kind={row.kind}>
      <span className="pr-2 text-right text-[var(--ink-mid)]">{row.oldLine ?? ''}</span>
      <span className="pr-2 text-right text-[var(--ink-mid)]">{row.newLine ?? ''}</span>
      <span>{mark}</span>
      <span className="whitespace-pre-wrap break-all">{row.text === '' ? ' ' : row.text}</span>
    </div>
  );
}

const Chunk = memo(function Chunk({ rows, index, omittedText }: { rows: readonly DiffRow[]; index: number; omittedText: string }) {
  return (
    <div data-diff-chunk={index}>
      {rows.slice(index * CHUNK_ROWS, (index + 1) * CHUNK_ROWS).map((row, offset) => (
        <DiffLine key={offset} row={row} omittedText={omittedText} />
      ))}
    </div>
  );
});

interface View {
  /** The scroller's offset past the top of the rows, px. */
  top: number;
  height: number;
  metrics: RowMetrics;
}

const sameView = (a: View, b: View) =>
  a.top === b.top && a.height === b.height && a.metrics.lineHeight === b.metrics.lineHeight && a.metrics.columns === b.metrics.columns && a.metrics.omittedHeight === b.metrics.omittedHeight;

/**
 * The rows of a line diff inside the scrolling element `scroller`: only the
 * chunks of rows in and near the view are mounted. Chunks keep their measured
 * height once shown, and when one above the view turns out taller or shorter
 * than its estimate, the scroll position moves with it so the rows in view stay put.
 */
export function DiffRows({ rows, omittedText, scroller }: { rows: readonly DiffRow[]; omittedText: string; scroller: RefObject<HTMLElement | null> }) {
  const container = useRef<HTMLDivElement>(null);
  const textProbe = useRef<HTMLSpanElement>(null);
  const charProbe = useRef<HTMLSpanElement>(null);
  const [view, setView] = useState<View>({ top: 0, height: 0, metrics: DEFAULT_METRICS });
  const [, remeasured] = useReducer((count: number) => count + 1, 0);
  // Heights per chunk of these rows, measured ones marked.
  const sizes = useMemo(() => ({ heights: [] as number[], measured: [] as boolean[] }), [rows]);
  const count = chunkCount(rows.length);
  for (let i = 0; i < count; i += 1) if (!sizes.measured[i]) sizes.heights[i] = estimateChunkHeight(rows, i, view.metrics);
  sizes.heights.length = count;
  const viewHeight = view.height > 0 ? view.height : window.innerHeight;
  const shown = chunkWindow(sizes.heights, view.top, viewHeight, viewHeight);

  const readView = useRef<() => View | null>(() => null);
  readView.current = () => {
    const element = scroller.current;
    const list = container.current;
    if (!element || !list) return null;
    const rowsTop = list.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop;
    const lineHeight = charProbe.current?.offsetHeight ?? 0;
    const charWidth = (charProbe.current?.offsetWidth ?? 0) / 10;
    const columnWidth = textProbe.current?.clientWidth ?? 0;
    const metrics =
      lineHeight > 0 && charWidth > 0 && columnWidth > 0
        ? { lineHeight, columns: Math.max(1, Math.floor(columnWidth / charWidth)), omittedHeight: lineHeight + 4 }
        : view.metrics;
    return { top: Math.max(0, element.scrollTop - rowsTop), height: element.clientHeight, metrics };
  };

  // After each render: take the mounted chunks' real heights, keep the rows in view in place, and widen the window if needed.
  useLayoutEffect(() => {
    const element = scroller.current;
    const list = container.current;
    if (!element || !list) return;
    let offset = shown.before;
    let shift = 0;
    for (const chunk of list.querySelectorAll<HTMLElement>('[data-diff-chunk]')) {
      const index = Number(chunk.dataset.diffChunk);
      const height = chunk.getBoundingClientRect().height;
      const was = sizes.heights[index];
      // The part of the chunk above the view top grows or shrinks in proportion.
      if (height > 0 && Math.abs(height - was) > 0.5 && offset < view.top) shift += (height - was) * Math.min(1, (view.top - offset) / was);
      if (height > 0) {
        sizes.heights[index] = height;
        sizes.measured[index] = true;
      }
      offset += was;
    }
    if (shift !== 0) element.scrollTop += shift;
    const next = readView.current();
    if (!next) return;
    if (!sameView(view, next)) setView(next);
    else {
      // Same view, but chunks shorter than their estimate may leave part of it without rows.
      const wanted = chunkWindow(sizes.heights, next.top, viewHeight, viewHeight);
      if (wanted.first !== shown.first || wanted.last !== shown.last) remeasured();
    }
  });

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    // Rows scrolled into view are mounted in the same frame, before it is painted.
    const update = () => {
      frame = 0;
      const next = readView.current();
      if (next) flushSync(() => setView((previous) => (sameView(previous, next) ? previous : next)));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    element.addEventListener('scroll', schedule, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    resize?.observe(element);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element.removeEventListener('scroll', schedule);
      resize?.disconnect();
    };
  }, [scroller]);

  const mounted = [];
  for (let index = shown.first; index < shown.last; index += 1) mounted.push(<Chunk key={index} rows={rows} index={index} omittedText={omittedText} />);
  return (
    <div ref={container} className="relative">
      <div aria-hidden="true" className={`${ROW_GRID} invisible absolute inset-x-0 top-0`}>
        <span />
        <span />
        <span />
        <span ref={textProbe}>
          <span ref={charProbe} className="inline-block">
            0000000000
          </span>
        </span>
      </div>
      <div style={{ height: shown.before }} />
      {mounted}
      <div style={{ height: shown.after }} />
    </div>
  );
}
