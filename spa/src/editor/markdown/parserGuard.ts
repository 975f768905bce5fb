import type MarkdownIt from 'markdown-it';

/**
 * Runs a parser set-up once per parser instance: set-ups reached again for the same
 * instance (for example on every parse) would otherwise add one more rule each time.
 */
export function oncePerParser(setUp: (md: MarkdownIt) => void): (md: MarkdownIt) => void {
  const done = new WeakSet<MarkdownIt>();
  return (md) => {
    if (done.has(md)) return;
    done.add(md);
    setUp(md);
  };
}
