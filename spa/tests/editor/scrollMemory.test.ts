import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  attachScrollMemory,
  pruneScrollMemory,
  readScrollPosition,
  resetScrollMemory,
  RESTORE_FRAME_LIMIT,
} from '../../src/editor/document/scrollMemory';

// A scroll box whose reachable offset is capped by its content height, as a browser's is.
function scroller(contentHeight: number) {
  const element = document.createElement('div');
  const box = { contentHeight, top: 0, visibleHeight: 400 };
  Object.defineProperty(element, 'clientHeight', { get: () => box.visibleHeight });
  Object.defineProperty(element, 'scrollTop', {
    get: () => box.top,
    set: (value: number) => (box.top = Math.max(0, Math.min(value, box.contentHeight - box.visibleHeight))),
  });
  Object.defineProperty(element, 'scrollLeft', { get: () => 0, set: () => undefined });
  return { element, box };
}

let frames: FrameRequestCallback[];
const runFrames = (count: number) => {
  for (let i = 0; i < count && frames.length > 0; i += 1) frames.shift()!(0);
};

beforeEach(() => {
  localStorage.clear();
  resetScrollMemory();
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal('cancelAnimationFrame', () => (frames = []));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('readScrollPosition', () => {
  it.each([
    ['a negative offset', '{"scrollTop":-1,"scrollLeft":0}'],
    ['a text offset', '{"scrollTop":"40","scrollLeft":0}'],
    ['no JSON', 'abc'],
  ])('ignores %s', (_name, stored) => {
    localStorage.setItem('vantrel:document-scroll:doc', stored);
    expect(readScrollPosition('doc', '')).toBeNull();
  });

  it.each([
    ['a pixel entry of earlier versions', '{"scrollTop":40,"scrollLeft":0}', { scrollTop: 40, scrollLeft: 0 }],
    ['an anchored entry', '{"scrollTop":40,"scrollLeft":0,"anchor":{"pos":12,"offset":3.5}}', { scrollTop: 40, scrollLeft: 0, anchor: { pos: 12, offset: 3.5 } }],
    ['a broken anchor, keeping the pixels', '{"scrollTop":40,"scrollLeft":0,"anchor":{"pos":1.5,"offset":3}}', { scrollTop: 40, scrollLeft: 0 }],
    ['an anchor with a text offset, keeping the pixels', '{"scrollTop":40,"scrollLeft":0,"anchor":{"pos":2,"offset":"3"}}', { scrollTop: 40, scrollLeft: 0 }],
  ])('reads %s', (_name, stored, expected) => {
    localStorage.setItem('vantrel:document-scroll:doc', stored);
    expect(readScrollPosition('doc', '')).toStrictEqual(expected);
  });

  it('reads a scoped key with both parts percent-encoded', () => {
    localStorage.setItem('vantrel:document-scroll:ada%401:d%2F1', '{"scrollTop":40,"scrollLeft":0}');
    expect(readScrollPosition('d/1', 'ada@1')).toEqual({ scrollTop: 40, scrollLeft: 0 });
    expect(readScrollPosition('d/1', '')).toBeNull();
  });

  it('keeps 500 positions in the page, dropping the oldest write', () => {
    for (let n = 0; n <= 500; n += 1) {
      localStorage.setItem(`vantrel:document-scroll:doc-${n}`, `{"scrollTop":${n},"scrollLeft":0}`);
      readScrollPosition(`doc-${n}`, '');
    }
    localStorage.clear();
    expect(readScrollPosition('doc-0', '')).toBeNull();
    expect(readScrollPosition('doc-1', '')).toEqual({ scrollTop: 1, scrollLeft: 0 });
    expect(readScrollPosition('doc-500', '')).toEqual({ scrollTop: 500, scrollLeft: 0 });
  });
});

describe('attachScrollMemory', () => {
  it('records scrolls, stores them 200 ms after the last one, and at page hide at once', () => {
    vi.useFakeTimers();
    const { element } = scroller(5000);
    const detach = attachScrollMemory('doc', element, 'ada');
    element.scrollTop = 300;
    element.dispatchEvent(new Event('scroll'));
    expect(readScrollPosition('doc', 'ada')).toEqual({ scrollTop: 300, scrollLeft: 0 });
    expect(localStorage.getItem('vantrel:document-scroll:ada:doc')).toBeNull();
    vi.advanceTimersByTime(200);
    expect(JSON.parse(localStorage.getItem('vantrel:document-scroll:ada:doc')!)).toEqual({ scrollTop: 300, scrollLeft: 0 });
    element.scrollTop = 900;
    element.dispatchEvent(new Event('scroll'));
    window.dispatchEvent(new Event('pagehide'));
    expect(JSON.parse(localStorage.getItem('vantrel:document-scroll:ada:doc')!).scrollTop).toBe(900);
    detach();
  });

  it('stops trying an unreachable offset after 120 frames', () => {
    localStorage.setItem('vantrel:document-scroll:doc', '{"scrollTop":9000,"scrollLeft":0}');
    const { element, box } = scroller(1000);
    attachScrollMemory('doc', element, '');
    runFrames(RESTORE_FRAME_LIMIT - 1);
    expect(frames).toHaveLength(1);
    runFrames(1);
    expect(frames).toHaveLength(0);
    // Restoring is over: a scroll now records the user's place.
    box.top = 50;
    element.dispatchEvent(new Event('scroll'));
    expect(readScrollPosition('doc', '')!.scrollTop).toBe(50);
  });

  it('follows size changes above the target until the user scrolls with the wheel', () => {
    let resized!: (entries: { target: Element; contentRect: { width: number; height: number } }[]) => void;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: typeof resized) {
          resized = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    localStorage.setItem('vantrel:document-scroll:doc', '{"scrollTop":3000,"scrollLeft":0}');
    const { element, box } = scroller(1000);
    attachScrollMemory('doc', element, '');
    expect(box.top).toBe(600);
    box.contentHeight = 2000;
    box.top = 0;
    // The same size again is no change: the position is left alone.
    resized([{ target: element, contentRect: { width: 800, height: 400 } }]);
    resized([{ target: element, contentRect: { width: 800, height: 400 } }]);
    expect(box.top).toBe(0);
    resized([{ target: element, contentRect: { width: 800, height: 401 } }]);
    expect(box.top).toBe(1600);
    element.dispatchEvent(new Event('wheel'));
    box.contentHeight = 4000;
    resized([{ target: element, contentRect: { width: 800, height: 402 } }]);
    runFrames(5);
    expect(box.top).toBe(1600);
  });

  it('keeps the saved target when detached mid-restore or while hidden', () => {
    localStorage.setItem('vantrel:document-scroll:doc', '{"scrollTop":700,"scrollLeft":0}');
    const { element, box } = scroller(500);
    attachScrollMemory('doc', element, '')();
    expect(readScrollPosition('doc', '')!.scrollTop).toBe(700);
    box.contentHeight = 5000;
    const detach = attachScrollMemory('doc', element, '');
    expect(box.top).toBe(700);
    box.visibleHeight = 0;
    box.top = 0;
    detach();
    expect(JSON.parse(localStorage.getItem('vantrel:document-scroll:doc')!).scrollTop).toBe(700);
  });
});

describe('attachScrollMemory with block anchors', () => {
  // Where the anchored block sits, in scroll offsets, as layout would report it.
  function anchorsAt(blockTop: () => number | null) {
    return {
      read: vi.fn(() => ({ pos: 7, offset: 20 })),
      scrollTopOf: (anchor: { pos: number; offset: number }) => (anchor.pos === 7 && blockTop() !== null ? blockTop()! + anchor.offset : null),
    };
  }

  it('records the block at the top edge with each scroll and stores it beside the pixels', () => {
    const { element } = scroller(5000);
    const detach = attachScrollMemory('doc', element, '', anchorsAt(() => 0));
    element.scrollTop = 300;
    element.dispatchEvent(new Event('scroll'));
    detach();
    expect(JSON.parse(localStorage.getItem('vantrel:document-scroll:doc')!)).toEqual({ scrollTop: 300, scrollLeft: 0, anchor: { pos: 7, offset: 20 } });
  });

  it('follows the block while the blocks above take their real heights, and ends on a frame that finds it in place', () => {
    localStorage.setItem('vantrel:document-scroll:doc', '{"scrollTop":900,"scrollLeft":0,"anchor":{"pos":7,"offset":20}}');
    const { element, box } = scroller(10000);
    let blockTop = 400;
    attachScrollMemory('doc', element, '', anchorsAt(() => blockTop));
    expect(box.top).toBe(420);
    // The first frame lays out what came into view: the block moved down.
    blockTop = 650;
    runFrames(1);
    expect(box.top).toBe(670);
    runFrames(1);
    expect(frames).toHaveLength(0);
    // Restoring is over: scrolls are the user's again.
    box.top = 100;
    element.dispatchEvent(new Event('scroll'));
    expect(readScrollPosition('doc', '')!.scrollTop).toBe(100);
  });

  it('falls back to the pixel offset when the block is gone', () => {
    localStorage.setItem('vantrel:document-scroll:doc', '{"scrollTop":900,"scrollLeft":0,"anchor":{"pos":7,"offset":20}}');
    const { element, box } = scroller(10000);
    attachScrollMemory('doc', element, '', anchorsAt(() => null));
    expect(box.top).toBe(900);
  });
});

describe('pruneScrollMemory', () => {
  const keys = ['vantrel:document-scroll:A:gone', 'vantrel:document-scroll:A:kept', 'vantrel:document-scroll:B:gone', 'vantrel:document-scroll:gone'];
  const stored = () => keys.filter((key) => localStorage.getItem(key) !== null);

  beforeEach(() => {
    for (const key of keys) localStorage.setItem(key, '{"scrollTop":1,"scrollLeft":0}');
  });

  it.each([
    ['scope A keeps scope B and the unscoped keys', 'A', keys.slice(1)],
    ['the empty scope keeps the scoped keys', '', keys.slice(0, 3)],
  ])('%s', (_name, scope, left) => {
    readScrollPosition('gone', 'A');
    readScrollPosition('gone', 'B');
    pruneScrollMemory(['kept'], scope);
    expect(stored()).toEqual(left);
    localStorage.clear();
    expect(readScrollPosition('gone', 'B')).not.toBeNull();
    expect(readScrollPosition('gone', 'A') === null).toBe(scope === 'A');
  });
});
